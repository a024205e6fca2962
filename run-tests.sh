#!/usr/bin/env bash
# Builds and runs every test. With --sanitize, in an AddressSanitizer and
# UndefinedBehaviorSanitizer build of its own (build-asan); with --threads, the
# concurrency tests in a ThreadSanitizer build of their own (build-tsan).
set -euo pipefail
ROOT=$(cd "$(dirname "$0")" && pwd)
. "$ROOT/scripts-common.sh"
ensure_tools
dir="$ROOT/build"
options=()
targets=()
if [ "${1:-}" = "--sanitize" ]; then
  dir="$ROOT/build-asan"
  options=(-DESM_SANITIZE=ON -DESM_BUILD_BENCH=OFF)
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
elif [ "${1:-}" = "--threads" ]; then
  dir="$ROOT/build-tsan"
  options=(-DESM_TSAN=ON -DESM_BUILD_BENCH=OFF)
  targets=(--target esm_tests)
  export TSAN_OPTIONS=halt_on_error=1
fi
configure "$dir" "${options[@]}"
cmake --build "$dir" "${targets[@]}"
ctest --test-dir "$dir" --output-on-failure -j2
