#!/usr/bin/env bash
# The C++ sources in the layout of .clang-format. `scripts/format.sh` rewrites them in place;
# `scripts/format.sh --check` changes nothing and fails, naming the files, when any is not so laid out.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files '*.cpp' '*.h')
if [ "${1:-}" = "--check" ]; then
  clang-format --dry-run --Werror "${files[@]}"
else
  clang-format -i "${files[@]}"
fi
