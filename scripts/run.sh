#!/usr/bin/env bash
# Installs what is missing, builds the program, writes the installation's
# database beside the executable (first time only) and starts the program.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
BUILD=build/release
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKIVARO_TESTS=OFF -DKIVARO_BENCH=OFF >/dev/null
cmake --build "$BUILD" --parallel "$(nproc)"
BIN="$BUILD/bin"
"$BIN/kivaro-install-db" "$BIN"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "Sem tela gráfica: o programa roda num Xvfb (DISPLAY=:99)."
  pgrep -f "Xvfb :99" >/dev/null || { Xvfb :99 -screen 0 1366x768x24 >/dev/null 2>&1 & sleep 1; }
  export DISPLAY=:99
fi
exec "$BIN/QuorvelKivaro" "$@"
