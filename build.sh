#!/usr/bin/env bash
# Builds the game and its runtime data tree, then starts the game from the build folder, where
# the tree lies.
set -euo pipefail
cd "$(dirname "$0")"
bash ./setup.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DZOR_TESTS=OFF -DZOR_BENCHMARKS=OFF
cmake --build build/release -j "$(nproc)"
cd build/release && exec ./zor
