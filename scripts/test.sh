#!/usr/bin/env bash
# Runs every test. Tests that need OpenGL use the display; with none, a virtual X server provides it.
# -noreset: without it the server resets whenever its last client leaves, and a test connecting at that
# moment fails to open the display.
set -euo pipefail
build=${1:-build}
cd "$build"
ctest_cmd=(ctest --output-on-failure -j"$(nproc)")
if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
  "${ctest_cmd[@]}"
else
  xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp -noreset" "${ctest_cmd[@]}"
fi
