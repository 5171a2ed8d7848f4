#!/usr/bin/env bash
# Land from a server end to end: generated land made a Cloud-Optimized
# GeoTIFF by quadscape-import --cog and served by nginx on loopback;
# quadscape-import reads it back from its URL unchanged, and tells a file
# the server lacks from a server that cannot be reached; `quadscape URL`
# (through a proxy of the tests' own) shows land with no ERROR line, and
# when the proxy stalls every transfer, Escape still ends the viewer at once.
# Usage: served_land_e2e.sh RUN_DIR XVFB_HELPER IMPORTER SOURCE_DIR
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
run_dir=$1 importer=$3 source_dir=$4
. "$2"

start_private_xvfb || exit 1
work=$(mktemp -d)
viewer= server= proxy=
trap 'kill $viewer $server $proxy "$XVFB_PID" 2>/dev/null; rm -rf "$work"' EXIT
cp -r "$run_dir"/. "$work"/
cd "$work"
. "$here/drive.sh"
export ALSOFT_DRIVERS=null QUADSCAPE_ECHO_LOG=1 XDG_CACHE_HOME=$work/cache

mkdir www
/usr/bin/python3 "$source_dir/scripts/make_big_land.py" 2048 land.vrt >/dev/null || fail "no land made"
"$importer" land.vrt --cog www/land.tif >/dev/null || fail "quadscape-import --cog failed"

free_port() { /usr/bin/python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }
port=$(free_port)
bash "$source_dir/scripts/serve_land.sh" www "$port" nginx >server.txt 2>&1 &
server=$!
# Waits (a minute at most) until a command succeeds.
wait_for() {
  local end=$((SECONDS + 60))
  until "$@"; do
    [ "$SECONDS" -ge "$end" ] && return 1
    sleep 0.1
  done
}
wait_for curl -s -o /dev/null "http://127.0.0.1:$port/" || fail "nginx never answered"
url=http://127.0.0.1:$port/land.tif

# The importer reads the served file through its URL: the same samples.
"$importer" "$url" --cog copy.tif >import.txt 2>&1 || fail "quadscape-import from a URL failed: $(cat import.txt)"
checksum() { gdalinfo -checksum "$1" | grep -m1 Checksum; }
[ "$(checksum copy.tif)" = "$(checksum www/land.tif)" ] || fail "the land read from its URL differs from the file"

# A file the server lacks, and a port where nothing answers: one line each,
# told apart, and nothing written.
"$importer" "http://127.0.0.1:$port/missing.tif" --cog missing.tif >missing.txt 2>&1
[ $? -ne 0 ] && [ "$(cat missing.txt)" = \
  "quadscape-import: http://127.0.0.1:$port/missing.tif: the server has no such file (HTTP 404)" ] ||
  fail "a file the server lacks gets: $(cat missing.txt)"
closed=$(free_port)
"$importer" "http://127.0.0.1:$closed/land.tif" --cog down.tif >down.txt 2>&1
[ $? -ne 0 ] && [ "$(wc -l <down.txt)" -eq 1 ] &&
  grep -q "^quadscape-import: http://127.0.0.1:$closed/land.tif: the server 127.0.0.1:$closed cannot be reached (" down.txt ||
  fail "a server that cannot be reached gets: $(cat down.txt)"
[ ! -e missing.tif ] && [ ! -e down.tif ] || fail "a refused import wrote its output"

echo pass >fault
/usr/bin/python3 "$source_dir/tests/stream/flaky_proxy.py" proxy_port "$port" fault &
proxy=$!
wait_for test -s proxy_port || fail "the proxy never told its port"
proxy_url=http://127.0.0.1:$(cat proxy_port)/land.tif

# The land is measured on the window's part of the screen.
window="$(awk '$1 == "ScreenX" { w = $2 } $1 == "ScreenY" { h = $2 } END { print w "x" h }' config.cfg)"

./quadscape "$proxy_url" --disk-cache 0 >stdout.txt 2>log.txt &
viewer=$!
wait_log "Streaming land $proxy_url:" 120
wait_log "Available Console Commands:" 120
console_closed_by_land
wait_for_land land "$window"
[ -n "${QS_KEEP_SHOTS:-}" ] && cp land.png "$QS_KEEP_SHOTS"/served-land.png
awk -v s="$share" 'BEGIN { exit !(s > 0.3) }' || fail "the screenshot shows little land ($share of it)"
grep -F "ERROR" log.txt && fail "the land printed an ERROR line"

quit_viewer 1

# Again, with every transfer stalling once the land has opened: the land
# waits for detail while the frame goes on, and Escape ends the viewer at once.
./quadscape "$proxy_url" --disk-cache 0 >stdout2.txt 2>log.txt &
viewer=$!
wait_log "Streaming land $proxy_url:" 120
echo stall >fault
wait_log "Available Console Commands:" 120
console_closed_by_land
[ -s fault.spoiled ] || fail "no transfer stalled"
kill -0 "$viewer" 2>/dev/null || fail "the viewer ended while transfers stalled"
start=$(date +%s.%N)
hold Escape 0.4
for _ in $(seq 300); do kill -0 "$viewer" 2>/dev/null || break; sleep 0.05; done
took=$(awk -v a="$start" -v b="$(date +%s.%N)" 'BEGIN { print b - a }')
if kill -0 "$viewer" 2>/dev/null; then
  fail "the viewer still runs 15 s after Escape while transfers stall"
else
  wait "$viewer" || fail "the viewer exited with $? after Escape"
  # Escape is held 0.4 s, then 0.3 s pass before the wait.
  awk -v t="$took" 'BEGIN { exit !(t < 3) }' || fail "quitting took $took s while transfers stalled"
fi
viewer=

if [ "$failures" -ne 0 ]; then
  echo "---- log ----"; tail -n 40 log.txt
  exit 1
fi
echo "served land end-to-end run passed (land covers $share of the picture, quit in $took s)"
