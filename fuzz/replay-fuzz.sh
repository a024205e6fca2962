#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, AddressSanitizer, UndefinedBehavior-
# Sanitizer) and runs each once over its seeds: a replay that proves the targets
# build and that no seed crashes, leaks or trips a sanitizer, not a search (that is
# run-fuzz.sh). Seeds: the sample master, a small master-shaped file, the shared
# corpus when present and, for the import target, the JSON form of each; for the
# configuration target, the ini and cfg files of fuzz/seeds/config.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
dir="$ROOT/build-fuzz"
options=(-DCMAKE_CXX_COMPILER=clang++ -DESM_FUZZ=ON -DESM_BUILD_TESTS=OFF -DESM_BUILD_BENCH=OFF)
if [ "${ESM_WERROR:-0}" = 1 ]; then options+=(-DESM_WERROR=ON); fi
cmake -S "$ROOT" -B "$dir" -G Ninja "${options[@]}" >/dev/null
cmake --build "$dir"
seeds="$dir/replay-seeds"
rm -rf "$seeds"
mkdir -p "$seeds/file" "$seeds/json"
"$dir/make_sample" "$seeds/file/sample.esm"
"$dir/make_master" "$seeds/file/master_shaped.esm" 0.003
if [ -d "$ROOT/../shared/corpus" ]; then
  find "$ROOT/../shared/corpus" -maxdepth 1 -type f \( -name '*.esp' -o -name '*.esm' \) -exec cp -f {} "$seeds/file/" \;
fi
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
replay() {
  local target=$1 seedDir=$2
  echo "replay: $target over $(find "$seedDir" -type f | wc -l) seeds"
  (cd "$dir" && "./$target" -runs=0 -timeout=120 -rss_limit_mb=4096 "$seedDir" 2>"$dir/$target.replay.log") || {
    tail -40 "$dir/$target.replay.log" >&2
    exit 1
  }
}
replay esm_fuzz "$seeds/file"
replay esm_api_fuzz "$seeds/file"
replay esm_config_fuzz "$ROOT/fuzz/seeds/config"
if [ -x "$dir/esm_import_fuzz" ] && [ -x "$dir/esmkit" ]; then
  for f in "$seeds/file"/*; do
    "$dir/esmkit" export -q "$f" -o "$seeds/json/$(basename "$f").json"
  done
  replay esm_import_fuzz "$seeds/json"
fi
if [ -x "$dir/esm_export_fuzz" ]; then replay esm_export_fuzz "$seeds/file"; fi
echo "replay: no findings"
