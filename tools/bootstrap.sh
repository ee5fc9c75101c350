#!/usr/bin/env bash
# Installs what Corvane needs on Debian 12 (as root), then configures and builds it in build/.
# Usage: tools/bootstrap.sh [--tests] [extra cmake arguments]
# --tests also installs the independent programs the tests use to read our output back
# (they are never needed to run Corvane itself).
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  cmake ninja-build g++ pkg-config
  libgtest-dev libgmock-dev
  qt6-base-dev libgl-dev libpng-dev zlib1g-dev
  libjpeg62-turbo-dev libtiff-dev libgif-dev libopenjp2-7-dev libraw-dev
  fonts-liberation2 fonts-dejavu-core
)
test_packages=(
  python3 python3-ezdxf
  imagemagick libtiff-tools libjpeg-turbo-progs libopenjp2-tools poppler-utils ghostscript
)
if [ "${1:-}" = "--tests" ]; then
  shift
  packages+=("${test_packages[@]}")
fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

build_dir=${CORVANE_BUILD_DIR:-build}
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release "$@"
cmake --build "$build_dir"
