#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian package build-package/sonvia_VERSION_ARCH.deb from a Release build in its own
# folder and prints its path (and nothing else) on standard output. SONVIA_JOBS: parallel jobs.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh >&2
build=build-package
# Debian's policy wants no copy of a library in a package: here the encoder programs link the
# shared FFmpeg libraries (the normal build links their static ones, to start faster).
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSONVIA_TESTS=OFF \
  -DSONVIA_BENCH=OFF -DSONVIA_STATIC_ENCODERS=OFF >&2
cmake --build "$build" -j "${SONVIA_JOBS:-$(nproc)}" >&2
rm -f "$build"/sonvia_*.deb
(cd "$build" && cpack -G DEB) >&2
ls "$PWD/$build"/sonvia_*.deb
