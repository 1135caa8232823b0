#!/usr/bin/env bash
# Installs the Debian packages a command needs, by group; each group includes `run`.
# Usage: install-deps.sh [run|test|bench|fuzz|memcheck|format|deb|all ...] (default: all)
#   run       building and running the program (`make run`, `make install`)
#   test      the tests and the install check (`make test`, `make test-asan`, `make install-check`)
#   bench     the benchmarks (`make bench`)
#   fuzz      the libFuzzer targets (`make fuzz`)
#   memcheck  scripts/memcheck.sh
#   format    the formatting check (`make format-check`, `make format`)
#   deb       the Debian package, its lintian check and its install check (`make deb`, `make deb-check`)
# Idempotent and quick when everything is present: apt-get runs only for missing packages.
set -euo pipefail

# Building: the compiler, CMake and the libraries' headers.
BUILD_PACKAGES=(
  build-essential cmake pkg-config
  freeglut3-dev libglew-dev libglu1-mesa-dev libgl1-mesa-dev
  lib3ds-dev libdevil-dev libfreetype-dev libfontconfig-dev libcurl4-openssl-dev zlib1g-dev
)
# Running: the software OpenGL driver, the captions' font, pgn-extract for quillmoor-pgn, GNU parallel
# for quillmoor-record --all (and rsync for its --hosts), and what `make run` uses on a machine without a
# desktop (a virtual X server, the window lookup, the screenshot).
# The viewer's file chooser (O) and clipboard (C, Shift+C, Ctrl+V) run zenity and xclip.
RUN_PACKAGES=(
  libgl1-mesa-dri fonts-dejavu-core pgn-extract parallel rsync
  xvfb x11-utils xdotool imagemagick
  zenity xclip
)
# The tests: GoogleTest, the recorder's ffmpeg, the trace and model-reading tools the tests compare
# against, the linters of the installed manual pages, menu entry and AppStream entry, and gio to launch
# the entry.
TEST_PACKAGES=(
  libgtest-dev
  ffmpeg apitrace assimp-utils assimp-testmodels
  man-db mandoc desktop-file-utils libglib2.0-bin appstream
  stockfish
)
BENCH_PACKAGES=(libbenchmark-dev)
FUZZ_PACKAGES=(clang libclang-rt-14-dev)
MEMCHECK_PACKAGES=(valgrind)
FORMAT_PACKAGES=(clang-format)
# The package's build tools and checks; its build dependencies come from debian/control (apt-get build-dep).
DEB_PACKAGES=(debhelper dpkg-dev fakeroot lintian appstream xvfb xauth xdotool libglib2.0-bin man-db)

groups=("$@")
[ ${#groups[@]} -eq 0 ] && groups=(all)
wanted=("${BUILD_PACKAGES[@]}" "${RUN_PACKAGES[@]}")
for group in "${groups[@]}"; do
  case "$group" in
    run) ;;
    test) wanted+=("${TEST_PACKAGES[@]}") ;;
    bench) wanted+=("${BENCH_PACKAGES[@]}") ;;
    fuzz) wanted+=("${FUZZ_PACKAGES[@]}") ;;
    memcheck) wanted+=("${MEMCHECK_PACKAGES[@]}") ;;
    format) wanted+=("${FORMAT_PACKAGES[@]}") ;;
    deb) wanted+=("${DEB_PACKAGES[@]}") ;;
    all) wanted+=("${TEST_PACKAGES[@]}" "${BENCH_PACKAGES[@]}" "${FUZZ_PACKAGES[@]}" "${MEMCHECK_PACKAGES[@]}" "${FORMAT_PACKAGES[@]}" "${DEB_PACKAGES[@]}") ;;
    *) echo "install-deps.sh: unknown group $group (run, test, bench, fuzz, memcheck, format, deb, all)" >&2; exit 2 ;;
  esac
done

missing=()
for p in "${wanted[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
