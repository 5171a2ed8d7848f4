#!/usr/bin/env bash
# Builds and runs the flight benchmark under a private X server with the
# null audio output. Arguments go to the benchmark, e.g.
#   scripts/flight.sh 2048 8192 --frames 240 --modes lod,brute
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
QS_BUILD_TARGETS="flight" "$root/scripts/setup.sh" Release "$root/build" >/dev/null
. "$root/scripts/xvfb.sh"
start_private_xvfb
export ALSOFT_DRIVERS=null
"$root/build/bench/flight" "$@"
