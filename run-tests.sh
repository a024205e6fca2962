#!/usr/bin/env bash
# Builds and runs every test. With --sanitize, in an AddressSanitizer and
# UndefinedBehaviorSanitizer build of its own (build-asan).
set -euo pipefail
ROOT=$(cd "$(dirname "$0")" && pwd)
. "$ROOT/scripts-common.sh"
ensure_tools
dir="$ROOT/build"
options=()
if [ "${1:-}" = "--sanitize" ]; then
  dir="$ROOT/build-asan"
  options=(-DESM_SANITIZE=ON -DESM_BUILD_BENCH=OFF)
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
fi
configure "$dir" "${options[@]}"
cmake --build "$dir"
ctest --test-dir "$dir" --output-on-failure -j2
