#!/usr/bin/env bash
# The flight benchmark over streamed land of several sizes: generated land
# (scripts/make_big_land.py) made once into $STREAMED_LAND (default
# build/streamed-land) and kept, then one flight per land in a fresh viewer
# (scripts/flight.sh --land FILE ...).
#   scripts/land_flight_bench.sh [--served] [SIDE...] [-- FLIGHT OPTIONS]   (default: 4096 16384 65536)
# $FORM picks the raster: vrt (a mosaic of tiles, the default) or cog.
# --served flies each COG twice, from the file and from its URL on nginx
# (scripts/serve_land.sh, loopback, a cold disk cache), and counts the
# requests and bytes the server sent against the file's size.
# Making the 65536 land takes 10 to 20 minutes on this 2-core machine and
# 2 GB of disk per form (the COG is made from the mosaic, which is kept).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
land=${STREAMED_LAND:-$root/build/streamed-land}
form=${FORM:-vrt}
served=
if [ "${1:-}" = --served ]; then served=1 form=cog; shift; fi
sides=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do sides+=("$1"); shift; done
[ $# -gt 0 ] && shift
[ ${#sides[@]} -eq 0 ] && sides=(4096 16384 65536)
mkdir -p "$land"

if [ -n "$served" ]; then
  state=$(mktemp -d)
  port=$(/usr/bin/python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
  "$root/scripts/serve_land.sh" "$land" "$port" "$state/nginx" >/dev/null 2>&1 &
  server=$!
  trap 'kill $server 2>/dev/null; rm -rf "$state"' EXIT
  for _ in $(seq 100); do curl -s -o /dev/null "http://127.0.0.1:$port/" && break; sleep 0.1; done
  # Nodes kept on disk by an earlier run would hide the network.
  export XDG_CACHE_HOME=$state/cache
fi

lands=()
for side in "${sides[@]}"; do
  case "$form" in
    vrt) raster="$land/land$side.vrt"; flag=() ;;
    cog) raster="$land/land$side.tif"; flag=(--cog) ;;
    *) echo "FORM is vrt or cog" >&2; exit 2 ;;
  esac
  [ -f "$raster" ] || /usr/bin/python3 "$root/scripts/make_big_land.py" "$side" "$raster" "${flag[@]}"
  lands+=(--land "$raster")
  [ -n "$served" ] && lands+=(--land "http://127.0.0.1:$port/land$side.tif")
done
"$root/scripts/flight.sh" "${lands[@]}" "$@"

if [ -n "$served" ]; then
  echo
  echo "| served land | requests | MB sent | MB in the file | share of the file |"
  echo "|---|---|---|---|---|"
  for side in "${sides[@]}"; do
    awk -v side="$side" -v size="$(stat -c %s "$land/land$side.tif")" '
      $2 == "/land" side ".tif" { requests++; bytes += $NF }
      END { printf "| land%s.tif | %d | %.1f | %.1f | %.3f %% |\n", side, requests, bytes / 1048576,
            size / 1048576, 100 * bytes / size }' "$state/nginx/access.log"
  done
fi
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
