#!/usr/bin/env bash
# Builds the fuzz target with clang (libFuzzer, AddressSanitizer, UndefinedBehavior-
# Sanitizer) and runs it for the given number of seconds on as many jobs as asked,
# seeded from ../shared/corpus (when present), the sample master and a small
# master-shaped file (every record type).
#   fuzz/run-fuzz.sh [seconds=600] [jobs=1] [target=file]
# target "file" runs esm_fuzz (any bytes as a record file); "api" runs esm_api_fuzz
# (the library's own records changed through the API; its corpus in
# build-fuzz/api-corpus); "config" runs esm_config_fuzz (any bytes as Morrowind.ini and
# openmw.cfg, seeded from fuzz/seeds/config; its corpus in build-fuzz/config-corpus);
# "export" runs esm_export_fuzz (any bytes as a record file for esmkit export, from
# the same seeds as "file"; its corpus in build-fuzz/export-corpus).
# Findings (crash-*, leak-*, timeout-*) and the log land in build-fuzz/findings/TARGET,
# so both targets can run at once; the grown corpus in build-fuzz/corpus.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-600}
jobs=${2:-1}
target=${3:-file}
dir="$ROOT/build-fuzz"
# The pool that ships, its free bytes poisoned for AddressSanitizer: a stale pointer to a
# freed record is found as it would be in a heap block.
cmake -S "$ROOT" -B "$dir" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DESM_FUZZ=ON -DESM_BUILD_TESTS=OFF \
  -DESM_BUILD_BENCH=OFF -DESM_ALLOCATOR=pool >/dev/null
cmake --build "$dir" --target esm_fuzz esm_api_fuzz esm_config_fuzz make_sample make_master
if [ "$target" = export ]; then cmake --build "$dir" --target esm_export_fuzz; fi
mkdir -p "$dir/corpus" "$dir/seeds" "$dir/findings/$target"
"$dir/make_sample" "$dir/seeds/sample.esm"
"$dir/make_master" "$dir/seeds/master_shaped.esm" 0.003
if [ -d "$ROOT/../shared/corpus" ]; then
  find "$ROOT/../shared/corpus" -maxdepth 1 -type f \( -name '*.esp' -o -name '*.esm' \) -exec cp -f {} "$dir/seeds/" \;
fi
cd "$dir/findings/$target"
if [ "$target" = config ]; then
  mkdir -p "$dir/config-corpus"
  exec "$dir/esm_config_fuzz" -max_total_time="$seconds" -jobs="$jobs" -workers="$jobs" -max_len=65536 -timeout=60 \
    -rss_limit_mb=4096 -print_final_stats=1 "$dir/config-corpus" "$ROOT/fuzz/seeds/config"
fi
if [ "$target" = export ]; then
  mkdir -p "$dir/export-corpus"
  exec "$dir/esm_export_fuzz" -max_total_time="$seconds" -jobs="$jobs" -workers="$jobs" -max_len=262144 -timeout=60 \
    -rss_limit_mb=4096 -print_final_stats=1 "$dir/export-corpus" "$dir/seeds"
fi
if [ "$target" = api ]; then
  mkdir -p "$dir/api-corpus"
  exec "$dir/esm_api_fuzz" -max_total_time="$seconds" -jobs="$jobs" -workers="$jobs" -max_len=4096 -timeout=60 \
    -rss_limit_mb=4096 -print_final_stats=1 "$dir/api-corpus"
fi
"$dir/esm_fuzz" -max_total_time="$seconds" -jobs="$jobs" -workers="$jobs" -max_len=262144 -timeout=60 \
  -rss_limit_mb=4096 -print_final_stats=1 "$dir/corpus" "$dir/seeds"
