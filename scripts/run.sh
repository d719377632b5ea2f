#!/usr/bin/env bash
# Installs what is missing, builds Sonvia and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DSONVIA_TESTS=OFF -DSONVIA_BENCH=OFF
cmake --build build --target sonvia faac sonvia-mp2
cd "${SONVIA_START_DIR:-$PWD}"
exec "$OLDPWD/build/bin/sonvia"
