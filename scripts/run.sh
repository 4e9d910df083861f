#!/usr/bin/env bash
# Installs the dependencies, builds Zelmora, creates an empty catalogue beside
# the program when there is none, and starts the program.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DZELMORA_TESTS=OFF
cmake --build build
[ -f build/bin/dados.mde ] || build/bin/zelmora-criar-banco build/bin/dados.mde
exec build/bin/zelmora "$@"
