#!/usr/bin/env bash
# The flight benchmark over streamed land of several sizes: generated land
# (scripts/make_big_land.py) made once into $STREAMED_LAND (default
# build/streamed-land) and kept, then one flight per land in a fresh viewer
# (scripts/flight.sh --land FILE ...).
#   scripts/land_flight_bench.sh [--served] [LAND...] [-- FLIGHT OPTIONS]
# LAND is one of
#   SIDE               the generated land, SIDE x SIDE samples
#   half-rough:SIDE    gentle plains and hills in the west, rough mountains in the east
#   rough-tiles:SIDE   land steep at every scale as a user's mosaic: tiles
#                      with their own overviews and none of the mosaic's
#                      (always a VRT)
#   olinda             the real land scripts/setup.sh unpacks
# (default: 4096 16384 65536 rough-tiles:16384 rough-tiles:65536 half-rough:16384 olinda).
# $FORM picks the raster of the first two: vrt (a mosaic of tiles with the
# mosaic's overviews, the default) or cog.
# --served flies each generated COG twice, from the file and from its URL on
# nginx (scripts/serve_land.sh, loopback, a cold disk cache), and counts the
# requests and bytes the server sent against the file's size.
# Making a 65536 land takes 10 to 20 minutes on this 2-core machine and
# 2 GB of disk per form (the COG is made from the mosaic, which is kept).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
land=${STREAMED_LAND:-$root/build/streamed-land}
form=${FORM:-vrt}
served=
if [ "${1:-}" = --served ]; then served=1 form=cog; shift; fi
names=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do names+=("$1"); shift; done
[ $# -gt 0 ] && shift
[ ${#names[@]} -eq 0 ] && names=(4096 16384 65536 rough-tiles:16384 rough-tiles:65536 half-rough:16384 olinda)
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

case "$form" in
  vrt) suffix=.vrt; form_flags=() ;;
  cog) suffix=.tif; form_flags=(--cog) ;;
  *) echo "FORM is vrt or cog" >&2; exit 2 ;;
esac
lands=()
served_names=()
for name in "${names[@]}"; do
  if [ "$name" = olinda ]; then
    # scripts/flight.sh runs scripts/setup.sh, which unpacks it, before the flight.
    lands+=(--land "$root/build/real-land/olinda_dem_utm25s.tif")
    continue
  fi
  side=${name##*:}
  case "$name" in
    "$side") base=land$side; flags=("${form_flags[@]}"); raster=$land/$base$suffix ;;
    half-rough:*) base=half-rough$side; flags=(--half-rough "${form_flags[@]}"); raster=$land/$base$suffix ;;
    rough-tiles:*) base=rough-tiles$side; flags=(--rough --tiles-only); raster=$land/$base.vrt ;;
    *) echo "unknown land: $name" >&2; exit 2 ;;
  esac
  [ -f "$raster" ] || /usr/bin/python3 "$root/scripts/make_big_land.py" "$side" "$raster" "${flags[@]}"
  lands+=(--land "$raster")
  if [ -n "$served" ] && [ "$raster" = "$land/$base.tif" ]; then
    lands+=(--land "http://127.0.0.1:$port/$base.tif")
    served_names+=("$base.tif")
  fi
done
"$root/scripts/flight.sh" "${lands[@]}" "$@"

if [ -n "$served" ]; then
  echo
  echo "| served land | requests | MB sent | MB in the file | share of the file |"
  echo "|---|---|---|---|---|"
  for name in "${served_names[@]}"; do
    awk -v name="$name" -v size="$(stat -c %s "$land/$name")" '
      $2 == "/" name { requests++; bytes += $NF }
      END { printf "| %s | %d | %.1f | %.1f | %.3f %% |\n", name, requests, bytes / 1048576,
            size / 1048576, 100 * bytes / size }' "$state/nginx/access.log"
  done
fi
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
