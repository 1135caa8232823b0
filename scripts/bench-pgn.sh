#!/usr/bin/env bash
# PGN files of many games: quillmoor-pgn --list against pgn-extract alone on the same file, run in turns,
# and opening one game deep in the file (-g N: the index's scan, the game read through pgn-extract, its
# plan - what N in the viewer does from the game before). Wall and CPU time (children included) and peak
# resident memory from GNU time, with the load average before each file. Generated files of 100,000 and
# 1,000,000 games; a file of about 1 GB (2,800,000 games) only with QUILLMOOR_BENCH_HUGE=1.
# usage: bench-pgn.sh [BUILD]   (the files go to $TMPDIR, or /tmp, and are removed at the end;
# QUILLMOOR_BENCH_PGN_GAMES="100000" measures other sizes)
set -euo pipefail
build=${1:-build}
here=$(cd "$(dirname "$0")" && pwd)
cmake --build "$build" --target quillmoor-pgn -j2 >/dev/null
pgn=$(cd "$build" && pwd)/quillmoor-pgn
extract=/usr/games/pgn-extract
[ -x "$extract" ] || extract=$(command -v pgn-extract)
work=$(mktemp -d "${TMPDIR:-/tmp}/quillmoor-bench-pgn-XXXXXX")
trap 'rm -rf "$work"' EXIT

read -r -a sizes <<<"${QUILLMOOR_BENCH_PGN_GAMES:-100000 1000000}"
[ "${QUILLMOOR_BENCH_HUGE:-}" = 1 ] && sizes+=(2800000)

measure() {  # label, command...
  local label=$1
  shift
  /usr/bin/time -f "%e %U %S %M" -o "$work/time" "$@" >/dev/null 2>&1 || true
  read -r wall user sys peak < <(tail -n 1 "$work/time")
  printf '  %-44s %8.2f s wall %8.2f s cpu %8.1f MB peak\n' "$label" "$wall" "$(echo "$user + $sys" | bc)" \
    "$(echo "scale=1; $peak / 1024" | bc)"
}

for games in "${sizes[@]}"; do
  file="$work/games-$games.pgn"
  python3 "$here/generate-pgn.py" "$games" "$file"
  echo "$games games, $(($(stat -c %s "$file") / 1048576)) MB; load average $(cut -d' ' -f1-3 /proc/loadavg)"
  for turn in 1 2; do
    measure "pgn-extract -s, output through a pipe ($turn)" sh -c "'$extract' -s '$file' | wc -c"
    measure "quillmoor-pgn --list ($turn)" "$pgn" --list "$file"
  done
  measure "quillmoor-pgn -g 100000 (N from 99999)" "$pgn" -g 100000 "$file"
  [ "$games" -gt 100000 ] && measure "quillmoor-pgn -g 100001 (N from 100000)" "$pgn" -g 100001 "$file"
  measure "quillmoor-pgn -g $games (the last game)" "$pgn" -g "$games" "$file"
  echo "  load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
  rm -f "$file"
done
