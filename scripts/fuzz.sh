#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (ASan/UBSan) and runs each for the given seconds (default 600);
# 0 runs each only over its seeds and corpus (the test command does this, so every target keeps building).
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
  # Every target fuzz/CMakeLists.txt added, and nothing else the build defines.
  mapfile -t targets < <(grep -v '^$' "$build/fuzz-targets.txt")
fi
cmake --build "$build" -j"$(nproc)" --target "${targets[@]}"
failed=()
for t in "${targets[@]}"; do
  corpus=fuzz/corpus-$t; mkdir -p "$corpus"
  seeds=(); [[ -d fuzz/seeds/$t ]] && seeds=(fuzz/seeds/$t)
  dict=(); [[ -f fuzz/dicts/$t.dict ]] && dict=(-dict=fuzz/dicts/$t.dict)
  echo "== $t ($secs s)"
  limit=(-max_total_time="$secs"); ((secs > 0)) || limit=(-runs=0)
  # A finding in one target must not keep the others from running.
  if ! "$build/bin/$t" "${limit[@]}" "${dict[@]}" -print_final_stats=1 -artifact_prefix="$build/$t-" \
    "$corpus" "${seeds[@]}" >"$build/$t.log" 2>&1; then
    failed+=("$t")
  fi
  tail -n 12 "$build/$t.log"
done
if ((${#failed[@]})); then
  echo "Findings in: ${failed[*]} (logs in $build/)"
  exit 1
fi
