#!/usr/bin/env bash
# Builds the program and its runtime data tree, then starts the game from the build folder.
set -euo pipefail
cd "$(dirname "$0")"
bash ./setup.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DZOR_TESTS=OFF
cmake --build build/release -j "$(nproc)"
# The game runs in the build folder on the runtime data tree the build made there.
if [ -x build/release/zor ] && [ -f build/release/scripts/elements/elements.msc ]; then
  cd build/release && exec ./zor
fi
echo "build.sh: no runtime data tree in build/release: starting the engine's demo instead of the game"
cd build/release && exec ./tools/zor_demo
