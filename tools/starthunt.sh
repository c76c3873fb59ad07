#!/usr/bin/env bash
# Starts the built game many times, headless, a few at once beside a busy
# machine, and keeps what every start that did not end cleanly leaves: a fault
# or a hang that shows once in a hundred starts needs hundreds of them.
#
# Once, it makes a player (the name typed, the challenge mode, the attic's
# opening, the window closed) on a copy of the game folder. Every start then
# runs on a fresh copy of that player's saves: the main menu's Continue into
# the attic, ended by [vkt] SysQuitAfterTime. A start that ends with another
# status than 0, or is still running past its limit, keeps its folder under
# OUT/failed/<n>/: the game's log.txt, any crash log, standard output and
# error, and for a hang the stack of every thread of the host (gdb) before it
# is killed. The summary counts the starts by how they ended.
set -euo pipefail
usage() {
  cat <<EOF
usage: $0 [--runs N] [--jobs J] [--busy B] [--quit-ms MS] [--menu-ms MS] [--limit S] [--heap-checks] [--valgrind] [--out DIR]
  --runs N        starts (default 100)
  --jobs J        games at once, at most 3 (default 3)
  --busy B        busy processes beside them (default 2)
  --quit-ms MS    the run-time limit of a start (default 18000)
  --menu-ms MS    when the main menu is surely up, for the player's name and Continue (default 9000;
                  a sanitizer build or a busy machine needs more)
  --limit S       seconds after which a start counts as hung (default: quit time + 20, before
                  the host's own watch ends a host stuck past its run-time limit, at + 30)
  --heap-checks   the C library's heap checks: libc_malloc_debug, glibc.malloc.check=3, MALLOC_PERTURB_
  --valgrind      every start under valgrind's memcheck (slow: raise --quit-ms and --limit)
  --out DIR       where the starts run and the failed ones are kept (default BUILD_DIR/starthunt)
Needs a built tree (bash tools/build.sh, or BUILD_DIR).
EOF
}
runs=100 jobs=3 busy=2 quit_ms=18000 menu_ms=9000 limit="" heap_checks=0 valgrind=0 out=""
while [ $# -gt 0 ]; do
  case "$1" in
    -h|--help) usage; exit 0 ;;
    --runs) runs="$2"; shift 2 ;;
    --jobs) jobs="$2"; shift 2 ;;
    --busy) busy="$2"; shift 2 ;;
    --quit-ms) quit_ms="$2"; shift 2 ;;
    --menu-ms) menu_ms="$2"; shift 2 ;;
    --limit) limit="$2"; shift 2 ;;
    --heap-checks) heap_checks=1; shift ;;
    --valgrind) valgrind=1; shift ;;
    --out) out="$2"; shift 2 ;;
    *) echo "$0: unknown argument: $1" >&2; usage >&2; exit 2 ;;
  esac
done
number() { [[ "$2" =~ ^[0-9]+$ ]] || { echo "$0: $1 wants a number, not '$2'" >&2; usage >&2; exit 2; }; }
number --runs "$runs"; number --jobs "$jobs"; number --busy "$busy"; number --quit-ms "$quit_ms"
number --menu-ms "$menu_ms"
[ -z "$limit" ] || number --limit "$limit"
if [ "$jobs" -lt 1 ] || [ "$jobs" -gt 3 ]; then echo "$0: --jobs is 1 to 3 (the machine is shared)" >&2; exit 2; fi
limit="${limit:-$((quit_ms / 1000 + 20))}"

root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/${BUILD_DIR:-build}"
built="$build/yulmarra"
if [ ! -x "$built/yulmarraGlenmorrow5Launcher" ]; then
  echo "$0: no built game in $built (run bash tools/build.sh first)" >&2
  exit 1
fi
out="$(realpath -m "${out:-$build/starthunt}")"
rm -rf "$out/game" "$out/seed" "$out/runs"
mkdir -p "$out/runs" "$out/failed"

export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy EGL_PLATFORM=surfaceless
unset DISPLAY
# A sanitizer build reports with the suites' settings (what system libraries
# do on their own; see cmake/VktHelpers.cmake for the TLS one), and goes on
# after a report so a start tells all.
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$root/cmake/lsan.supp intercept_tls_get_addr=0}"
export TSAN_OPTIONS="${TSAN_OPTIONS:-halt_on_error=0 second_deadlock_stack=1 suppressions=$root/cmake/tsan.supp}"

# Input script lines: frame numbers only order them, the waits pace them.
frame=0
script=""
line() { frame=$((frame + 2)); script+="$frame $*"$'\n'; }
wait_ms() { line "wait $1"; line "wait-frames 3"; }
tap() {
  line "pointer-move $1 $2"; line "wait-frames 2"
  line "pointer-down 1 $1 $2"; line "wait 60"; line "wait-frames 3"
  line "pointer-up 1 $1 $2"; line "wait-frames 2"
}

# The player, made once.
cp -r "$built" "$out/game"
mkdir "$out/seed"
wait_ms $((menu_ms + 1000))      # the splash screen, then the new-player window (6 s, more on a busy machine)
line "char Hunt"; wait_ms 100
tap 312 364                       # the challenge mode
tap 512 584                       # OK: the attic
wait_ms 8000
line "close"
printf '%s' "$script" > "$out/game/seed.txt"
printf '\n[vkt]\nWinHeadless = 1\nInputScript = "rom://seed.txt"\n' > "$out/game/app-seed.kcf"
cp "$out/game/vkt.kcf" "$out/game/vkt-plain.kcf"
cat "$out/game/vkt-plain.kcf" "$out/game/app-seed.kcf" > "$out/game/vkt.kcf"
(cd "$out/seed" && timeout 300 "$out/game/yulmarraGlenmorrow5Launcher" > "$out/seed.out" 2>&1) || {
  echo "$0: making the player failed; see $out/seed.out and $out/seed/log.txt" >&2
  exit 1
}
if [ ! -s "$out/seed/global.txt" ]; then
  echo "$0: making the player left no saves in $out/seed" >&2
  exit 1
fi

# Every start: Continue into the attic, ended by the run-time limit.
frame=0
script=""
wait_ms "$menu_ms"                # the splash screen, then the main menu
tap 512 264                       # Continue; again, in case the menu came late
wait_ms 3000
tap 512 264
printf '%s' "$script" > "$out/game/continue.txt"
cat "$out/game/vkt-plain.kcf" - > "$out/game/vkt.kcf" <<EOF

[vkt]
WinHeadless = 1
InputScript = "rom://continue.txt"
SysQuitAfterTime = $quit_ms
EOF

busy_pids=()
stop_busy() { for pid in "${busy_pids[@]}"; do kill "$pid" 2>/dev/null || true; done; }
trap stop_busy EXIT
for _ in $(seq 1 "$busy"); do
  nice -n 5 bash -c 'while :; do :; done' &
  busy_pids+=("$!")
done

# The host's process id: the launcher's child.
host_of() { pgrep -P "$1" | head -n 1 || true; }

# One start in OUT/runs/<n>; its outcome on standard output.
start() {
  local n="$1" folder="$out/runs/$1"
  mkdir -p "$folder"
  cp -r "$out/seed" "$folder/work"
  local -a env=()
  if [ "$heap_checks" = 1 ]; then
    env+=(LD_PRELOAD=libc_malloc_debug.so.0 GLIBC_TUNABLES=glibc.malloc.check=3 "MALLOC_PERTURB_=$((RANDOM % 255 + 1))")
  fi
  local -a program=("$out/game/yulmarraGlenmorrow5Launcher")
  if [ "$valgrind" = 1 ]; then
    # Valgrind follows the launcher into the host it starts.
    program=(valgrind --trace-children=yes --error-exitcode=99 --log-file="$folder/valgrind.%p.txt" "${program[@]}")
  fi
  local began=$SECONDS status
  # The trace's file opens tell whether the start reached the attic.
  env+=("VKT_TRACE_FILE=$folder/trace.txt")
  (cd "$folder/work" && exec env "${env[@]}" "${program[@]}" > "$folder/stdout.txt" 2> "$folder/stderr.txt") &
  local launcher=$!
  while kill -0 "$launcher" 2>/dev/null; do
    if [ $((SECONDS - began)) -ge "$limit" ]; then
      local host
      host="$(host_of "$launcher")"
      [ -z "$host" ] || gdb -batch -p "$host" -ex "thread apply all bt" > "$folder/threads.txt" 2>&1 || true
      [ -z "$host" ] || kill -KILL "$host" 2>/dev/null || true
      kill -KILL "$launcher" 2>/dev/null || true
      wait "$launcher" 2>/dev/null || true
      mv "$folder" "$out/failed/$n"
      echo "$n hung"
      return
    fi
    sleep 1
  done
  status=0
  wait "$launcher" || status=$?
  if grep -q "^open .*/scenes/attic/" "$folder/trace.txt" 2>/dev/null; then echo "$n" >> "$out/attic.txt"; fi
  if [ "$status" = 0 ] && ! grep -qE "ERROR: |WARNING: ThreadSanitizer|Invalid (read|write)" "$folder"/std*.txt "$folder"/valgrind.*.txt 2>/dev/null; then
    rm -rf "$folder"
  else
    mv "$folder" "$out/failed/$n"
  fi
  echo "$n status $status"
}

results="$out/results.txt"
: > "$results"
: > "$out/attic.txt"
starts=()
for n in $(seq 1 "$runs"); do
  start "$n" >> "$results" &
  starts+=("$!")
  # The busy processes never end: only a start's end frees a place.
  while [ "$(jobs -pr | grep -cxFf <(printf '%s\n' "${starts[@]}"))" -ge "$jobs" ]; do sleep 1; done
done
for pid in "${starts[@]}"; do wait "$pid" 2>/dev/null || true; done
stop_busy
trap - EXIT

echo "$runs starts, $jobs at once beside $busy busy processes (quit after $quit_ms ms, hung after $limit s):"
sed 's/^[0-9]* //' "$results" | sort | uniq -c | sed 's/^/  /'
echo "  $(wc -l < "$out/attic.txt") of them reached the attic"
if [ -n "$(ls -A "$out/failed")" ]; then
  echo "kept in $out/failed:"
  ls "$out/failed" | sort -n | sed 's/^/  /'
fi
