#!/usr/bin/env bash
# Valgrind memcheck over a short real run, by hand (not CI): the program (the build-soak check build)
# replays the default game for a few seconds under a virtual X server, is ended with ESC, and the errors
# valgrind found are summed up; an error whose top frame lies in the program's own sources is listed.
# scripts/valgrind.supp silences third-party errors only (a Mesa/llvmpipe frame at the top of the stack).
# Usage: scripts/memcheck.sh [seconds after the window appears]
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh memcheck
seconds=${1:-5}
build=build-soak
log=$PWD/$build/memcheck.log

run() {
  cd "$build"
  valgrind --tool=memcheck --num-callers=40 --fullpath-after= --suppressions=../scripts/valgrind.supp \
    --log-file="$log" ./quillmoor >memcheck-output.txt 2>&1 &
  local pid=$!
  local window
  window=$(xdotool search --sync --pid "$pid" --name Quillmoor | head -1)
  sleep "$seconds"
  xdotool windowfocus --sync "$window" key Escape
  local status=0
  wait "$pid" || status=$?
  echo "memcheck: exit status ${status} after ESC"
  grep "ERROR SUMMARY" "$log" | tail -1
  echo "memcheck: invalid reads/writes: $(grep -c 'Invalid \(read\|write\)' "$log" || true)"
  # An error is the program's own when its top frame ("at ...") lies in src/.
  local own
  own=$(awk '/^==[0-9]+== [A-Z]/ {error=$0; next} /^==[0-9]+== +at / && error {if ($0 ~ /\/src\//) print error " " $0; error=""}' "$log")
  if [ -n "$own" ]; then echo "memcheck: errors in the program's sources:"; echo "$own"; else echo "memcheck: none in the program's sources"; fi
}

if [ "${2:-}" = "--inside-x" ]; then
  run
  exit
fi
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLMOOR_GL_CHECKS=ON -DQUILLMOOR_TESTS=OFF >/dev/null
cmake --build "$build" -j2 >/dev/null
exec xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" "$0" "$seconds" --inside-x
