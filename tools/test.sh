#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test headless.
#   tools/test.sh          the plain build in ./build (what CI runs)
#   tools/test.sh --asan   AddressSanitizer + UBSan build in ./build-asan
#   tools/test.sh --tsan   ThreadSanitizer build in ./build-tsan
# A sanitizer report fails the test that caused it; a test that cannot run
# under a sanitizer says so and is skipped in that build only.
set -euo pipefail
cd "$(dirname "$0")/.."
sanitizer=()
[ $# -le 1 ] || { echo "usage: $0 [--asan | --tsan]" >&2; exit 2; }
case "${1:-}" in
  "") ;;
  -h|--help) echo "usage: $0 [--asan | --tsan]"; exit 0 ;;
  --asan) export BUILD_DIR=${BUILD_DIR:-build-asan}; sanitizer=(-DASAN=ON -DTSAN=OFF) ;;
  --tsan) export BUILD_DIR=${BUILD_DIR:-build-tsan}; sanitizer=(-DTSAN=ON -DASAN=OFF) ;;
  *) echo "usage: $0 [--asan | --tsan]" >&2; exit 2 ;;
esac
bash tools/install-deps.sh
bash tools/build.sh "${sanitizer[@]}"
# No display in tests: headless window, surfaceless EGL, silent sound.
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy EGL_PLATFORM=surfaceless
unset DISPLAY
# The sanitizer builds run the game several times slower, and the tests that
# play it at a person's pace on a real clock fall behind when every core runs
# one of them: those runs take five of every eight cores.
jobs=$(nproc)
[ ${#sanitizer[@]} -eq 0 ] || jobs=$(( (jobs * 5 + 7) / 8 ))
ctest --test-dir "${BUILD_DIR:-build}" --output-on-failure -j "$jobs" --timeout 300 < /dev/null
