#!/usr/bin/env bash
# Peak memory of quadscape-import on rasters far larger than what it writes:
# generated land of 32768² and 65536² samples (scripts/make_big_land.py,
# tiled DEFLATE GeoTIFFs), read without overviews (every sample, a block at
# a time) and with them, into the default 4096 map and its texture.
#   scripts/import_memory_bench.sh [SIDE...]        (default: 32768 65536)
# The rasters are made once into $BIG_LAND (default build/big-land; about
# 0.2 and 0.8 GB, twice that with overviews) and kept for later runs.
# $IMPORTER names the program (default build/tools/quadscape-import).
# Prints, for each raster, the wall time and the maximum resident set size.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
importer=${IMPORTER:-$root/build/tools/quadscape-import}
land=${BIG_LAND:-$root/build/big-land}
sides=("$@")
[ ${#sides[@]} -eq 0 ] && sides=(32768 65536)
mkdir -p "$land"
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

for side in "${sides[@]}"; do
  for kind in plain overviews; do
    raster="$land/land$side-$kind.tif"
    flag=()
    [ "$kind" = overviews ] && flag=(--overviews)
    [ -f "$raster" ] || /usr/bin/python3 "$root/scripts/make_big_land.py" "$side" "$raster" "${flag[@]}"
    /usr/bin/time -f "%e %M" -o "$out/time.txt" "$importer" "$raster" --out "$out" --force >"$out/report.txt"
    read -r wall peak <"$out/time.txt"
    echo "$side² ($kind, $(du -m "$raster" | cut -f1) MB on disk): $wall s, $((peak / 1024)) MB peak" \
         "($(grep -o '^map size [0-9]*' "$out/report.txt"))"
  done
done
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
