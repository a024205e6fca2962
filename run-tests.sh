#!/usr/bin/env bash
# Builds and runs every test. With --sanitize, in an AddressSanitizer and
# UndefinedBehaviorSanitizer build of its own (build-asan); with --threads, the
# concurrency tests in a ThreadSanitizer build of their own (build-tsan); with
# --clang, the whole suite built with clang (build-clang); with --fuzz, the fuzz
# targets built with clang and run once over their seeds (build-fuzz), a replay
# rather than a search.
# ESM_WERROR=1 in the environment makes every warning an error (CI sets it).
set -euo pipefail
ROOT=$(cd "$(dirname "$0")" && pwd)
. "$ROOT/scripts-common.sh"
case "${1:-}" in
  --clang | --fuzz) ensure_tools clang ;;
  *) ensure_tools ;;
esac
dir="$ROOT/build"
options=()
targets=()
case "${1:-}" in
  --sanitize)
    dir="$ROOT/build-asan"
    options=(-DESM_SANITIZE=ON -DESM_BUILD_BENCH=OFF)
    export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
    export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
    ;;
  --threads)
    dir="$ROOT/build-tsan"
    options=(-DESM_TSAN=ON -DESM_BUILD_BENCH=OFF)
    targets=(--target esm_tests)
    export TSAN_OPTIONS=halt_on_error=1
    ;;
  --clang)
    dir="$ROOT/build-clang"
    options=(-DCMAKE_CXX_COMPILER=clang++ -DESM_BUILD_BENCH=OFF)
    ;;
  --fuzz)
    exec "$ROOT/fuzz/replay-fuzz.sh"
    ;;
esac
if [ "${ESM_WERROR:-0}" = 1 ]; then options+=(-DESM_WERROR=ON); fi
configure "$dir" "${options[@]}"
cmake --build "$dir" "${targets[@]}"
ctest --test-dir "$dir" --output-on-failure -j2
