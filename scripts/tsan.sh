#!/usr/bin/env bash
# ThreadSanitizer build of the tests that run threads (notice fetch during a
# receive, two connections writing, the HTTP client's cancellation, the
# synchronisation window's runs), in build/tsan, run through CTest.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=build/tsan
TESTES=(test_db test_sync_download test_http_hostil test_sincronizar_e2e)
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKIVARO_TSAN=ON -DKIVARO_SANITIZE=OFF \
  -DKIVARO_WERROR=ON -DKIVARO_TESTS=ON -DKIVARO_BENCH=OFF >/dev/null
cmake --build "$BUILD" --parallel "$(nproc)" --target "${TESTES[@]}"
export QT_QPA_PLATFORM=offscreen TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1"
ctest --test-dir "$BUILD" --output-on-failure -R "^($(IFS='|'; echo "${TESTES[*]}"))\$"
