#!/usr/bin/env bash
# Sets up a fresh Debian machine and runs every test: the release build, the sanitizer
# (ASan+UBSan) build, and a short run of each fuzz target when clang is present.
set -euo pipefail
cd "$(dirname "$0")"

scripts/install-deps.sh

echo "== release build"
cmake --preset release >/dev/null
cmake --build --preset release
echo "== release tests"
ctest --preset release
echo "== package (.deb) check"
scripts/check-package.sh build/release

echo "== sanitizer build (ASan+UBSan)"
cmake --preset asan >/dev/null
cmake --build --preset asan
echo "== sanitizer tests"
ctest --preset asan
echo "== mutated real files under the sanitizer build (${VESK_MUTANTS:-40} per format)"
python3 scripts/mutate_corpus.py --vesk build/asan/vesk --per-format "${VESK_MUTANTS:-40}" --work build/asan/mutants

if command -v clang++ >/dev/null && [ -d tests/fuzz ] && ls tests/fuzz/fuzz_*.cpp >/dev/null 2>&1; then
  echo "== fuzz targets (${VESK_FUZZ_SECONDS:-30} s each)"
  cmake --preset fuzz >/dev/null
  cmake --build --preset fuzz
  for f in build/fuzz/tests/fuzz/fuzz_*; do
    [ -x "$f" ] || continue
    name=$(basename "$f")
    seeds="tests/fuzz/corpus/${name#fuzz_}"
    work="build/fuzz/corpus-work/${name#fuzz_}"
    mkdir -p "$work"
    echo "-- $name"
    "$f" -max_total_time="${VESK_FUZZ_SECONDS:-30}" -rss_limit_mb=2048 -print_final_stats=0 \
         -artifact_prefix="build/fuzz/" "$work" "$seeds" 2>&1 | tail -n 3
  done
fi
echo "== all tests passed"
