#!/usr/bin/env bash
# Builds and runs the benchmarks in the runnable folder; extra arguments go to Google Benchmark
# (--benchmark_filter=Frame). With no display, a virtual X server large enough for the 1920 x 1080 window.
set -euo pipefail
build=${1:-build}
shift || true
cmake --build "$build" --target quillmoor-bench -j2
cd "$build"
if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
  ./quillmoor-bench "$@"
else
  xvfb-run -a -s "-screen 0 1920x1080x24 -nolisten tcp" ./quillmoor-bench "$@"
fi
