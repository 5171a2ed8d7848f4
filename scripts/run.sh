#!/usr/bin/env bash
# Sets everything up, builds, and starts the viewer in its run folder;
# arguments go to the viewer (scripts/run.sh FILE flies over FILE).
# Without a display it runs under a private X server, saves a screenshot
# after a few seconds and quits the viewer the way a user would (Escape).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# The viewer with its run folder, and the tools a user runs beside it.
QS_BUILD_TARGETS="quadscape quadscape_run_data quadscape-import quadscape-config" "$root/scripts/setup.sh" Release "$root/build"
# The viewer runs in its run folder: a file named from here is passed as
# an absolute path.
args=()
for arg in "$@"; do
  if [ -e "$arg" ]; then args+=("$(realpath "$arg")"); else args+=("$arg"); fi
done
cd "$root/build/run"

if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
  exec ./quadscape "${args[@]}"
fi

. "$root/scripts/xvfb.sh"
start_private_xvfb
export ALSOFT_DRIVERS=${ALSOFT_DRIVERS:-null}
./quadscape "${args[@]}" &
viewer=$!
sleep "${QUADSCAPE_SHOT_DELAY:-8}"
shot="$root/build/screenshot.png"
import -window root "$shot"
echo "Screenshot saved to $shot"
xdotool keydown Escape; sleep 0.3; xdotool keyup Escape
wait "$viewer"
