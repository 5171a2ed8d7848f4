#!/usr/bin/env bash
# Generated imagery for a generated land, for the flight benchmark's draped
# runs: the land's elevations coloured by a ramp with GDAL, resampled FACTOR
# times finer, as a JPEG-compressed Cloud-Optimized GeoTIFF with overviews.
#   scripts/make_land_imagery.sh LAND OUT.tif [FACTOR]   (default factor 2)
set -euo pipefail
land=$1 out=$2 factor=${3:-2}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cat > "$work/ramp.txt" <<'RAMP'
-10000 20 40 90
0 40 70 120
1 190 180 140
200 70 120 50
800 110 100 70
1600 150 140 130
2500 235 235 240
RAMP
gdaldem color-relief -q "$land" "$work/ramp.txt" "$work/coloured.tif" -co TILED=YES
size=$(gdalinfo "$work/coloured.tif" | sed -n 's/^Size is \([0-9]*\), \([0-9]*\)/\1 \2/p')
read -r width height <<< "$size"
gdal_translate -q -r cubic -outsize $((width * factor)) $((height * factor)) "$work/coloured.tif" "$work/fine.vrt"
gdal_translate -q -of COG -co COMPRESS=JPEG -co QUALITY=85 -co BLOCKSIZE=256 "$work/fine.vrt" "$out"
