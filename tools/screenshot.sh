#!/usr/bin/env bash
# Makes docs/level.png again: the game's first level as a new player sees it
# once its opening conversation is closed. It plays what a person would (the
# name typed into the new-player window, the challenge mode, OK, three taps
# through the conversation) on a copy of the built game folder, headless, and
# keeps the host's own snapshot of the next frame.
#   tools/screenshot.sh [OUT.png]    default: docs/level.png
# Needs a built tree (bash tools/build.sh, or BUILD_DIR). The pick list draws
# its items at random, so two runs may list different ones.
set -euo pipefail
usage() { echo "usage: $0 [OUT.png]   (default docs/level.png; needs a built tree)"; }
case "${1:-}" in
  -h|--help) usage; exit 0 ;;
  -*) echo "$0: unknown option: $1" >&2; usage >&2; exit 2 ;;
esac
[ $# -le 1 ] || { usage >&2; exit 2; }
root="$(cd "$(dirname "$0")/.." && pwd)"
out="$(realpath -m "${1:-$root/docs/level.png}")"
game="$root/${BUILD_DIR:-build}/yulmarra"
if [ ! -x "$game/yulmarraGlenmorrow5Launcher" ]; then
  echo "$0: no built game in $game (run bash tools/build.sh first)" >&2
  exit 1
fi
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
cp -r "$game" "$tmp/game"
mkdir "$tmp/work"
printf '\n[vkt]\nWinHeadless = 1\nInputScript = "rom://input.txt"\n' >> "$tmp/game/vkt.kcf"

# Frame numbers only order the lines; the waits hold them while the splash
# screen, the main menu and the level load (a loading game presents no frames).
frame=10
line() { echo "$frame $*" >> "$tmp/game/input.txt"; frame=$((frame + 2)); }
wait_ms() { line "wait $1"; line "wait-frames 3"; }
tap() {
  line "pointer-move $1 $2"; line "wait-frames 2"
  line "pointer-down 1 $1 $2"; line "wait 60"; line "wait-frames 3"
  line "pointer-up 1 $1 $2"; line "wait-frames 2"
}
wait_ms 6000                      # the splash screen, then the new-player window
line "char Ann"; wait_ms 100
tap 312 364                       # the challenge mode: no tutorial pointing in the picture
tap 422 584                       # OK: the attic fades in with its opening lines
wait_ms 4000
for _ in 1 2 3; do tap 812 684; wait_ms 600; done
wait_ms 2500                      # the last line fades; the candle's flame and the bird move
line "snapshot ram://level.png"
wait_ms 1000
line "close"

(
  cd "$tmp/work"
  export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy EGL_PLATFORM=surfaceless
  unset DISPLAY
  timeout 300 "$tmp/game/yulmarraGlenmorrow5Launcher" > "$tmp/run.txt" 2>&1
) || { cat "$tmp/run.txt" >&2; echo "$0: the game did not end by itself (log: $tmp/work/log.txt)" >&2; trap - EXIT; exit 1; }
if [ ! -s "$tmp/work/level.png" ]; then
  echo "$0: the game wrote no snapshot; its log follows" >&2
  cat "$tmp/work/log.txt" >&2 || true
  exit 1
fi
mkdir -p "$(dirname "$out")"
cp "$tmp/work/level.png" "$out"
echo "$out ($(stat -c %s "$out") bytes)"
