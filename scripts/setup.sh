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
  libgdal-dev libproj-dev proj-data gdal-bin python3 python-matplotlib-data ffmpeg nginx-light
  clang libclang-rt-14-dev clang-format ccache)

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

# Real land nobody here made, for the importer's tests: small elevation
# and imagery rasters of two R data packages, unpacked, never installed.
real_land=$build_dir/real-land
if [ ! -f "$real_land/.unpacked" ]; then
  debs=$(mktemp -d)
  (cd "$debs" && apt-get download -qq r-cran-stars r-cran-terra 2>/dev/null)
  mkdir -p "$real_land"
  for deb in "$debs"/*.deb; do dpkg -x "$deb" "$debs/x"; done
  cp "$debs"/x/usr/lib/R/site-library/stars/tif/*.tif "$debs"/x/usr/lib/R/site-library/terra/ex/*.tif "$real_land/"
  rm -rf "$debs"
  touch "$real_land/.unpacked"
fi

cmake -S "$root" -B "$build_dir" -DCMAKE_BUILD_TYPE="$build_type" "$@" >/dev/null
# QS_BUILD_TARGETS narrows the build (the viewer needs only itself and its run folder).
cmake --build "$build_dir" -j"$(nproc)" ${QS_BUILD_TARGETS:+--target $QS_BUILD_TARGETS}
