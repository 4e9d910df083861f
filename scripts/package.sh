#!/usr/bin/env bash
# Builds Zelmora optimised (no tests) and its Debian package, build-deb/packages/zelmora_*.deb.
# Install it with: sudo apt install ./build-deb/packages/zelmora_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/deps.sh
cmake -S . -B build-deb -G Ninja -DCMAKE_BUILD_TYPE=Release -DZELMORA_TESTS=OFF
cmake --build build-deb
cd build-deb
cpack -G DEB
ls -1 "$PWD"/packages/*.deb
