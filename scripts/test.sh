#!/usr/bin/env bash
# Sets everything up, builds, and runs the whole test suite under a private X server:
# first the Release build, then the same tests built with ASan and UBSan.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh" Release "$root/build"
# The checked build at -O1 with line tables: every report still names its
# file and line, in about half the build time of -O2 -g.
"$root/scripts/setup.sh" RelWithDebInfo "$root/build-asan" -DQS_SANITIZE=ON -DQS_BENCH=OFF \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG"

. "$root/scripts/xvfb.sh"
start_private_xvfb
export ALSOFT_DRIVERS=null
# Many tests wait more than they compute (a window, a server, a viewer's
# frames): one more test than cores keeps the cores busy.
jobs=$(($(nproc) + 1))
status=0
ctest --test-dir "$root/build" --output-on-failure -j"$jobs" || status=1

echo "== the same tests under AddressSanitizer and UndefinedBehaviorSanitizer =="
# Each test gets its sanitizer options from its label (tests/suite_tests.cmake).
ctest --test-dir "$root/build-asan" --output-on-failure -j"$jobs" || status=1
exit "$status"
