#!/usr/bin/env bash
# Installs what is missing, builds, and runs the game from its assembled folder
# (host, launcher, game module and data side by side).
# With a display the game starts in a window, as a player starts it; arguments
# go to the launcher. Without one there is nobody to play: the play robot
# plays the demo through the level chain on a copy of the game folder (no
# player's profile is touched), keeps a picture of each level as it has faded
# in, and the run ends by itself.
set -euo pipefail
usage() { echo "usage: $0 [launcher arguments]   (without a display: no arguments)"; }
case "${1:-}" in
  -h|--help) usage; exit 0 ;;
esac
cd "$(dirname "$0")/.."
root="$(pwd)"
build="$root/${BUILD_DIR:-build}"
headless=0
[ -n "${DISPLAY:-}" ] || headless=1
if [ "$headless" = 1 ]; then
  if [ $# -gt 0 ]; then echo "$0: no display, so no launcher arguments: $*" >&2; usage >&2; exit 2; fi
  run="$build/headless-run"
  echo "run.sh: no display, so the game runs headless: the play robot plays the demo through every level on a copy of the game folder and the run ends by itself (a few minutes; Ctrl+C stops it). The log and a picture of each level go to $run/."
fi
bash tools/install-deps.sh
bash tools/build.sh
game="$build/yulmarra"
if [ "$headless" = 0 ]; then
  cd "$game"
  exec ./yulmarraGlenmorrow5Launcher "$@"
fi

rm -rf "$run"
mkdir -p "$run/shots"
cp -r "$game" "$run/game"
printf '\n[vkt]\nWinHeadless = 1\n' >> "$run/game/vkt.kcf"
# A later line wins over the folder's own.
printf '\nautoTest = "levelPlay",\nautoTestSnapshotFolder = "ram://shots",\n' >> "$run/game/appsettings.txt"
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy EGL_PLATFORM=surfaceless
cd "$run"
status=0
"$run/game/yulmarraGlenmorrow5Launcher" || status=$?
echo "run.sh: the run has ended (exit status $status)."
echo "  log:      $run/log.txt"
echo "  pictures: $run/shots/ ($(ls "$run/shots" | wc -l) levels)"
exit "$status"
