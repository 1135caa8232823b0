#!/usr/bin/env bash
# The Debian package as a user meets it: installed with apt (which pulls what it needs), the installed
# viewer run on the installed default game from a terminal and from its menu entry under a virtual X
# server until ESC, its manual page shown, its AppStream entry validated; then removed with --purge, after
# which none of its files may remain. Installs into the running system, so it is for CI and throw-away
# machines. Usage: scripts/deb-check.sh [folder holding the .deb, default build-deb]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=$root/${1:-build-deb}
deb=$(ls "$out"/quillmoor_*_*.deb | grep -v dbgsym)
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
fail() { echo "deb-check: $*" >&2; exit 1; }

export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get install -y -qq "$deb"
files=$(dpkg -L quillmoor | while read -r path; do [ -f "$path" ] && echo "$path"; done)
[ -n "$files" ] || fail "dpkg -L lists no file"

away=$(mktemp -d)
trap 'rm -rf "$away"' EXIT
cd "$away"
# The viewer on the installed default game, from the terminal and from the menu entry: its window comes
# up and ESC ends it with status 0.
run_until_escape() {
  xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" bash -c '
    "$@" & pid=$!
    for _ in $(seq 150); do
      window=$(xdotool search --name "^Quillmoor" 2>/dev/null | head -1) && [ -n "$window" ] && break
      sleep 0.2
    done
    [ -n "$window" ] || { echo "no window came up" >&2; kill $pid; exit 1; }
    sleep 2
    xdotool windowfocus "$window" key Escape
    wait $pid' run "$@"
}
run_until_escape quillmoor /usr/share/quillmoor/default-game.pgn || fail "the viewer from a terminal"
# gio launches the entry and returns; the viewer it started is waited for by its window and process.
run_until_escape bash -c 'gio launch /usr/share/applications/quillmoor.desktop; sleep 1
  while pgrep -x quillmoor >/dev/null; do sleep 0.2; done' || fail "the viewer from its menu entry"

man quillmoor 2>/dev/null | grep -q "^NAME" || fail "man quillmoor shows no page"
appstreamcli validate --pedantic --no-net /usr/share/metainfo/io.github.quillmoor.quillmoor.metainfo.xml ||
  fail "appstreamcli validate"

$SUDO apt-get remove -y -qq --purge quillmoor
for path in $files; do
  [ ! -e "$path" ] || fail "left behind after purge: $path"
done
dpkg -s quillmoor >/dev/null 2>&1 && fail "still known to dpkg after purge"
echo "deb-check: installed, run, validated and purged: $deb"
