#!/usr/bin/env bash
# Installs the Debian packages a make target needs: scripts/deps.sh TARGET.
#   build, demo, install  the compiler, CMake and the libraries the build links
#   test                  the same, and the test tools (GoogleTest, giflib as
#                         an oracle, gifsicle, ImageMagick, Xvfb, xdotool, ...)
#   bench                 the build, giflib and the tools the benchmarks run
#   docs                  the build and Doxygen
#   deb                   the build and dpkg-dev
# (no TARGET: build). As root, missing ones are installed (one apt-get update
# at most); as any other user they are only listed, and the build goes on to
# fail clearly.
set -euo pipefail

target=${1:-build}

build=(cmake g++ ninja-build pkg-config nlohmann-json3-dev libcli11-dev libpng-dev libsdl2-dev libfreetype-dev
  libfontconfig-dev libx11-dev fonts-liberation fonts-dejavu-core)
test_tools=(libgtest-dev libgmock-dev libgif-dev gifsicle imagemagick xvfb xdotool x11-apps xclip dpkg-dev)

case "$target" in
  build | demo | install) packages=("${build[@]}") ;;
  test) packages=("${build[@]}" "${test_tools[@]}") ;;
  bench) packages=("${build[@]}" libgif-dev gifsicle imagemagick pngquant ffmpeg xvfb xdotool) ;;
  docs) packages=("${build[@]}" doxygen) ;;
  deb) packages=("${build[@]}" dpkg-dev) ;;
  *)
    echo "deps: unknown target '$target' (build, demo, install, test, bench, docs, deb)" >&2
    exit 2
    ;;
esac

if ! command -v dpkg-query >/dev/null 2>&1; then
  echo "deps: not a Debian system; make sure these are installed: ${packages[*]}" >&2
  exit 0
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
  echo "deps: missing packages for $target (run as root to install them): ${missing[*]}" >&2
  exit 0
fi

echo "deps: installing for $target: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update
apt-get install -y --no-install-recommends "${missing[@]}"
