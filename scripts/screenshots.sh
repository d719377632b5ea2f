#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Pictures of every window under Xvfb, into screenshots/ (or the folder given).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DSONVIA_TESTS=ON >/dev/null
cmake --build build --target sonvia_screenshots
out=${1:-screenshots}
xvfb-run -a -s "-screen 0 1280x1024x24" env QT_QPA_PLATFORM=xcb build/tools/screenshots/sonvia_screenshots "$out"
