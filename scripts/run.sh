#!/usr/bin/env bash
# Sets everything up, builds, and starts the viewer in its run folder;
# arguments go to the viewer (scripts/run.sh FILE flies over FILE).
# Without a display it runs under a private X server, saves a screenshot
# after a few seconds and quits the viewer the way a user would (Escape);
# a recorded flight (--record) runs there to its end on its own.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# The viewer with its run folder, and the tools a user runs beside it.
QS_BUILD_TARGETS="quadscape quadscape_run_data quadscape-import quadscape-config" "$root/scripts/setup.sh" Release "$root/build"
# The viewer runs in its run folder: a file named from here is passed as
# an absolute path (a URL as it is), and so are a recording's folder and flight, which may
# not exist yet.
args=()
previous= recording=
for arg in "$@"; do
  [ "$arg" = --record ] && recording=1
  case "$previous" in
    --record | --path) args+=("$(realpath -m -- "$arg")") ;;
    *) case "$arg" in
         # A URL or one of GDAL's network names is no path on this machine.
         http://* | https://* | /vsi*) args+=("$arg") ;;
         *) if [ -e "$arg" ]; then args+=("$(realpath "$arg")"); else args+=("$arg"); fi ;;
       esac ;;
  esac
  previous=$arg
done
cd "$root/build/run"

if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
  exec ./quadscape "${args[@]}"
fi

. "$root/scripts/xvfb.sh"
start_private_xvfb
export ALSOFT_DRIVERS=${ALSOFT_DRIVERS:-null}
if [ -n "$recording" ]; then
  ./quadscape "${args[@]}"
  exit
fi
./quadscape "${args[@]}" &
viewer=$!
sleep "${QUADSCAPE_SHOT_DELAY:-8}"
shot="$root/build/screenshot.png"
import -window root "$shot"
echo "Screenshot saved to $shot"
xdotool keydown Escape; sleep 0.3; xdotool keyup Escape
wait "$viewer"
