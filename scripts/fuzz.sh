#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a number of
# seconds, as many at once as there are cores, each in a working folder of
# its own, on a seed corpus made here from the data kit's files and small
# generated seeds.
#   scripts/fuzz.sh [seconds per target] [target ...]
# Corpora, logs and crashing inputs go to build-fuzz/ (corpus/, logs/,
# findings/); a summary of executions per target is printed at the end.
# Uses $DISPLAY when set, else starts a private Xvfb.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-fuzz"
seconds=${1:-60}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(config_fuzz config_check_fuzz script_fuzz keys_fuzz command_fuzz font_fuzz
                                     tga_fuzz dds_fuzz program_fuzz heightmap_fuzz
                                     import_raw_fuzz import_tiff_fuzz)

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DQS_FUZZ=ON -DBUILD_TESTING=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)" --target quadscape_fuzz quadscape-fuzz-seeds quadscape_run_data

run="$build/run"
work="$build/work"
seeds="$build/seeds"
rm -rf "$work" "$work"-* "$seeds"
mkdir -p "$work" "$build/corpus" "$build/logs" "$build/findings"
"$build/fuzz/quadscape-fuzz-seeds" "$seeds"

# The viewer's working folder: the kit's small files, tiny terrain
# textures, a small window and a start-up script without a big map.
cp "$run"/*.vsh "$run"/*.psh "$run"/*.glf "$run"/console.dds "$run"/ani.dds "$run"/sphere.dds \
   "$run"/normal.dds "$run"/sky.dds "$run"/spark.tga "$run"/idle.wav "$run"/terrain256.raw "$work"/
for name in test.tga blend.tga detail.tga; do cp "$seeds/tga/rgb4x4.tga" "$work/$name"; done
sed -e 's/^ScreenX .*/ScreenX 320/' -e 's/^ScreenY .*/ScreenY 240/' "$run/config.cfg" >"$work/config.cfg"
printf 'camsetposition 0 80 0\ncamrotate 30 1 0 0\n' >"$work/autoexec.csf"

# Seeds per target, added to whatever the corpus already holds.
# Seed files are named by their content, so files of one name from two
# folders both stay.
seed() {
  local target=$1 file
  shift
  mkdir -p "$build/corpus/$target"
  for file in "$@"; do cp "$file" "$build/corpus/$target/$(sha1sum <"$file" | cut -c1-40)"; done
}
seed config_fuzz "$run/config.cfg" "$root/data/config.cfg"
seed config_check_fuzz "$root/data/config.cfg"
seed script_fuzz "$run/autoexec.csf" "$root"/fuzz/seeds/script/*
seed keys_fuzz "$root"/fuzz/seeds/script/* "$root"/fuzz/seeds/keys/*
# Command lines: the first byte picks the command; three sets of values
# that suit the terrain, particle and camera commands, one line per file
# and all lines in one file.
mkdir -p "$build/corpus/command_fuzz"
values=("terrain256.raw 256 16" "1 100 2 0.5 spark.tga 1 0.5 0 1" "64 16 1 0.5 spark.tga 1 0 1")
for v in 0 1 2; do
  for i in $(seq 0 63); do
    printf "\\x$(printf %02x "$i") ${values[$v]}\n" | tee -a "$build/corpus/command_fuzz/all$v" \
      >"$build/corpus/command_fuzz/line$v-$i"
  done
done
seed font_fuzz "$run/verdanasmall.glf" "$seeds"/font/*
seed tga_fuzz "$run/spark.tga" "$seeds"/tga/*
seed dds_fuzz "$run/sphere.dds" "$seeds"/dds/*
seed program_fuzz "$run"/*.vsh "$run"/*.psh
seed heightmap_fuzz "$seeds"/heightmap/*
# Importer: small GeoTIFFs made with GDAL (integer, float with no-data,
# geographic), and raw heightmaps of side 3 and 5 after their side byte.
mkdir -p "$seeds/import"
gdal_create -q -of GTiff -outsize 9 7 -bands 1 -ot Int16 -burn 120 "$seeds/import/int.tif"
gdal_create -q -of GTiff -outsize 6 6 -bands 1 -ot Float32 -burn -5 -a_nodata -5 "$seeds/import/holes.tif"
gdal_create -q -of GTiff -outsize 5 8 -bands 1 -ot UInt16 -burn 300 -a_srs EPSG:4326 \
  -a_ullr -84.4 36.9 -84.39 36.89 "$seeds/import/degrees.tif"
seed import_tiff_fuzz "$seeds"/import/*.tif
raw_seed() { # side byte 1 (the file's own side), then side² samples of a slope
  { printf '\001'; for i in $(seq $(($1 * $1))); do printf "\\x$(printf %02x $((i * 7 % 256)))\\x10"; done; } >"$2"
}
raw_seed 3 "$seeds/import/side3.raw"
raw_seed 5 "$seeds/import/side5.raw"
seed import_raw_fuzz "$seeds"/import/*.raw

if [ -z "${DISPLAY:-}" ]; then
  . "$root/scripts/xvfb.sh"
  start_private_xvfb
fi
export ALSOFT_DRIVERS=null
# Mesa leaks a few bytes at unload; sizes from hostile headers may ask for
# more than the machine has, which the readers must survive.
export ASAN_OPTIONS=detect_leaks=0:allocator_may_return_null=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1

# One target in a copy of the working folder; its exit code in logs/.
fuzz_one() {
  local target=$1 code=0
  rm -rf "$work-$target"
  cp -r "$work" "$work-$target"
  (cd "$work-$target" && "$build/fuzz/$target" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=4096 \
     -print_final_stats=1 -artifact_prefix="$build/findings/$target-" "$build/corpus/$target") \
    >"$build/logs/$target.log" 2>&1 || code=$?
  echo "$code" >"$build/logs/$target.status"
}

running=()
for target in "${targets[@]}"; do
  if [ ${#running[@]} -ge "$(nproc)" ]; then
    wait "${running[0]}"
    running=("${running[@]:1}")
  fi
  echo "== $target for $seconds s =="
  fuzz_one "$target" &
  running+=($!)
done
[ ${#running[@]} -eq 0 ] || wait "${running[@]}"

status=0
echo
for target in "${targets[@]}"; do
  log="$build/logs/$target.log"
  result=ok
  [ "$(cat "$build/logs/$target.status")" = 0 ] || { result="FINDING (see $log)"; status=1; }
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  printf '%-16s %10s executions in %4s s  %s\n' "$target" "${execs:-?}" "$seconds" "$result"
done
exit "$status"
