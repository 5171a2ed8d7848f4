#!/usr/bin/env bash
# Sets everything up, builds, and runs the whole test suite under a private X server.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh" Release "$root/build"

. "$root/scripts/xvfb.sh"
start_private_xvfb
export ALSOFT_DRIVERS=null
ctest --test-dir "$root/build" --output-on-failure -j"$(nproc)"
