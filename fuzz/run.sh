#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Fuzzes the decoding path (fuzz_decode) for a while, with one fuzzing job; FUZZ_TARGET=fuzz_age
# fuzzes the passphrase protection's armour and header readers instead (seeds: fuzz/corpus_age).
#   fuzz/run.sh DURATION [LIBFUZZER OPTION...]   DURATION in seconds, or 90s, 30m, 2h
# Builds the target with clang, AddressSanitizer and UBSan in $FUZZ_BUILD (build/fuzz), starts
# from fuzz/corpus and tests/data, gathers new inputs in $FUZZ_BUILD/corpus (fuzz/corpus stays as
# committed) and puts any input that crashes, leaks, runs out of memory or takes longer than a
# second in $FUZZ_BUILD/findings/. Extra options go to libFuzzer, e.g. -fork=1 -ignore_crashes=1
# -ignore_timeouts=1 -ignore_ooms=1 to go on after a finding.
# Keep each finding as a fixture in tests/data/, named after its fault, with its row in
# tst_canvas (foundByFuzzing); CTest runs everything there through the target too.
set -euo pipefail
cd "$(dirname "$0")/.."

duration=${1:-}
case "$duration" in
*s) seconds=${duration%s} ;;
*m) seconds=$((${duration%m} * 60)) ;;
*h) seconds=$((${duration%h} * 3600)) ;;
*) seconds=$duration ;;
esac
if ! [[ "$seconds" =~ ^[0-9]+$ ]] || [ "$seconds" -eq 0 ]; then
    echo "usage: fuzz/run.sh DURATION   (seconds, or 90s, 30m, 2h)" >&2
    exit 2
fi

build=${FUZZ_BUILD:-build/fuzz}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
    -DTINTSCRIBE_SANITIZE=address,undefined -DTINTSCRIBE_FUZZ=ON \
    -DTINTSCRIBE_BUILD_TESTS=OFF -DTINTSCRIBE_BUILD_BENCH=OFF >/dev/null
target=${FUZZ_TARGET:-fuzz_decode}
cmake --build "$build" --target "$target" --parallel 2

work="$build/corpus"
seeds=(fuzz/corpus tests/data)
if [ "$target" = fuzz_age ]; then
    work="$build/corpus_age"
    seeds=(fuzz/corpus_age)
fi
findings="$build/findings"
mkdir -p "$work" "$findings"
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=1
export LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# -timeout=1: an input slower than a second is a hang. Each finding stops the run; later runs
# go on from the corpus gathered so far.
"$build/fuzz/$target" -max_total_time="$seconds" -timeout=1 -rss_limit_mb=4096 \
    -max_len=8192 -print_final_stats=1 -artifact_prefix="$findings/" \
    "${@:2}" "$work" "${seeds[@]}"
