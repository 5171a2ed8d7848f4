#!/usr/bin/env bash
# Imports the jacksboro land into a copy of the run folder, runs its scene
# script in the real viewer under a private X server, and checks the build
# lines, the absence of errors and a screenshot of textured land.
# Usage: import_e2e.sh RUN_DIR XVFB_HELPER IMPORTER LAND_DIR
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
run_dir=$1 importer=$3 land=$4
. "$2"

start_private_xvfb || exit 1
work=$(mktemp -d)
viewer=
# Replaces the helper's own exit trap, so it stops the server too.
# QS_KEEP_SHOTS=DIR keeps the screenshot for a look.
trap 'kill $viewer "$XVFB_PID" 2>/dev/null; [ -n "${QS_KEEP_SHOTS:-}" ] && cp "$work"/*.png "$QS_KEEP_SHOTS"/; rm -rf "$work"' EXIT
cp -r "$run_dir"/. "$work"/
cd "$work"

. "$here/../e2e/drive.sh"

"$importer" "$land/jacksboro.tif" >import.txt 2>&1 || { cat import.txt; echo "FAIL: import"; exit 1; }
grep -qx "In the viewer (run in .), type in the console: script jacksboro" import.txt || fail "no script line: $(cat import.txt)"

export ALSOFT_DRIVERS=null QUADSCAPE_ECHO_LOG=1

./quadscape >stdout.txt 2>log.txt &
viewer=$!
wait_log "Available Console Commands:" 120
command_line "a"
wait_log "Autotype disabled"
start=$(wc -l <log.txt)
command_line "script jacksboro"
wait_log "Loading Terrain jacksboro.raw..." 60
# After start-up: the build of the imported map and nothing the viewer refused.
wait_log "Built QuadTree: Nodes: 1365, Levels: 6" 60 && wait_log "  Heightmap: 514.00kb" 60
sleep 1
tail -n +"$start" log.txt | grep -F "ERROR" && fail "the script printed an ERROR line"
tail -n +"$start" log.txt | grep -qF "Terrain created" || fail "no Terrain created line"

close_console
# Land colours: texels clearly greener or redder than blue, unlike the sky.
covered() {
  land_share=$(/usr/bin/convert "$1.png" -scale 25% -fx "(g > b + 0.04 || r > b + 0.04) ? 1 : 0" -format "%[fx:mean]" info:)
  awk -v s="$land_share" 'BEGIN { exit !(s > 0.25) }'
}
shot_until land covered
mean=$(/usr/bin/convert land.png -colorspace Gray -format "%[fx:mean]" info:)
awk -v m="$mean" 'BEGIN { exit !(m > 0.05) }' || fail "the screenshot is black (mean $mean)"
awk -v s="$land_share" 'BEGIN { exit !(s > 0.25) }' || fail "the screenshot shows little land ($land_share of it)"
echo "land covers $land_share of the picture, mean grey $mean"

quit_viewer

if [ "$failures" -ne 0 ]; then
  echo "---- log ----"; tail -n 40 log.txt
  exit 1
fi
echo "imported land end-to-end run passed"
