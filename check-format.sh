#!/usr/bin/env bash
# Checks that every C++ source is formatted as .clang-format says; with --fix,
# formats them in place. Hand-aligned tables sit between clang-format off/on marks.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")" && pwd)
. "$ROOT/scripts-common.sh"
ensure_tools format
cd "$ROOT"
mapfile -t files < <(git ls-files '*.cpp' '*.h')
if [ "${1:-}" = --fix ]; then
  clang-format -i "${files[@]}"
else
  clang-format --dry-run --Werror "${files[@]}"
fi
