#!/usr/bin/env bash
# Installs what is missing, builds, and runs the game from its assembled folder
# (host, launcher, game module and data side by side). Without a display the
# host runs headless.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
bash tools/build.sh
game="$(pwd)/${BUILD_DIR:-build}/yulmarra"
if [ -z "${DISPLAY:-}" ]; then
  export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy EGL_PLATFORM=surfaceless
fi
cd "$game"
exec ./yulmarraGlenmorrow5Launcher "$@"
