#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (ASan/UBSan) and runs each for the given seconds (default 600).
# Usage: scripts/fuzz.sh [seconds] [target...]
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh --fuzz
secs=${1:-600}; shift || true
build=build-fuzz
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVENTROLAB_FUZZ=ON \
  -DVENTROLAB_TESTS=OFF -DVENTROLAB_BENCH=OFF >/dev/null
targets=("$@")
if ((${#targets[@]} == 0)); then
  mapfile -t targets < <(cmake --build "$build" --target help | sed -n 's/^\(fuzz_[a-z_]*\):.*/\1/p')
fi
cmake --build "$build" -j"$(nproc)" --target "${targets[@]}"
for t in "${targets[@]}"; do
  corpus=fuzz/corpus-$t; mkdir -p "$corpus"
  seeds=(); [[ -d fuzz/seeds/$t ]] && seeds=(fuzz/seeds/$t)
  echo "== $t ($secs s)"
  "$build/bin/$t" -max_total_time="$secs" -print_final_stats=1 "$corpus" "${seeds[@]}" 2>&1 | tail -n 12
done
