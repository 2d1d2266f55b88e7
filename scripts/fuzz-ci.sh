#!/usr/bin/env bash
# Builds every libFuzzer target with clang and runs each briefly over its seed corpus.
# FUZZ_SECONDS sets how long each target runs (default 20).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${FUZZ_SECONDS:-20}

if ! ls fuzz/*.cmake >/dev/null 2>&1; then
  echo "no fuzz targets"
  exit 0
fi

CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQUILLERY_FUZZ=ON -DQUILLERY_TESTS=OFF -DQUILLERY_BENCH=OFF >/dev/null
cmake --build build-fuzz --target fuzz_all -j "$(nproc)"

for binary in build-fuzz/fuzz/fuzz_*; do
  [ -f "$binary" ] && [ -x "$binary" ] || continue  # CMake's autogen folders share the prefix
  name=${binary##*/fuzz_}
  corpus=fuzz/corpus/$name
  work=$(mktemp -d)
  [ -d "$corpus" ] && cp -r "$corpus"/. "$work"/
  echo "== fuzz $name (${seconds}s)"
  "$binary" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 -print_final_stats=1 "$work" 2>&1 | tail -n 3
  rm -rf "$work"
done
