#!/usr/bin/env bash
# Land on the globe end to end: a world grid (PROJ's EGM96 geoid,
# exaggerated to show its relief) recorded twice along a flight given in
# latitude, longitude and height, from orbit down towards the ground: the
# frames are byte for byte the same, and from orbit the globe stands in the
# middle of a dark sky.
# Usage: globe_e2e.sh RUN_DIR XVFB_HELPER
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
run_dir=$1
. "$2"

world=/usr/share/proj/egm96_15.gtx
start_private_xvfb || exit 1
work=$(mktemp -d)
trap 'kill "$XVFB_PID" 2>/dev/null; rm -rf "$work"' EXIT
cp -r "$run_dir"/. "$work"/
cd "$work"
. "$here/drive.sh"
export ALSOFT_DRIVERS=null QUADSCAPE_ECHO_LOG=1 XDG_CACHE_HOME=$work/cache

cat >orbit.txt <<'PATH_END'
geodetic
# time  latitude longitude height     heading pitch roll
0       0        0         12000000   0       -89   0
1.5     20       30        400000     0       -60   0
PATH_END

for run in a b; do
  ./quadscape "$world" --exaggeration 300 --record "run $run" --path orbit.txt --fps 2 --size 160x120 \
    >"run $run.out" 2>"run $run.log" || fail "recording run $run exited with $?: $(tail -2 "run $run.log")"
  [ "$(ls "run $run" | grep -c '^frame_[0-9]\{5\}\.png$')" -eq 4 ] || fail "run $run holds no 4 frames"
done
for frame in "run a"/frame_*.png; do
  cmp -s "$frame" "run b/$(basename "$frame")" || fail "$(basename "$frame") differs between two runs"
done

# Mean brightness of a region of a frame (0 to 1).
mean() { /usr/bin/convert "$1" -crop "$2" +repage -colorspace gray -format "%[fx:mean]" info:; }
first="run a/frame_00001.png"
corner=$(mean "$first" 16x12+0+0) middle=$(mean "$first" 16x12+72+54)
awk -v c="$corner" 'BEGIN { exit !(c < 0.1) }' || fail "from orbit the sky is not dark (corner $corner)"
awk -v c="$corner" -v m="$middle" 'BEGIN { exit !(m > c + 0.15) }' ||
  fail "from orbit no globe stands in the middle (middle $middle, corner $corner)"
if [ "$failures" -ne 0 ]; then
  echo "---- log ----"; tail -n 20 "run a.log"
  exit 1
fi
echo "globe end-to-end run passed (4 frames twice the same; from orbit corner $corner, middle $middle)"
