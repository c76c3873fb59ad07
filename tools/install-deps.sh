#!/usr/bin/env bash
# Installs what the build, the game and the tests need on Debian 12.
# Safe to run again: apt-get skips what is already there.
set -euo pipefail
usage() { echo "usage: $0   (no arguments; installs with apt-get as root)"; }
case "${1:-}" in
  "") ;;
  -h|--help) usage; exit 0 ;;
  *) echo "$0: unexpected argument: $1" >&2; usage >&2; exit 2 ;;
esac

packages=(
  build-essential cmake ninja-build ccache pkg-config git
  libgtest-dev libgmock-dev libbenchmark-dev
  zlib1g-dev liblzma-dev libjpeg62-turbo-dev libpng-dev libfreetype-dev libboost-dev
  libsdl2-dev libx11-dev libegl-dev libgles-dev libegl-mesa0 libgl1-mesa-dri
  libavformat-dev libavcodec-dev libswresample-dev libavutil-dev
  libswscale-dev libv4l-dev
  xvfb xdotool x11-utils x11-apps fonts-dejavu-core xfonts-base
  libssl-dev openssl
  libexpat1-dev
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "install-deps: need root to install: ${missing[*]}" >&2
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q
  apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
