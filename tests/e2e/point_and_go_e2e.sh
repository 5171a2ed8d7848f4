#!/usr/bin/env bash
# Point and go end to end, over hills written here: `quadscape FILE` shows
# the land first, the console closed. With the cursor free, V keeps each
# view in views.path ("View N saved to views.path"), and the kept poses
# show what the mouse did: a sideways drag turned the view around the
# land by a quarter degree a pixel, the wheel moved the camera without
# turning it, a double click flew down to the land, H flew back to the
# start. A kept view recorded with --record (from the lines of views.path)
# is the window's picture, and the view before it is not; --view starts
# the viewer at that line and shows the same picture. A path measured
# with two clicks is written as a profile of the raster's own elevations.
# Usage: point_and_go_e2e.sh RUN_DIR XVFB_HELPER
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
run_dir=$1
. "$2"

start_private_xvfb || exit 1
work=$(mktemp -d)
viewer=
trap 'kill $viewer "$XVFB_PID" 2>/dev/null; [ -n "${QS_KEEP_SHOTS:-}" ] && cp "$work"/*.png "$QS_KEEP_SHOTS"/; rm -rf "$work"' EXIT
cp -r "$run_dir"/. "$work"/
cd "$work"
. "$here/drive.sh"
export ALSOFT_DRIVERS=null QUADSCAPE_ECHO_LOG=1 XDG_CACHE_HOME=$work/cache

write_hills hills.asc
window="$(awk '$1 == "ScreenX" { w = $2 } $1 == "ScreenY" { h = $2 } END { print w "x" h }' config.cfg)"
width=${window%x*} height=${window#*x}
# The picture without the overlay: no frame-rate line above, no profiler
# panels on the left, no console-key line below.
inner="$((width - width / 4))x$((height - height * 8 / 100))+$((width / 4))+$((height * 4 / 100))"
picture() { /usr/bin/convert "$1.png" -crop "$inner" +repage "$2.png"; }
difference() { /usr/bin/compare -metric MAE "$1.png" "$2.png" null: 2>&1 | sed 's/.*(\(.*\))/\1/'; }

# Screenshots NAME.png until two in a row show the same picture: the camera
# and the land are at rest (a minute at most).
wait_still() {
  local end=$((SECONDS + 60))
  screenshot "$1" && picture "$1" "$1-before"
  while :; do
    sleep 0.7
    screenshot "$1" && picture "$1" "$1-inner"
    [ "$(difference "$1-before" "$1-inner")" = 0 ] && return 0
    [ "$SECONDS" -ge "$end" ] && { fail "the picture never came to rest ($1)"; return 1; }
    mv "$1-inner.png" "$1-before.png"
  done
}

# For shot_until: the picture of NAME differs from the still picture BEFORE.
moved_from() { picture "$2" "$2-inner" && [ "$(difference "$1-before" "$2-inner")" != 0 ]; }

# Presses V and leaves the kept view's keyframe line in $kept once it is saved.
views=0
keep_view() {
  views=$((views + 1))
  hold v
  wait_log "View $views saved to views.path" || return 1
  kept=$(awk -v n="$views" '!/^#/ && ++k == n' views.path)
}
field() { echo "$1" | awk -v i="$2" '{ print $i }'; }
near() { awk -v a="$1" -v b="$2" -v t="$3" 'BEGIN { d = a - b; exit !(d <= t && -d <= t) }'; }

./quadscape hills.asc >stdout.txt 2>log.txt &
viewer=$!
wait_log "Press F12 to save a screenshot" 120
wait_for_land first "$window" || fail "the first picture shows little land ($share of it): the console covers it"
hold f
xdotool mousemove 512 420
wait_still start
keep_view
start=$kept
[ "$(field "$start" 1)" = 0 ] || fail "the first view is not at time 0: $start"
near "$(field "$start" 6)" -12 1e-6 || fail "the start view is not the land's: $start"

# A sideways drag of 120 pixels: a 30 degree turn around the land, the tilt kept.
xdotool mousedown 1
for x in 542 572 602 632; do xdotool mousemove "$x" 420; sleep 0.1; done
shot_until dragging moved_from start
xdotool mouseup 1
wait_still dragged
keep_view
turned=$kept
[ "$(field "$turned" 1)" = 5 ] || fail "the second view is not 5 s after the first: $turned"
near "$(field "$turned" 5)" 30 0.01 || fail "the drag did not turn the view by 30 degrees: $turned"
near "$(field "$turned" 6)" -12 0.01 || fail "the sideways drag tilted the view: $turned"
near "$(field "$turned" 2)" "$(field "$start" 2)" 1 && fail "the drag turned the camera in place: $turned"

# Three notches of the wheel: the camera moves, its view does not turn.
xdotool click --repeat 3 --delay 100 4
shot_until wheeling moved_from dragged
wait_still wheeled
keep_view
closer=$kept
for i in 5 6 7; do near "$(field "$closer" $i)" "$(field "$turned" $i)" 1e-6 || fail "the wheel turned the view: $closer"; done
near "$(field "$closer" 3)" "$(field "$turned" 3)" 1 && fail "the wheel did not move the camera: $closer"

# A double click below the middle: a flight down to the land there.
xdotool mousemove 512 560
xdotool click --repeat 2 --delay 80 1
shot_until flying moved_from wheeled
wait_still flown
keep_view
arrived=$kept
wait_still kept
awk -v p="$(field "$arrived" 6)" 'BEGIN { exit !(p <= -20) }' || fail "the flight does not end looking down: $arrived"
near "$(field "$arrived" 7)" 0 1e-6 || fail "the flight ends rolled: $arrived"
xdotool key F12
wait_log "Screenshot saved to screenshot-0001.png"
picture screenshot-0001 window

hold h
shot_until going moved_from kept
wait_still home
keep_view
back=$kept
[ "$(cut -d' ' -f2- <<<"$back")" = "$(cut -d' ' -f2- <<<"$start")" ] || fail "H did not fly back to the start: $back"

# Measuring across the hills: M, two clicks of the free cursor, and X writes
# the path's profile, whose elevations are the raster's own, bilinear
# between its samples (cell centres; the first row is the northern one).
hold m
for x in 300 720; do xdotool mousemove "$x" 560 click 1; sleep 0.3; done
hold x
wait_log "Profile written to profile-0001.csv" || fail "X wrote no profile"
[ "$(head -n 1 profile-0001.csv)" = "distance,x,y,elevation" ] || fail "the profile's header: $(head -n 1 profile-0001.csv)"
awk -F, 'FNR == NR {
    if (FNR > 5) { split($0, v, " "); for (c = 1; c <= 129; c++) h[FNR - 6, c - 1] = v[c] }
    next
  }
  FNR == 1 { next }
  {
    rows++
    if ($1 < last) bad = bad " distance falls at row " FNR
    last = $1
    cx = ($2 - 500000) / 30 - 0.5; ry = (4000000 + 129 * 30 - $3) / 30 - 0.5
    c = int(cx); r = int(ry); if (c > 127) c = 127; if (r > 127) r = 127
    fx = cx - c; fy = ry - r
    e = (h[r, c] * (1 - fx) + h[r, c + 1] * fx) * (1 - fy) + (h[r + 1, c] * (1 - fx) + h[r + 1, c + 1] * fx) * fy
    if ((e - $4) ^ 2 > 0.05 ^ 2) bad = bad sprintf(" row %d: %s against %.2f", FNR, $4, e)
  }
  END { if (rows < 3 || last <= 0 || bad != "") { print "rows " rows ", length " last ":" bad; exit 1 } }' \
  hills.asc profile-0001.csv >profile-check.txt || fail "the profile is not the raster's: $(cat profile-check.txt)"
quit_viewer

# The wheel's view and the flight's end, recorded: the flight's end is the
# window's picture, the wheel's view another one.
awk '!/^#/ && ++k >= 3 && k <= 4' views.path >kept.path
./quadscape hills.asc --record rec --path kept.path --fps 1 --size "$window" >rec.out 2>rec.log ||
  fail "recording the kept views exited with $?"
picture rec/frame_00006 recorded
picture rec/frame_00001 other
same=$(difference window recorded) other=$(difference window other)
awk -v s="$same" -v o="$other" 'BEGIN { exit !(s < 0.002 && o > 20 * s && o > 0.01) }' ||
  fail "the recorded view differs from the window's picture by $same (another view by $other)"

# --view with the flight's end as a line: the same picture again.
./quadscape hills.asc --view "$arrived" >stdout2.txt 2>log.txt &
viewer=$!
wait_log "Press F12 to save a screenshot" 120
wait_still again
picture again started
started=$(difference started recorded)
awk -v s="$started" 'BEGIN { exit !(s < 0.002) }' || fail "--view shows a picture $started away from the kept view's"
quit_viewer

if [ "$failures" -ne 0 ]; then
  echo "---- log ----"; tail -n 20 log.txt
  exit 1
fi
echo "point and go end-to-end run passed (the kept view recorded $same from the window's picture, another $other)"
