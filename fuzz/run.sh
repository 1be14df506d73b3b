#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Fuzzes the decoding path (fuzz_decode) for a while, with one fuzzing job; FUZZ_TARGET=fuzz_age
# fuzzes the passphrase protection's armour and header readers instead (seeds: fuzz/corpus_age).
#   fuzz/run.sh DURATION [LIBFUZZER OPTION...]   DURATION in seconds, or 90s, 30m, 2h
# FUZZ_TARGET=fuzz_bitmap or fuzz_png holds our bitmap or PNG reader against Qt's or libspng's
# (seeds and findings as for fuzz_decode, in $FUZZ_BUILD/corpus_bitmap and corpus_png).
# FUZZ_TARGET=fuzz_capture fuzzes the search for a picture inside a capture instead, from
# fuzz/capture_corpus (made-up pages, up to 200 x 200 pixels), gathering in $FUZZ_BUILD/
# capture_corpus and capture_findings.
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
    -DBUILD_TESTING=OFF >/dev/null
target=${FUZZ_TARGET:-fuzz_decode}
case "$target" in
fuzz_decode)
    seeds=(fuzz/corpus tests/data)
    work="$build/corpus"
    findings="$build/findings"
    ;;
fuzz_bitmap | fuzz_png)
    seeds=(fuzz/corpus tests/data)
    work="$build/corpus_${target#fuzz_}"
    findings="$build/findings_${target#fuzz_}"
    ;;
fuzz_capture)
    seeds=(fuzz/capture_corpus)
    work="$build/capture_corpus"
    findings="$build/capture_findings"
    ;;
fuzz_age)
    seeds=(fuzz/corpus_age)
    work="$build/corpus_age"
    findings="$build/age_findings"
    ;;
*)
    echo "fuzz/run.sh: FUZZ_TARGET is fuzz_decode, fuzz_bitmap, fuzz_png, fuzz_capture or fuzz_age" >&2
    exit 2
    ;;
esac
cmake --build "$build" --target "$target" --parallel 2

mkdir -p "$work" "$findings"
export QT_QPA_PLATFORM=offscreen
# intercept_tls_get_addr=0: see cmake/TintscribeSanitizers.cmake.
export ASAN_OPTIONS=detect_leaks=1:intercept_tls_get_addr=0
export LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# -timeout=1: an input slower than a second is a hang. Each finding stops the run; later runs
# go on from the corpus gathered so far.
"$build/fuzz/$target" -max_total_time="$seconds" -timeout=1 -rss_limit_mb=4096 \
    -max_len=8192 -print_final_stats=1 -artifact_prefix="$findings/" \
    "${@:2}" "$work" "${seeds[@]}"
