#!/usr/bin/env bash
# Installs what is missing, builds everything with warnings as errors and
# AddressSanitizer + UndefinedBehaviorSanitizer, and runs every test with CTest.
# The crash-consistency test kills a receive run 10 times; for a long round:
#   scripts/test.sh --kills 1000 [--seed N]
# builds the same way and runs only that test with that many kills.
set -euo pipefail
cd "$(dirname "$0")/.."
KILLS=""
SEED=""
while [ $# -gt 0 ]; do
  case "$1" in
    --kills) KILLS="$2"; shift 2 ;;
    --seed) SEED="$2"; shift 2 ;;
    *) break ;;
  esac
done
scripts/deps.sh
BUILD=build/test
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DKIVARO_WERROR=ON -DKIVARO_SANITIZE=ON -DKIVARO_TESTS=ON -DKIVARO_BENCH=ON >/dev/null
cmake --build "$BUILD" --parallel "$(nproc)"
export QT_QPA_PLATFORM=offscreen
if [ -n "$KILLS" ]; then
  export KIVARO_QUEDAS="$KILLS" ASAN_OPTIONS=detect_leaks=0
  [ -n "$SEED" ] && export KIVARO_SEMENTE="$SEED"
  exec "$BUILD/bin/test_quedas"
fi
ctest --test-dir "$BUILD" --output-on-failure --parallel "$(nproc)" "$@"
