#!/usr/bin/env bash
# Installs what is missing, builds the program and runs it against the built-in simulated instrument.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVENTROLAB_TESTS=OFF
cmake --build build -j"$(nproc)"
exec ./build/bin/ventrolab --simulate "$@"
