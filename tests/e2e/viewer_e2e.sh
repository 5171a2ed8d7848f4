#!/usr/bin/env bash
# Drives the real viewer as a person would, through X input on a private
# X server: types into the console, flies, toggles views, quits with Escape.
# Usage: viewer_e2e.sh RUN_DIR XVFB_HELPER
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
run_dir=$1
. "$2"

work=$(mktemp -d)
trap 'kill "$viewer" 2>/dev/null; kill "$XVFB_PID" 2>/dev/null; rm -rf "$work"' EXIT
cp -r "$run_dir"/. "$work"/
cd "$work"
start_private_xvfb || exit 1
export ALSOFT_DRIVERS=null QUADSCAPE_ECHO_LOG=1

. "$here/drive.sh"
differs() { # pixels that differ noticeably between two screenshots
  /usr/bin/compare -metric AE -fuzz 5% "$1.png" "$2.png" null: 2>&1 | cut -d' ' -f1
}
drawn() { awk -v m="$(mean "$1")" 'BEGIN { exit !(m > 0.03) }'; }
changed() { local n; n=$(differs "$1" "$2"); [ "${n%.*}" -gt 2000 ] 2>/dev/null; }
expect_drawn() { drawn "$1" || fail "screenshot $1 is black"; }
expect_changed() { changed "$1" "$2" || fail "screenshots $1 and $2 barely differ ($(differs "$1" "$2") pixels)"; }

./quadscape >stdout.txt 2>log.txt &
viewer=$!
wait_log "Available Console Commands:" 120
grep -qx "GLFW initialized" stdout.txt || fail "standard output lacks 'GLFW initialized'"
# Without land the start-up runs in its own order: the timer, then the
# camera, then autoexec.csf's map, before the command list.
awk '/^Timer initialized/ { t = NR } /^Camera set to/ { c = NR } /^Loading Terrain terrain1024.raw/ { l = NR }
     /^Terrain created/ { m = NR } /^Available Console Commands:/ { a = NR }
     END { exit !(t && t < c && c < l && l < m && m < a) }' log.txt || fail "the start-up lines are out of order"
grep -qF "not built" log.txt && fail "the start-up map was held without land"

# Completion: "tercr" completes to "tercreatemap"; values follow after blanks.
built=$(grep -cF "Terrain created" log.txt)
command_line "tercr 256 16"
wait_log " : tercreatemap 256 16 " && wait_more "Terrain created" "$built"

# Backspace edits the value being typed.
xdotool type --delay 40 "camsetfov 66"; xdotool key BackSpace; xdotool type "0"; xdotool key Return
wait_log " : camsetfov 60 "

# From here on names are typed in full, as scripts do: switch completion off.
command_line "a"
wait_log "Autotype disabled"
built=$(grep -cF "Terrain created" log.txt)
command_line "terloadmap terrain512.raw 512 16"
wait_log " : terloadmap terrain512.raw 512 16 " && wait_more "Terrain created" "$built"
command_line "camsetposition 0 60 0"
shot_until console_open drawn
expect_drawn console_open

close_console
shot_until console_closed changed console_open
expect_drawn console_closed
expect_changed console_open console_closed

hold w 1.0
xdotool mousemove_relative --sync 200 40
shot_until flown changed console_closed
expect_changed console_closed flown

hold a 0.3
open_console
command_line "wireframe"
wait_log "Wireframe enabled"
# The start-up script made system 1; this one is the second.
command_line "partcreatesystem"
wait_log "Particle System [2] created"
command_line "partinitsystem 2 400 3 2 spark.tga 1 0.6 0.2 1"
wait_log "Particle System [2] initialized"
command_line "partenablesystem 2 1"
wait_log "Particle System [2] enabled"
close_console
shot_until wireframe changed flown
expect_changed flown wireframe

quit_viewer
grep -qF "Shutting down..." log.txt || fail "no shutdown line"

if [ "$failures" -ne 0 ]; then
  echo "---- log ----"; tail -n 60 log.txt
  exit 1
fi
echo "end-to-end run passed"
