#!/usr/bin/env bash
# Installs what is missing, builds, and runs the game. Without a display the
# host runs headless.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
bash tools/build.sh
bin="${BUILD_DIR:-build}/bin"
if [ -z "${DISPLAY:-}" ]; then
  export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy EGL_PLATFORM=surfaceless
fi
if [ -x "$bin/yulmarraGlenmorrow5Launcher" ]; then
  exec "$bin/yulmarraGlenmorrow5Launcher" "$@"
fi
exec "$bin/yulmarraGlenmorrow5" "$@"
