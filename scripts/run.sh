#!/usr/bin/env bash
# Opens a PGN game in the viewer, from the runnable folder. On a desktop it opens the window; with no
# display it runs under a virtual X server for a few seconds and leaves a screenshot.
# Usage: run.sh [build folder] [game.pgn]. Without a PGN file it opens the default game; without that
# either, it is the plain replay of the runnable folder's gameplan.txt.
set -euo pipefail
build=${1:-build}
pgn=${2:-}
default_game="$(cd "$(dirname "$0")/.." && pwd)/content/default-game.pgn"
if [ -n "$pgn" ]; then
  case "$pgn" in /*) ;; *) pgn="$PWD/$pgn" ;; esac
elif [ -f "$default_game" ]; then
  pgn=$default_game
fi
cd "$build"
game=()
if [ -n "$pgn" ]; then
  game=(-- "$pgn")
fi

if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
  exec ./quillmoor "${game[@]}"
fi

seconds=${QUILLMOOR_SHOT_SECONDS:-8}
shot="$(pwd)/screenshot.png"
number_file=$(mktemp)
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$number_file" 2>/dev/null &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true; rm -f "$number_file"' EXIT
for _ in $(seq 100); do [ -s "$number_file" ] && break; sleep 0.1; done
export DISPLAY=":$(head -1 "$number_file")"

echo "No display: replaying under a virtual X server for $seconds seconds."
./quillmoor "${game[@]}" &
program=$!
sleep "$seconds"
import -window root "$shot"
window=$(xdotool search --name '^Quillmoor( |$)' | head -1 || true)
if [ -n "$window" ]; then xdotool windowfocus "$window" key Escape; else kill $program 2>/dev/null || true; fi
wait $program || true
echo "Screenshot: $shot"
