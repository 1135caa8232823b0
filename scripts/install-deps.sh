#!/usr/bin/env bash
# Installs every Debian package that building, running and testing quillmoor need.
# Idempotent and quick when everything is present: apt-get runs only for missing packages.
set -euo pipefail

PACKAGES=(
  build-essential cmake pkg-config
  freeglut3-dev libglew-dev libglu1-mesa-dev libgl1-mesa-dev libgl1-mesa-dri
  lib3ds-dev libdevil-dev
  libgtest-dev libbenchmark-dev
  xvfb xdotool x11-utils imagemagick
  clang libclang-rt-14-dev valgrind
  pgn-extract ffmpeg apitrace assimp-utils assimp-testmodels
)

missing=()
for p in "${PACKAGES[@]}"; do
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
