#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the tag readers' libFuzzer targets with clang (in build-fuzz) and runs each, side by
# side, for the given number of seconds (default 20) on a copy of its seed corpus from
# testdata/tags/seeds. Fails on any finding; crash inputs are kept in build-fuzz/fuzz-artifacts.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-20}
build=build-fuzz
targets=(id3v1 id3v2 oggvorbis wmafile tagcells sourcetags)

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DSONVIA_FUZZ=ON -DSONVIA_TESTS=OFF -DSONVIA_BENCH=OFF >/dev/null
cmake --build "$build" -j "${SONVIA_JOBS:-$(nproc)}" --target "${targets[@]/#/fuzz_}"

# Corpus copies and the targets' scratch files, in memory where there is a tmpfs.
work=$(mktemp -d -p /dev/shm 2>/dev/null || mktemp -d)
trap 'rm -rf "$work"' EXIT
export TMPDIR=$work
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

# The outputs fuzz_sourcetags writes a source's tags into, one of each container.
export SONVIA_FUZZ_OUTPUTS=$work/outputs
mkdir -p "$SONVIA_FUZZ_OUTPUTS"
for out in mp3:libmp3lame ogg:libvorbis opus:libopus flac:flac m4a:aac wma:wmav2 wav:pcm_s16le; do
  ffmpeg -nostdin -v error -f lavfi -i sine=duration=0.2 -c:a "${out#*:}" -metadata title=x \
    "$SONVIA_FUZZ_OUTPUTS/out.${out%%:*}"
done

declare -A pids
for t in "${targets[@]}"; do
  mkdir -p "$work/corpus-$t" "$build/fuzz-artifacts/$t"
  cp testdata/tags/seeds/"$t"/* "$work/corpus-$t/"
  "$build/src/tags/fuzz_$t" "$work/corpus-$t" -max_total_time="$seconds" -timeout=10 \
    -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$build/fuzz-artifacts/$t/" \
    >"$work/$t.log" 2>&1 &
  pids[$t]=$!
done

failed=0
for t in "${targets[@]}"; do
  if wait "${pids[$t]}"; then
    runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$work/$t.log" | grep -o '[0-9]*$' || true)
    echo "fuzz_$t: no findings in ${seconds} s (${runs:-?} runs)"
  else
    failed=1
    echo "fuzz_$t: FINDING (log below; input in $build/fuzz-artifacts/$t/)"
    tail -n 60 "$work/$t.log"
  fi
done
exit $failed
