#!/usr/bin/env bash
# Streamed land end to end: `quadscape FILE` on real land shows textured
# land above the water with no ERROR line, the console closed once the
# land shows (its key opens it again), F12 saves the window's picture as
# screenshot-0001.png and on, and the viewer quits on Escape; a file that
# is no raster gives one ERROR line and the viewer still runs (and builds
# the start-up map it held for the land); Escape during an overview build
# quits and leaves nothing beside the raster; --help and a bad option
# answer without a window.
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
# A node cache of this run's own: nothing left by an earlier run, nothing shared with one beside it.
export ALSOFT_DRIVERS=null QUADSCAPE_ECHO_LOG=1 XDG_CACHE_HOME=$work/cache

./quadscape --help >help.txt 2>&1 || fail "--help exits with $?"
grep -q "Usage: quadscape \[FILE \[MORE...\]\]" help.txt || fail "--help does not say what it takes"
./quadscape --no-such-option >bad.txt 2>&1
[ $? -eq 2 ] || fail "a bad option does not exit with 2"
grep -q "unknown option --no-such-option" bad.txt || fail "a bad option is not named"

./quadscape "$land/jacksboro.tif" >stdout.txt 2>log.txt &
viewer=$!
wait_log "Streaming land $land/jacksboro.tif:" 120
wait_log "Available Console Commands:" 120
# The first picture is the land: the console closed once the land showed.
wait_log "Press F12 to save a screenshot" 120
wait_for_land first || fail "the first picture shows little land ($share of it)"
console_closed_by_land
wait_for_land land || fail "the screenshot shows little land ($share of it)"
grep -F "ERROR" log.txt && fail "the land printed an ERROR line"
# The land takes the start-up map's place: autoexec.csf's map is not built,
# its other commands take effect, and the timer still reports.
grep -qxF "Map terrain1024.raw not built: the land given on the command line takes its place" log.txt ||
  fail "the start-up map is not said to be held"
grep -qF "Loading Terrain" log.txt && fail "the start-up map was built only to be replaced"
for line in "Movement speed set to 41.67mps" "Particle System [1] created" "Timer initialized, Measured CPU speed"; do
  grep -qF "$line" log.txt || fail "start-up lacks: $line"
done

# F12: the window's picture, sky above and land below, under the first free
# number; the key is announced once, with the land.
[ "$(grep -cxF "Press F12 to save a screenshot" log.txt)" -eq 1 ] || fail "F12 is not announced once"
xdotool key F12
wait_log "Screenshot saved to screenshot-0001.png"
xdotool key F12
wait_log "Screenshot saved to screenshot-0002.png"
window="$(awk '$1 == "ScreenX" { w = $2 } $1 == "ScreenY" { h = $2 } END { print w "x" h }' config.cfg)"
[ "$(/usr/bin/identify -format "%wx%h" screenshot-0001.png)" = "$window" ] || fail "the screenshot is not the window's size"
shot_share=$(land_share screenshot-0001)
awk -v s="$shot_share" 'BEGIN { exit !(s > 0.3) }' || fail "the screenshot shows little land ($shot_share of it)"
row_blue() { /usr/bin/convert screenshot-0001.png -crop "${window%x*}x1+0+$1" +repage -format "%[fx:mean.b - mean.g]" info:; }
awk -v top="$(row_blue 0)" -v bottom="$(row_blue $((${window#*x} - 1)))" 'BEGIN { exit !(top > 0 && bottom < 0) }' ||
  fail "the screenshot is not sky above and land below"
quit_viewer 1

printf 'not a raster\n' >notland.tif
./quadscape notland.tif >stdout2.txt 2>log.txt &
viewer=$!
# The land opens after the start-up's command list: wait for its answer.
wait_log "ERROR: Could not open land notland.tif" 120
# A second on, and frames after it (the console answers at a frame): still one line.
sleep 1
console_answers 60 || fail "the viewer stopped taking input after a bad land file"
[ "$(grep -c "ERROR: Could not open land notland.tif" log.txt)" -eq 1 ] || fail "no single ERROR line for a file that is no raster"
grep -qF "Press F12" log.txt && fail "F12 is announced without land"
# The held start-up map is built after all.
wait_log "Terrain created" 120
awk '/ERROR: Could not open land/ { e = NR } /Loading Terrain terrain1024.raw/ { l = NR } END { exit !(e && l > e) }' \
  log.txt || fail "the start-up map is not built after the land failed"
kill -0 "$viewer" 2>/dev/null || fail "the viewer ended after a bad land file"
quit_viewer 1

# Escape during an overview build: the viewer quits at once, and nothing
# is left beside the raster (flat land, small on disk, long to average).
mkdir flat
gdal_create -q -outsize 32768 32768 -burn 100 -ot Int16 -co TILED=YES -co COMPRESS=DEFLATE -a_srs EPSG:32632 \
  -a_ullr 0 327680 327680 0 flat/flat.tif || fail "gdal_create failed"
./quadscape flat/flat.tif >stdout3.txt 2>log.txt &
viewer=$!
# The progress screen shows once the build has run a second.
wait_log "Terrain build: opening the land..." 120
hold Escape 0.4
end=$((SECONDS + 30))
while kill -0 "$viewer" 2>/dev/null && [ "$SECONDS" -lt "$end" ]; do sleep 0.1; done
kill -0 "$viewer" 2>/dev/null && fail "Escape did not end the overview build"
wait "$viewer" || fail "the viewer quit the build with status $?"
grep -qF "Overviews of flat/flat.tif: 100%" log.txt && fail "the build ran to its end"
grep -qF "Shutting down..." log.txt || fail "no shutdown line after Escape in the build"
[ "$(ls flat)" = "flat.tif" ] || fail "the stopped build left files: $(ls flat | tr '\n' ' ')"

if [ "$failures" -ne 0 ]; then
  echo "---- log ----"; tail -n 40 log.txt
  exit 1
fi
echo "streamed land end-to-end run passed (land covers $share of the picture)"
