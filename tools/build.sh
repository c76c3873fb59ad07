#!/usr/bin/env bash
# Configures and builds into ./build (or $BUILD_DIR). Extra arguments are
# cmake cache settings (-DNAME=VALUE) and go to cmake.
set -euo pipefail
usage() { echo "usage: $0 [-DNAME=VALUE]...   (into ./build, or \$BUILD_DIR)"; }
for arg in "$@"; do
  case "$arg" in
    -h|--help) usage; exit 0 ;;
    -D?*) ;;
    *) echo "$0: not a cmake setting: $arg" >&2; usage >&2; exit 2 ;;
  esac
done
cd "$(dirname "$0")/.."
build_dir=${BUILD_DIR:-build}
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
cmake --build "$build_dir" -j "$(nproc)"
