#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, builds everything and runs every test: a normal build, the Debian
# package, a build under AddressSanitizer and UndefinedBehaviorSanitizer, and a short fuzzing run.
# SONVIA_QUICK=1 runs only the normal build; SONVIA_JOBS sets the parallel jobs (default: cores).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
jobs=${SONVIA_JOBS:-$(nproc)}

run_suite() {
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja "$@"
  cmake --build "$dir" -j "$jobs"
  ctest --test-dir "$dir" --output-on-failure --no-tests=error -j "$jobs" --timeout 600
}

run_suite build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSONVIA_TESTS=ON -DSONVIA_BENCH=ON
if [ "${SONVIA_QUICK:-0}" != 1 ]; then
  # The Debian package builds and holds what an install holds.
  deb=$(SONVIA_JOBS=$jobs bash scripts/package.sh)
  bash scripts/check-package.sh "$deb"
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
  export LSAN_OPTIONS=suppressions=$PWD/scripts/lsan.supp:print_suppressions=0
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
  run_suite build-asan -DCMAKE_BUILD_TYPE=Debug -DSONVIA_SANITIZE=ON -DSONVIA_TESTS=ON -DSONVIA_BENCH=OFF
  # The conversion core's tests under ThreadSanitizer (FFmpeg's own races are suppressed).
  cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSONVIA_SANITIZE=thread \
    -DSONVIA_TESTS=ON -DSONVIA_BENCH=OFF
  cmake --build build-tsan -j "$jobs" --target convert_core_tests convert_mirror_tests convert_replaygain_tests faac \
    sonvia-mp2
  TSAN_OPTIONS="halt_on_error=1 suppressions=$PWD/scripts/tsan.supp" \
    build-tsan/src/convert/convert_core_tests
  TSAN_OPTIONS="halt_on_error=1 suppressions=$PWD/scripts/tsan.supp" \
    build-tsan/src/convert/convert_mirror_tests
  TSAN_OPTIONS="halt_on_error=1 suppressions=$PWD/scripts/tsan.supp" \
    build-tsan/src/convert/convert_replaygain_tests
  if [ -f scripts/fuzz.sh ]; then bash scripts/fuzz.sh 20; fi
fi
echo "All test suites passed."
