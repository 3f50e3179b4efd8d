#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the benchmark need.
# As root, missing ones are installed (one apt-get update at most); as any
# other user they are only listed, and the build goes on to fail clearly.
set -euo pipefail

packages=(cmake g++ ninja-build pkg-config libgtest-dev libgmock-dev nlohmann-json3-dev libcli11-dev libgif-dev libpng-dev gifsicle imagemagick libsdl2-dev libfreetype-dev libfontconfig-dev fonts-liberation fonts-dejavu-core xvfb xdotool x11-apps dpkg-dev libx11-dev xclip)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

if ! command -v dpkg-query >/dev/null 2>&1; then
  echo "deps: not a Debian system; make sure these are installed: ${packages[*]}" >&2
  exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
  echo "deps: missing packages (run as root to install them): ${missing[*]}" >&2
  exit 0
fi

echo "deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update
apt-get install -y --no-install-recommends "${missing[@]}"
