#!/usr/bin/env bash
# Builds the Debian package from a copy of the sources (without the checkout's build folders and Git
# data) in the output folder, after installing the package's build dependencies with apt; leaves
# quillmoor_<version>_<arch>.deb there and checks it with lintian (no error and no warning allowed).
# DEB_BUILD_OPTIONS=nocheck builds it without running the tests.
# Usage: scripts/build-deb.sh [output folder, default build-deb]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=$root/${1:-build-deb}
version=$(dpkg-parsechangelog -l "$root/debian/changelog" -S Version)
sources=$out/quillmoor-$version

rm -rf "$out"
mkdir -p "$sources"
tar -C "$root" --exclude=./.git --exclude='./build*' --exclude='./obj-*' -cf - . | tar -C "$sources" -xf -

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
profiles=()
if [[ " ${DEB_BUILD_OPTIONS:-} " == *" nocheck "* ]]; then profiles=(--build-profiles=nocheck); fi
(cd "$sources" && DEBIAN_FRONTEND=noninteractive $SUDO apt-get build-dep -y -qq ${profiles[@]/#--build-profiles=/-P } ./)
(cd "$sources" && dpkg-buildpackage -us -uc -b "${profiles[@]}")

deb=$(ls "$out"/quillmoor_"$version"_*.deb)
lintian --pedantic --fail-on error,warning "$deb"
echo "build-deb: $deb"
