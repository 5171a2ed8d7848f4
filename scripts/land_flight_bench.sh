#!/usr/bin/env bash
# The flight benchmark over streamed land of several sizes: generated land
# (scripts/make_big_land.py) made once into $STREAMED_LAND (default
# build/streamed-land) and kept, then one flight per land in a fresh viewer
# (scripts/flight.sh --land FILE ...).
#   scripts/land_flight_bench.sh [SIDE...] [-- FLIGHT OPTIONS]   (default: 4096 16384 65536)
# $FORM picks the raster: vrt (a mosaic of tiles, the default) or cog.
# Making the 65536 land takes 10 to 20 minutes on this 2-core machine and
# 2 GB of disk per form (the COG is made from the mosaic, which is kept).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
land=${STREAMED_LAND:-$root/build/streamed-land}
form=${FORM:-vrt}
sides=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do sides+=("$1"); shift; done
[ $# -gt 0 ] && shift
[ ${#sides[@]} -eq 0 ] && sides=(4096 16384 65536)
mkdir -p "$land"
lands=()
for side in "${sides[@]}"; do
  case "$form" in
    vrt) raster="$land/land$side.vrt"; flag=() ;;
    cog) raster="$land/land$side.tif"; flag=(--cog) ;;
    *) echo "FORM is vrt or cog" >&2; exit 2 ;;
  esac
  [ -f "$raster" ] || /usr/bin/python3 "$root/scripts/make_big_land.py" "$side" "$raster" "${flag[@]}"
  lands+=(--land "$raster")
done
"$root/scripts/flight.sh" "${lands[@]}" "$@"
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
