#!/usr/bin/env bash
# Times quadscape-import turning an 8193 x 8193 GeoTIFF into an 8192 map with
# its texture and scene. The GeoTIFF is real land (matplotlib's jacksboro
# elevation model, made by the importer tests' set-up) resampled by GDAL onto
# 10 m cells of a UTM zone; with GEOGRAPHIC=1 it keeps its degrees, whose
# cells are not square on the ground, so the import resamples it too.
#   scripts/import_bench.sh [runs]     (after scripts/setup.sh; default 3 runs)
# Prints each run's wall and processor times and the medians.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
importer="$root/build/tools/quadscape-import"
runs=${1:-3}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

python3 "$root/tests/import/make_land.py" "$work/land" >/dev/null
georef=(-a_srs EPSG:32616 -a_ullr 0 81930 81930 0)
[ "${GEOGRAPHIC:-0}" = 1 ] && georef=()
GDAL_PAM_ENABLED=NO gdal_translate -q -outsize 8193 8193 -r cubic -ot Int16 "${georef[@]}" \
  "$work/land/jacksboro.tif" "$work/big.tif"
for run in $(seq "$runs"); do
  /usr/bin/time -f "%e %U %S %M" -o "$work/time.txt" \
    "$importer" "$work/big.tif" --max-size 8192 --out "$work/out" --force >"$work/report.txt"
  read -r wall user sys peak <"$work/time.txt"
  echo "run $run: $wall s wall, $(echo "$user + $sys" | bc) s processor, $((peak / 1024)) MB peak"
  echo "$wall $(echo "$user + $sys" | bc)" >>"$work/runs.txt"
done
grep -E "^map size|^1 unit" "$work/report.txt"
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
echo "median of $runs runs: $(cut -d' ' -f1 "$work/runs.txt" | median) s wall, $(cut -d' ' -f2 "$work/runs.txt" | median) s processor"
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
