#!/usr/bin/env bash
# Builds the benchmarks (optimised) and runs the ones named, or all of them.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/deps.sh
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DZELMORA_TESTS=OFF -DZELMORA_BENCH=ON
cmake --build build-bench
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
if [ $# -eq 0 ]; then set -- $(cd build-bench/bin && ls bench_*); fi
for b in "$@"; do echo "== $b"; /usr/bin/time -f "peak memory: %M KB" build-bench/bin/"$b"; done
