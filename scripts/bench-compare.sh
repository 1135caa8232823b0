#!/usr/bin/env bash
# Runs two builds' quillmoor-bench side by side, interleaved (old, new, old, new, ...), so that both see
# the same machine load, and prints each figure of both with the ratio new / old and the load averages.
# Usage: scripts/bench-compare.sh OLD_BUILD NEW_BUILD [ROUNDS] [GOOGLE BENCHMARK ARGUMENTS...]
# Each build folder must hold its quillmoor-bench (`cmake --build DIR --target quillmoor-bench`) and its
# own content; an older commit's bench is built from a checkout of that commit (git worktree add).
set -euo pipefail
old=$(cd "$1" && pwd)
new=$(cd "$2" && pwd)
rounds=${3:-2}
shift 3 || shift $#
filter=(--benchmark_filter='FrameAtRest|Floor/1024/768|Floor/128/96|FrameBySize/128/96')
[ $# -gt 0 ] && filter=("$@")
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

run() { # build folder, output file
  (cd "$1" && nice -n 10 xvfb-run -a -s "-screen 0 1920x1080x24 -nolisten tcp" ./quillmoor-bench "${filter[@]}" \
     >"$2" 2>/dev/null)
}

for round in $(seq "$rounds"); do
  for side in old new; do
    dir=$old; [ "$side" = new ] && dir=$new
    echo "round $round: $side (load $(cut -d' ' -f1-3 /proc/loadavg))" >&2
    run "$dir" "$out/$side.$round"
  done
done

# The summary lines are "  name   value"; the name may hold spaces, the value is the last field.
awk -v rounds="$rounds" '
  FNR == 1 { split(FILENAME, parts, "/"); split(parts[length(parts)], sr, "."); side = sr[1] }
  /^quillmoor-bench summary/ { next }
  /^  [a-zA-Z]/ {
    value = $NF; name = $0; sub(/[ ]+[-0-9.]+$/, "", name); sub(/^  /, "", name)
    sum[side, name] += value; count[side, name]++; names[name] = 1
  }
  END {
    printf "%-52s %10s %10s %8s\n", "mean over " rounds " rounds", "old", "new", "new/old"
    for (name in names) {
      if (!count["old", name] || !count["new", name]) continue
      o = sum["old", name] / count["old", name]; n = sum["new", name] / count["new", name]
      printf "%-52s %10.2f %10.2f %8.3f\n", name, o, n, (o != 0 ? n / o : 0)
    }
  }' "$out"/old.* "$out"/new.* | sort
for f in "$out"/*; do echo "  $(basename "$f"): $(grep summary "$f" | sed 's/.*(//; s/)$//')"; done
