#!/usr/bin/env bash
# Builds the Debian package build-package/sonvia_VERSION_ARCH.deb from a Release build in its own
# folder, and prints its path.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
build=build-package
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSONVIA_TESTS=OFF \
  -DSONVIA_BENCH=OFF >/dev/null
cmake --build "$build" -j "${SONVIA_JOBS:-$(nproc)}"
rm -f "$build"/sonvia_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
ls "$PWD/$build"/sonvia_*.deb
