#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, builds Sonvia and starts it in the folder this script was called
# from (where it keeps its settings.ini).
set -euo pipefail
start=$PWD
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build-run -G Ninja -DCMAKE_BUILD_TYPE=Release -DSONVIA_TESTS=OFF -DSONVIA_BENCH=OFF
cmake --build build-run --target sonvia faac sonvia-mp2
program=$PWD/build-run/bin/sonvia
cd "$start"
exec "$program"
