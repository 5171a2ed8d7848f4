#!/usr/bin/env bash
# Installs what is missing, configures and builds. Idempotent: a second run only rebuilds what changed.
# Usage: scripts/setup.sh [Release|RelWithDebInfo|...] [build-dir] [extra cmake options...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_type=${1:-Release}
build_dir=${2:-$root/build}
shift $(( $# < 2 ? $# : 2 ))

packages=(build-essential cmake pkg-config libgtest-dev libgmock-dev libbenchmark-dev
  libglfw3-dev libglew-dev libglu1-mesa-dev libopenal-dev libalut-dev openal-info
  xvfb xauth x11-utils libgl1-mesa-dri mesa-utils xdotool imagemagick
  libfreetype-dev fonts-dejavu-core libstb-dev sox libimgui-dev
  libgdal-dev gdal-bin python3 python-matplotlib-data
  clang libclang-rt-14-dev)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""; [ "$(id -u)" -ne 0 ] && sudo="sudo"
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

cmake -S "$root" -B "$build_dir" -DCMAKE_BUILD_TYPE="$build_type" "$@" >/dev/null
# QS_BUILD_TARGETS narrows the build (the viewer needs only itself and its run folder).
cmake --build "$build_dir" -j"$(nproc)" ${QS_BUILD_TARGETS:+--target $QS_BUILD_TARGETS}
