#!/usr/bin/env bash
# CI part for damaged and hostile input (run by .ci/run):
#  1. the whole test suite built and run under AddressSanitizer,
#     UndefinedBehaviorSanitizer and LeakSanitizer (preset "sanitize");
#  2. each fuzz target for a short while (about a minute in all).
set -euo pipefail
cd "$(dirname "$0")/.."

# clang and the libFuzzer and sanitizer runtimes of clang 14 among them.
bash ci/install_packages.sh

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

echo "==> test suite under AddressSanitizer, UndefinedBehaviorSanitizer and LeakSanitizer"
cmake --preset sanitize && cmake --build --preset sanitize && ctest --preset sanitize

echo "==> fuzz targets, 15 seconds each"
unset ASAN_OPTIONS UBSAN_OPTIONS  # run.sh sets what libFuzzer needs
work=$(mktemp -d /tmp/kestrel-fuzz-ci-XXXXXX)
# One input may take 30 seconds here, not the 5 of a developer's run: under
# the fuzzer's instrumentation, opening a V1.0 file of thousands of records
# over one another (the layout of each block told in both layouts) takes
# some 25 seconds on a busy machine, where a release build takes 0.13 and
# the sanitizer build of the tests 0.7; a cost out of proportion still
# stops a run, through the memory limit or past 30 seconds.
FUZZ_TIMEOUT=30 WORK_DIR=$work bash fuzz/run.sh --time 15
rm -rf "$work"  # kept when a target found something
