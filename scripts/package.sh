#!/usr/bin/env bash
# Builds the Debian package ventrolab_<version>_<arch>.deb (release build in build-package/, then cpack) and
# puts it into the current folder, or into the folder given.
set -euo pipefail
out=$(realpath "${1:-.}")
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
build=${VENTROLAB_PACKAGE_BUILD:-build-package}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVENTROLAB_TESTS=OFF -DVENTROLAB_BENCH=OFF
cmake --build "$build" -j"$(nproc)"
(cd "$build" && cpack -G DEB -B "$out" >/dev/null)
rm -rf "$out/_CPack_Packages"
ls "$out"/ventrolab_*.deb
