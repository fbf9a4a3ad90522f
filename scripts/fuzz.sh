#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (AddressSanitizer + UBSan, coverage)
# in build/fuzz and runs each on its seed corpus (fuzz/corpus/<target>) for a
# bounded time: scripts/fuzz.sh [seconds per target, default 3600] [targets...]
# Findings are written to build/fuzz/findings/<target>/; the corpus grows in
# build/fuzz/corpus/<target>/ (seeds stay untouched in the repository).
set -euo pipefail
cd "$(dirname "$0")/.."
SEGUNDOS="${1:-3600}"
shift || true
ALVOS=("$@")
[ ${#ALVOS[@]} -eq 0 ] && ALVOS=(leitor_xml json http_texto zip valores)
BUILD=build/fuzz
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DKIVARO_FUZZ=ON -DKIVARO_SANITIZE=ON -DKIVARO_WERROR=OFF -DKIVARO_TESTS=OFF -DKIVARO_BENCH=OFF >/dev/null
cmake --build "$BUILD" --parallel "$(nproc)" --target "${ALVOS[@]/#/fuzz_}"
export ASAN_OPTIONS=detect_leaks=1 QT_QPA_PLATFORM=offscreen
for a in "${ALVOS[@]}"; do
  mkdir -p "$BUILD/corpus/$a" "$BUILD/findings/$a"
  echo "== fuzz_$a: ${SEGUNDOS}s"
  "$BUILD/bin/fuzz_$a" -max_total_time="$SEGUNDOS" -timeout=10 -rss_limit_mb=2048 -max_len=1048576 \
    -artifact_prefix="$BUILD/findings/$a/" -print_final_stats=1 "$BUILD/corpus/$a" "fuzz/corpus/$a" 2>&1 |
    grep -E '^(stat::|#[0-9]+ +DONE|==|SUMMARY|Done)' || true
done
