#!/usr/bin/env bash
# The installation as a user meets it: builds for a prefix of its own,
# installs there (a short folder under /tmp, so the manual pages' file paths fit their lines wherever the
# checkout lies), and from an unrelated empty folder runs each installed program's --help and --version,
# shows each manual page with `man -l` (groff and mandoc warnings count as failures), validates the menu
# entry, and replays the installed default game in the installed viewer, headless, for a few seconds.
# The folder it runs in must stay empty. Usage: scripts/install-check.sh [build folder]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/${1:-build-install}
prefix=$(mktemp -d /tmp/quillmoor-prefix.XXXXXX)
trap 'rm -rf "$prefix"' EXIT
programs=(quillmoor quillmoor-pgn quillmoor-record)
pages=(man6/quillmoor.6 man1/quillmoor-pgn.1 man1/quillmoor-record.1)

fail() { echo "install-check: $*" >&2; exit 1; }

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLMOOR_TESTS=OFF \
  -DCMAKE_INSTALL_PREFIX="$prefix" >/dev/null
cmake --build "$build" -j"$(nproc)"
rm -rf "$prefix"
cmake --install "$build" >/dev/null

for file in "${programs[@]/#/bin/}" share/quillmoor/vertex.txt share/quillmoor/fragment.txt \
    share/quillmoor/default-game.pgn share/quillmoor/gameplan.txt share/applications/quillmoor.desktop \
    share/icons/hicolor/scalable/apps/quillmoor.svg share/metainfo/io.github.quillmoor.quillmoor.metainfo.xml \
    "${pages[@]/#/share/man/}"; do
  [ -f "$prefix/$file" ] || fail "not installed: $file"
done
models=$(find "$prefix/share/quillmoor/models" -name '*.3ds' | wc -l)
[ "$models" -eq 14 ] || fail "$models models installed instead of 14"

away=$(mktemp -d)
trap 'rm -rf "$prefix" "$away"' EXIT
cd "$away"

version=$(sed -n 's/^#define QUILLMOOR_VERSION "\(.*\)"$/\1/p' "$build/generated/platform/version.h")
for program in "${programs[@]}"; do
  "$prefix/bin/$program" --help | head -1 | grep -q "^usage: $program " || fail "$program --help"
  [ "$("$prefix/bin/$program" --version)" = "$program $version" ] || fail "$program --version"
done

for page in "${pages[@]}"; do
  path=$prefix/share/man/$page
  warnings=$( { MANWIDTH=80 man -l "$path" >/dev/null; groff -ww -z -man "$path"; mandoc -T lint "$path"; } 2>&1) \
    || fail "man -l $page: $warnings"
  [ -z "$warnings" ] || fail "$page: $warnings"
  man -l "$path" 2>/dev/null | grep -q "^NAME" || fail "man -l $page shows no page"
done

entry=$prefix/share/applications/quillmoor.desktop
desktop-file-validate "$entry" || fail "desktop-file-validate"
appstreamcli validate --pedantic --no-net "$prefix/share/metainfo/io.github.quillmoor.quillmoor.metainfo.xml" \
  >/dev/null || fail "appstreamcli validate"
# The entry launched as a desktop launches it, with a stand-in viewer that notes what it was given: a
# file opened with it, or the installed default game from the menu.
rm -rf "$build/stand-in" && mkdir "$build/stand-in"
trap 'rm -rf "$prefix" "$away" "$build/stand-in"' EXIT
printf '#!/bin/sh\nprintf "%%s\\n" "$@" > "%s/given"\n' "$build/stand-in" > "$build/stand-in/quillmoor"
chmod +x "$build/stand-in/quillmoor"
for file in "" "$away/a game.pgn"; do
  rm -f "$build/stand-in/given"
  PATH=$build/stand-in:$PATH gio launch "$entry" ${file:+"$file"}
  for _ in $(seq 300); do [ -s "$build/stand-in/given" ] && break; sleep 0.1; done
  expected=${file:-$prefix/share/quillmoor/default-game.pgn}
  [ "$(cat "$build/stand-in/given" 2>/dev/null)" = "$expected" ] || fail "the menu entry does not open $expected"
done

# The installed viewer, from here, on the installed default game: its window comes up, draws, and ESC
# ends it with status 0.
xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp" bash -c '
  "$1" "$2" >"$3/out.txt" 2>&1 &
  pid=$!
  # The title names the game shown after "Quillmoor ".
  window=$(timeout 60 xdotool search --sync --pid $pid --name "^Quillmoor( |$)" | head -1)
  [ -n "$window" ] || { kill $pid; exit 3; }
  # Shot again until the scene shows (a busy machine draws its first frames late), for a minute at most.
  for _ in $(seq 60); do
    sleep 1
    import -window root "$3/frame.png"
    [ "$(identify -format "%k" "$3/frame.png")" -gt 100 ] && break
  done
  xdotool windowfocus "$window" key Escape
  wait $pid
' check "$prefix/bin/quillmoor" "$prefix/share/quillmoor/default-game.pgn" "$build" ||
  fail "the installed viewer did not run and end with ESC: $(cat "$build/out.txt")"
colours=$(identify -format '%k' "$build/frame.png")
[ "$colours" -gt 100 ] || fail "the installed viewer's frame shows no scene ($colours colours)"

[ -z "$(ls -A "$away")" ] || fail "files written in the working folder: $(ls -A "$away")"
echo "install-check: $prefix installs and runs ($version)"
