#!/usr/bin/env bash
# Soak run by hand (not CI): the real program replays the default game under a virtual X server for the
# given number of seconds (600 by default) and then idles at the end of the plan; its resident memory is
# sampled every few seconds and any OpenGL error a frame raises is printed (a QUILLMOOR_GL_CHECKS build
# in build-soak/). Ends the program with ESC. Usage: scripts/soak.sh [seconds] [sample-interval]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-600}
interval=${2:-5}
build=build-soak

run() {
  cd "$build"
  ./quillmoor >soak-output.txt 2>&1 &
  local pid=$!
  local samples=() elapsed=0
  while [ "$elapsed" -lt "$seconds" ]; do
    sleep "$interval"
    elapsed=$((elapsed + interval))
    if ! kill -0 "$pid" 2>/dev/null; then
      echo "soak: the program ended early after ${elapsed}s"; wait "$pid" || true; exit 1
    fi
    local rss
    rss=$(awk '/^VmRSS:/ {print $2}' /proc/"$pid"/status)
    samples+=("$rss")
    echo "${elapsed}s VmRSS ${rss} kB"
  done
  local window
  window=$(xdotool search --sync --pid "$pid" --name Quillmoor | head -1)
  xdotool windowfocus --sync "$window" key Escape
  local status=0
  wait "$pid" || status=$?
  local max=0
  for s in "${samples[@]}"; do [ "$s" -gt "$max" ] && max=$s; done
  echo "soak: ${#samples[@]} samples; VmRSS start ${samples[0]} kB, max ${max} kB, end ${samples[-1]} kB"
  echo "soak: exit status ${status} after ESC"
  local errors
  errors=$(grep -c '^GL error' soak-output.txt || true)
  echo "soak: ${errors} OpenGL error line(s)"
  grep '^GL error' soak-output.txt | head -5 || true
  [ "$status" -eq 0 ] && [ "$errors" -eq 0 ]
}

# The same script, called again inside the virtual X server, does the run.
if [ "${3:-}" = "--inside-x" ]; then
  run
  exit
fi
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLMOOR_GL_CHECKS=ON -DQUILLMOOR_TESTS=OFF >/dev/null
cmake --build "$build" -j2 >/dev/null
exec xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" "$0" "$seconds" "$interval" --inside-x
