#!/usr/bin/env bash
# Installs the dependencies, builds Zelmora with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs every test (offscreen).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/deps.sh
cmake -S . -B build-tests -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZELMORA_SANITIZE=ON -DZELMORA_TESTS=ON
cmake --build build-tests
cd build-tests
QT_QPA_PLATFORM=offscreen ctest --output-on-failure "$@"
