#!/usr/bin/env bash
# Times esmkit's commands on a master-shaped file against esm2xml's whole job on the
# same file, with farm-bench, and prints the ratios (median of paired runs).
#   bench/esmkit_bench.sh [RUNS]
# The file is ESMKIT_BENCH_FILE (default /tmp/m.esm), made by make_master when absent;
# the build folder is ESMKIT_BUILD (default build).
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${ESMKIT_BUILD:-$ROOT/build}
MASTER=${ESMKIT_BENCH_FILE:-/tmp/m.esm}
RUNS=${1:-5}

command -v farm-bench >/dev/null || { echo "farm-bench is not installed" >&2; exit 1; }
for tool in esmkit esm2xml make_master; do
  [ -x "$BUILD/$tool" ] || { echo "$BUILD/$tool is missing: build first" >&2; exit 1; }
done
[ -f "$MASTER" ] || "$BUILD/make_master" "$MASTER"

# esm2xml reads Morrowind.esm from its working folder.
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
ln -s "$(realpath "$MASTER")" "$WORK/Morrowind.esm"
BASE="sh -c 'cd $WORK && exec $BUILD/esm2xml'"
"$BUILD/esmkit" export -q "$MASTER" -o "$WORK/m.json"

# ratio NAME COMMAND...: the median wall and cpu ratios of COMMAND to esm2xml.
ratio() {
  local name=$1
  shift
  local report
  report=$(farm-bench -n "$RUNS" --timeout 600 --vs "$BASE" -- "$@" 2>&1)
  local wall cpu
  wall=$(awk '/^A\/B wall/ {print $4}' <<<"$report")
  cpu=$(awk '/^A\/B cpu/ {print $4}' <<<"$report")
  printf '%-8s %8s %8s\n' "$name" "${wall:-?}" "${cpu:-?}"
}

echo "$(basename "$MASTER"): $(stat -c %s "$MASTER") bytes; esmkit / esm2xml, median of $RUNS paired runs"
printf '%-8s %8s %8s\n' command wall cpu
ratio info "$BUILD/esmkit" info -q "$MASTER"
ratio list sh -c "exec $BUILD/esmkit list -q $MASTER -f name,weight,value --format csv >/dev/null"
ratio export "$BUILD/esmkit" export -q "$MASTER" -o "$WORK/out.json"
ratio import "$BUILD/esmkit" import -q "$WORK/m.json" -o "$WORK/out.esm"
ratio roundtrip "$BUILD/esmkit" roundtrip -q "$MASTER"
