#!/usr/bin/env bash
# Soak run by hand (not CI), in a check build (build-soak/, QUILLMOOR_GL_CHECKS) that prints any OpenGL
# error a frame raises, under a virtual X server. Two runs of the given number of seconds each (600 by
# default): the bare program replaying the default game plan, then the viewer on a long game
# (tests/fixtures/chess/long-game.pgn) at speed x4, stepped back and forth with its keys and started again
# from the first position whenever it reaches the end. Resident memory is sampled every few seconds; each
# run ends with ESC and must exit 0 with no GL error.
# Usage: scripts/soak.sh [seconds] [sample-interval]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-600}
interval=${2:-5}
build=build-soak
long_game=$PWD/tests/fixtures/chess/long-game.pgn

# run NAME [program arguments...]: one soak of the program in the runnable folder.
run() {
  local name=$1
  shift
  local output=soak-$name.txt
  ./quillmoor "$@" >"$output" 2>&1 &
  local pid=$!
  local window
  window=$(xdotool search --sync --pid "$pid" --name Quillmoor | head -1)
  local samples=() elapsed=0
  if [ "$name" = viewer ]; then
    xdotool windowfocus --sync "$window" key plus plus
  fi
  while [ "$elapsed" -lt "$seconds" ]; do
    sleep "$interval"
    elapsed=$((elapsed + interval))
    if ! kill -0 "$pid" 2>/dev/null; then
      echo "soak $name: the program ended early after ${elapsed}s"; wait "$pid" || true; return 1
    fi
    if [ "$name" = viewer ]; then
      # Every key of the replay in turn; Home now and then, so the game is played again and again.
      case $((elapsed / interval % 6)) in
        0) xdotool windowfocus --sync "$window" key Left Left Right ;;
        1) xdotool windowfocus --sync "$window" key space ;;
        2) xdotool windowfocus --sync "$window" key space h ;;
        3) xdotool windowfocus --sync "$window" key h End ;;
        4) xdotool windowfocus --sync "$window" key Home f ;;
        5) xdotool windowfocus --sync "$window" key f ;;
      esac
    fi
    local rss
    rss=$(awk '/^VmRSS:/ {print $2}' /proc/"$pid"/status)
    samples+=("$rss")
    echo "$name ${elapsed}s VmRSS ${rss} kB"
  done
  xdotool windowfocus --sync "$window" key Escape
  local status=0
  wait "$pid" || status=$?
  local max=0
  for s in "${samples[@]}"; do [ "$s" -gt "$max" ] && max=$s; done
  echo "soak $name: ${#samples[@]} samples; VmRSS start ${samples[0]} kB, max ${max} kB, end ${samples[-1]} kB"
  echo "soak $name: exit status ${status} after ESC"
  local errors
  errors=$(grep -c '^GL error' "$output" || true)
  echo "soak $name: ${errors} OpenGL error line(s)"
  grep '^GL error' "$output" | head -5 || true
  [ "$status" -eq 0 ] && [ "$errors" -eq 0 ]
}

# The same script, called again inside the virtual X server, does the runs.
if [ "${3:-}" = "--inside-x" ]; then
  cd "$build"
  bare=0 viewer=0
  run bare || bare=$?
  run viewer "$long_game" || viewer=$?
  [ "$bare" -eq 0 ] && [ "$viewer" -eq 0 ]
  exit
fi
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLMOOR_GL_CHECKS=ON -DQUILLMOOR_TESTS=OFF >/dev/null
cmake --build "$build" -j2 >/dev/null
exec xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" "$0" "$seconds" "$interval" --inside-x
