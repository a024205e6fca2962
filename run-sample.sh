#!/usr/bin/env bash
# Builds esm2xml, writes the sample master file and runs esm2xml on it.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")" && pwd)
. "$ROOT/scripts-common.sh"
ensure_tools
configure "$ROOT/build"
cmake --build "$ROOT/build" --target run-sample
