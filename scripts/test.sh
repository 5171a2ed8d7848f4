#!/usr/bin/env bash
# Sets everything up, builds, and runs the whole test suite under a private X server:
# first the Release build, then the same tests built with ASan and UBSan.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh" Release "$root/build"
"$root/scripts/setup.sh" RelWithDebInfo "$root/build-asan" -DQS_SANITIZE=ON -DQS_BENCH=OFF

. "$root/scripts/xvfb.sh"
start_private_xvfb
export ALSOFT_DRIVERS=null
jobs=$(nproc)
status=0
ctest --test-dir "$root/build" --output-on-failure -j"$jobs" || status=1

echo "== the same tests under AddressSanitizer and UndefinedBehaviorSanitizer =="
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
# Mesa leaks a few bytes when a context goes away: leaks are checked
# wherever no context is made.
ASAN_OPTIONS=detect_leaks=1 ctest --test-dir "$root/build-asan" -L unit --output-on-failure -j"$jobs" || status=1
ASAN_OPTIONS=detect_leaks=0 ctest --test-dir "$root/build-asan" -LE unit --output-on-failure -j"$jobs" || status=1
exit "$status"
