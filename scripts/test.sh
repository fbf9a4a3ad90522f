#!/usr/bin/env bash
# Installs what is missing, builds everything with warnings as errors and
# AddressSanitizer + UndefinedBehaviorSanitizer, runs every test with CTest
# (the crash-consistency test kills a receive run and a send run 10 times
# each), then runs each fuzz target for a short bounded time (scripts/fuzz.sh,
# FUZZ_SEGUNDOS per target, 20 by default) and the ThreadSanitizer build of the
# threaded tests (scripts/tsan.sh). Fails when any of the three fails; prints
# the time each took.
#   scripts/test.sh [ctest options]
# A long crash round, both runs, that many kills each (same build):
#   scripts/test.sh --kills 1000 [--seed N]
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
inicio=$SECONDS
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
suite=$((SECONDS - inicio))

inicio=$SECONDS
scripts/fuzz.sh "${FUZZ_SEGUNDOS:-20}"
fuzz=$((SECONDS - inicio))

inicio=$SECONDS
scripts/tsan.sh
tsan=$((SECONDS - inicio))
echo "Tempos: suíte ${suite}s, fuzzing ${fuzz}s, ThreadSanitizer ${tsan}s"
