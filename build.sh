#!/usr/bin/env bash
# Builds the program and its runtime data tree, then starts the game from the build folder.
set -euo pipefail
cd "$(dirname "$0")"
bash ./setup.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DZOR_TESTS=OFF
cmake --build build/release -j "$(nproc)"
if [ -x build/release/zor ]; then
  cd build/release && exec ./zor
fi
# Until the game exists, the engine's demo application stands in for it.
cd build/release && exec ./tools/zor_demo
