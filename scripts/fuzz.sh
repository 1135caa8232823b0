#!/usr/bin/env bash
# Runs one libFuzzer target built by `make fuzz` for a number of seconds, niced, under a virtual X server
# (the targets make a hidden GLUT window). Usage: scripts/fuzz.sh gameplan|model3ds|texture [seconds]
# The committed seeds in fuzz/corpus/<target> start a working corpus in build-fuzz/corpus/<target>;
# crashing inputs land in build-fuzz/artifacts/<target>/. The fuzzer runs in libFuzzer's fork mode and
# goes on after a crash (DevIL in particular fails on malformed images): every crash is kept for triage.
# The last "#N:" line of the log gives the executions.
set -euo pipefail
cd "$(dirname "$0")/.."
target=${1:?target: gameplan, model3ds or texture}
seconds=${2:-900}
case "$target" in
  gameplan) max_len=512 ;;
  *) max_len=4096 ;;
esac
work=build-fuzz/corpus/$target
artifacts=build-fuzz/artifacts/$target
mkdir -p "$work" "$artifacts"
cp -n fuzz/corpus/"$target"/* "$work"/
# Leaks are left to the sanitizer test build: Mesa allocates lazily inside GL calls, which libFuzzer's
# per-input leak check would take for leaks of the input (with frames it cannot name once Mesa is loaded).
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/scripts/lsan.supp:print_suppressions=0}
exec nice -n 10 xvfb-run -a -s "-screen 0 640x480x24 -nolisten tcp" \
  build-fuzz/fuzz/fuzz_"$target" -max_total_time="$seconds" -max_len="$max_len" -rss_limit_mb=1536 \
  -malloc_limit_mb=512 -fork=1 -ignore_crashes=1 -ignore_ooms=1 -ignore_timeouts=1 -timeout=20 -close_fd_mask=1 -print_final_stats=1 -artifact_prefix="$artifacts/" "$work"
