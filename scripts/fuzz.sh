#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (AddressSanitizer + UBSan, coverage)
# in build/fuzz and runs each on its seed corpus (fuzz/corpus/<target>) for a
# bounded time: scripts/fuzz.sh [seconds per target, default 3600] [targets...]
# Findings are written to build/fuzz/findings/<target>/; the corpus grows in
# build/fuzz/corpus/<target>/ (seeds stay untouched in the repository). Exits
# non-zero when any target found a crash, hang, leak or sanitizer report; a
# finding becomes a regression input by copying it into fuzz/corpus/<target>/
# (the ordinary test build replays that folder, see tests/fuzz).
set -euo pipefail
cd "$(dirname "$0")/.."
SEGUNDOS="${1:-3600}"
shift || true
ALVOS=("$@")
[ ${#ALVOS[@]} -eq 0 ] && ALVOS=(leitor_xml json http_texto zip valores)
BUILD=build/fuzz
LANCADOR=()
command -v ccache >/dev/null && LANCADOR=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DKIVARO_FUZZ=ON -DKIVARO_SANITIZE=ON -DKIVARO_WERROR=OFF -DKIVARO_TESTS=OFF -DKIVARO_BENCH=OFF "${LANCADOR[@]}" >/dev/null
cmake --build "$BUILD" --parallel "$(nproc)" --target "${ALVOS[@]/#/fuzz_}"
export ASAN_OPTIONS=detect_leaks=1 QT_QPA_PLATFORM=offscreen
falhas=()
for a in "${ALVOS[@]}"; do
  mkdir -p "$BUILD/corpus/$a" "$BUILD/findings/$a"
  echo "== fuzz_$a: ${SEGUNDOS}s"
  set +e
  "$BUILD/bin/fuzz_$a" -max_total_time="$SEGUNDOS" -timeout=10 -rss_limit_mb=2048 -max_len=1048576 \
    -artifact_prefix="$BUILD/findings/$a/" -print_final_stats=1 "$BUILD/corpus/$a" "fuzz/corpus/$a" \
    >"$BUILD/findings/$a.log" 2>&1
  rc=$?
  set -e
  grep -E '^(stat::number_of_executed_units|stat::peak_rss_mb|#[0-9]+ +DONE|==[0-9]+==ERROR|SUMMARY|artifact_prefix|Test unit written)' \
    "$BUILD/findings/$a.log" || true
  if [ $rc -ne 0 ]; then
    falhas+=("$a")
    echo "!! fuzz_$a terminou com código $rc (registro completo: $BUILD/findings/$a.log)"
  fi
done
if [ ${#falhas[@]} -gt 0 ]; then
  echo "Alvos com achados: ${falhas[*]}"
  exit 1
fi
