#!/usr/bin/env bash
# Streamed land end to end: `quadscape FILE` on real land shows textured
# land above the water with no ERROR line and quits on Escape; a file that
# is no raster gives one ERROR line and the viewer still runs; --help and a
# bad option answer without a window.
# Usage: land_e2e.sh RUN_DIR XVFB_HELPER LAND_DIR
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
run_dir=$1 land=$3
. "$2"

start_private_xvfb || exit 1
work=$(mktemp -d)
viewer=
trap 'kill $viewer "$XVFB_PID" 2>/dev/null; [ -n "${QS_KEEP_SHOTS:-}" ] && cp "$work"/*.png "$QS_KEEP_SHOTS"/; rm -rf "$work"' EXIT
cp -r "$run_dir"/. "$work"/
cd "$work"
. "$here/drive.sh"
export ALSOFT_DRIVERS=null QUADSCAPE_ECHO_LOG=1

./quadscape --help >help.txt 2>&1 || fail "--help exits with $?"
grep -q "Usage: quadscape \[FILE\]" help.txt || fail "--help does not say what it takes"
./quadscape --no-such-option >bad.txt 2>&1
[ $? -eq 2 ] || fail "a bad option does not exit with 2"
grep -q "unknown option --no-such-option" bad.txt || fail "a bad option is not named"

# Land share of a screenshot: texels clearly greener or redder than blue.
land_share() {
  /usr/bin/convert "$1.png" -scale 25% -fx "(g > b + 0.04 || r > b + 0.04) ? 1 : 0" -format "%[fx:mean]" info:
}

./quadscape "$land/jacksboro.tif" >stdout.txt 2>log.txt &
viewer=$!
wait_log "Streaming land $land/jacksboro.tif:" 60
wait_log "Available Console Commands:" 60
hold grave 1
share=0
for _ in 1 2 3 4 5; do
  sleep 2
  /usr/bin/import -window root land.png
  share=$(land_share land)
  awk -v s="$share" 'BEGIN { exit !(s > 0.3) }' && break
done
awk -v s="$share" 'BEGIN { exit !(s > 0.3) }' || fail "the screenshot shows little land ($share of it)"
grep -F "ERROR" log.txt && fail "the land printed an ERROR line"
quit_viewer 1

printf 'not a raster\n' >notland.tif
./quadscape notland.tif >stdout2.txt 2>log.txt &
viewer=$!
wait_log "Available Console Commands:" 60
[ "$(grep -c "ERROR: Could not open land notland.tif" log.txt)" -eq 1 ] || fail "no single ERROR line for a file that is no raster"
kill -0 "$viewer" 2>/dev/null || fail "the viewer ended after a bad land file"
quit_viewer 1

if [ "$failures" -ne 0 ]; then
  echo "---- log ----"; tail -n 40 log.txt
  exit 1
fi
echo "streamed land end-to-end run passed (land covers $share of the picture)"
