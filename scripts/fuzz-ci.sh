#!/usr/bin/env bash
# Builds every libFuzzer target with clang and runs each briefly over its seed corpus.
# FUZZ_SECONDS sets how long each target runs (default 20); FUZZ_TARGETS, a list of target
# names separated by blanks, runs only those. A target that finds anything (a crash, a
# failed check, a sanitizer report, a time-out, too much memory) has its whole report shown
# and its input kept in build-fuzz/findings/; the script then fails once every target ran.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${FUZZ_SECONDS:-20}

if ! ls fuzz/*.cmake >/dev/null 2>&1; then
  echo "no fuzz targets"
  exit 0
fi

# ccache, where installed, shares compiled units between runs on the same machine.
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQUILLERY_FUZZ=ON -DQUILLERY_TESTS=OFF -DQUILLERY_BENCH=OFF "${launcher[@]}" >/dev/null
cmake --build build-fuzz --target fuzz_all -j "$(nproc)"

# Undefined behaviour stops the run (the build does not recover from it either).
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
findings=build-fuzz/findings
mkdir -p "$findings"
failed=()
for binary in build-fuzz/fuzz/fuzz_*; do
  [ -f "$binary" ] && [ -x "$binary" ] || continue  # CMake's autogen folders share the prefix
  name=${binary##*/fuzz_}
  if [ -n "${FUZZ_TARGETS:-}" ] && [[ " $FUZZ_TARGETS " != *" $name "* ]]; then continue; fi
  corpus=fuzz/corpus/$name
  work=$(mktemp -d)
  log=$(mktemp)
  [ -d "$corpus" ] && cp -r "$corpus"/. "$work"/
  # Inputs stay small where each byte costs much: a table is opened, saved and opened again
  # for each input, a data file is read on three threads in windows of a few bytes, and a
  # journal is settled over files made afresh for each input.
  max_len=()
  case $name in
    table) max_len=(-max_len=6144) ;;
    datafile_text) max_len=(-max_len=1024) ;;
    journal) max_len=(-max_len=1024) ;;
  esac
  echo "== fuzz $name (${seconds}s)"
  if "$binary" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 -print_final_stats=1 "${max_len[@]}" \
      -artifact_prefix="$findings/$name-" "$work" >"$log" 2>&1; then
    tail -n 3 "$log"
  else
    echo "!! fuzz $name found a fault; its report:"
    # The report follows the progress lines; the start of the output says how the run began.
    grep -v -E '^#[0-9]+\s+(NEW|REDUCE|pulse|RELOAD)' "$log" | tail -n 150
    failed+=("$name")
  fi
  rm -rf "$work" "$log"
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz targets with findings: ${failed[*]} (inputs in $findings/)"
  exit 1
fi
