#!/usr/bin/env bash
# Drives quadscape-config as a person would: sets an 800 x 600 window,
# rebinds Quit to Home by clicking it and pressing the key, saves with
# Ctrl+S; then the viewer opens at that size, ignores Escape and quits on
# Home (a key the open console leaves to the actions).
# Usage: config_tool_e2e.sh RUN_DIR XVFB_HELPER
set -uo pipefail
run_dir=$1
here=$(cd "$(dirname "$0")" && pwd)
. "$2"

work=$(mktemp -d)
tool=""; viewer=""
cp -r "$run_dir"/. "$work"/
cd "$work"
start_private_xvfb || exit 1
# Replaces the helper's trap: stops what this run started, then the server.
trap 'kill $tool $viewer 2>/dev/null; kill "$XVFB_PID" 2>/dev/null; rm -rf "$work"' EXIT
export ALSOFT_DRIVERS=null QUADSCAPE_ECHO_LOG=1

. "$here/drive.sh"
# The 120 x 24 patch of the screen around a point, as text.
patch_at() { /usr/bin/import -window root -crop 120x24+$(($1 - 60))+$(($2 - 12)) -depth 8 rgb:- 2>/dev/null | md5sum; }
# Clicks at X Y and waits until the tool has drawn the frame that answers
# it: the patch at the watched point (X Y, or WX WY when given) changes. The
# pointer is moved first and the patch left to settle (hover colours). A tab
# looks the same hovered and open, and a text field shows its cursor left of
# the pointer: their clicks are watched where the answer shows.
click() {
  local wx=${3:-$1} wy=${4:-$2} before now end
  xdotool mousemove "$1" "$2"
  before=$(patch_at "$wx" "$wy")
  for _ in $(seq 25); do
    sleep 0.2; now=$(patch_at "$wx" "$wy")
    [ "$now" = "$before" ] && break
    before=$now
  done
  xdotool click 1
  end=$((SECONDS + 30))
  until [ "$(patch_at "$wx" "$wy")" != "$before" ] || [ "$SECONDS" -ge "$end" ]; do sleep 0.2; done
}
press() { xdotool keydown "$1"; sleep 0.3; xdotool keyup "$1"; sleep 0.3; }
# Mean grey of the tool's 720 x 600 window.
window_grey() { /usr/bin/import -window root -crop 720x600+0+0 -colorspace Gray -format '%[fx:mean]' info:; }

./quadscape-config >tool.txt 2>&1 &
tool=$!
xdotool search --sync --name "quadscape-config" >/dev/null
# Until the tool has drawn its first frames.
end=$((SECONDS + 60))
until awk -v m="$(window_grey)" 'BEGIN { exit !(m > 0.03) }' || [ "$SECONDS" -ge "$end" ]; do sleep 0.2; done
# Places in the 720 x 600 window: the tabs, the first key of Quit on the
# Controls tab, the width and height fields on the Display tab. Keys are held
# across frames, as ImGui reads their state once per frame. On a loaded
# machine an event can reach the tool before the frame that answers the one
# before it: the whole edit is tried again until the saved file shows it.
edit_and_save() {
  click 168 19 178 67
  click 178 67; press Home
  click 37 19 200 71
  click 200 71 68 71; press ctrl+a; xdotool type --delay 60 800
  click 200 121 68 121; press ctrl+a; xdotool type --delay 60 600; press Return
  cp config.cfg before.cfg
  press ctrl+s
  # Until the file is written (the tool latches Ctrl+S; the edits came first).
  local end=$((SECONDS + 30))
  while cmp -s config.cfg before.cfg && [ "$SECONDS" -lt "$end" ]; do sleep 0.1; done
}
saved() { grep -qx "ScreenX 800" config.cfg && grep -qx "ScreenY 600" config.cfg && grep -qx "Quit HOME" config.cfg; }
for _ in 1 2 3; do
  edit_and_save
  saved && break
done
/usr/bin/import -window root -crop 720x600+0+0 tool.png
kill "$tool"; wait "$tool" 2>/dev/null; tool=""

saved || fail "config.cfg lacks ScreenX 800, ScreenY 600 or Quit HOME"
grep -q "ESCAPE" config.cfg && fail "Escape is still bound"
cmp -s config.cfg.bak before.cfg || fail "config.cfg.bak is not the previous file"
./quadscape-config --check config.cfg || fail "the written file does not pass --check"

./quadscape >stdout.txt 2>log.txt &
viewer=$!
wait_log "Available Console Commands:" 120
window=$(xdotool search --name "Quadscape" | head -n1)
size=$(xdotool getwindowgeometry "$window" | awk '/Geometry/ { print $2 }')
[ "$size" = "800x600" ] || fail "the viewer's window is $size, not 800x600"
# The window's own picture (GL content shows only in a shot of the root):
# drawn inside the 800 x 600 corner, black beyond it.
drawn_inside() {
  inside=$(/usr/bin/convert "$1.png" -crop 800x600+0+0 -colorspace Gray -format '%[fx:mean]' info:)
  awk -v m="$inside" 'BEGIN { exit !(m > 0.03) }'
}
shot_until screen drawn_inside
beyond=$(/usr/bin/convert screen.png -crop 480x1024+800+0 -colorspace Gray -format '%[fx:mean]' info:)
awk -v m="$inside" 'BEGIN { exit !(m > 0.03) }' || fail "the viewer's picture is black ($inside)"
awk -v m="$beyond" 'BEGIN { exit !(m < 0.001) }' || fail "the picture reaches beyond 800 pixels ($beyond)"

hold Escape 1
# A second on, and frames after it: the open console answers at a frame.
sleep 1
console_answers 60 && console_answers 60
kill -0 "$viewer" 2>/dev/null || fail "Escape still quits"
hold Home 1
end=$((SECONDS + 60))
while kill -0 "$viewer" 2>/dev/null && [ "$SECONDS" -lt "$end" ]; do sleep 0.1; done
if kill -0 "$viewer" 2>/dev/null; then
  fail "Home does not quit"
else
  wait "$viewer"; status=$?; viewer=""
  [ "$status" -eq 0 ] || fail "viewer exited with $status"
fi
grep -qF "Shutting down..." log.txt || fail "no shutdown line"

if [ "$failures" -ne 0 ]; then
  echo "---- tool ----"; cat tool.txt; echo "---- config.cfg ----"; cat config.cfg
  echo "---- log ----"; tail -n 30 log.txt
  exit 1
fi
echo "configuration tool end-to-end run passed"
