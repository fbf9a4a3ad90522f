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

# The demo company server on the deployment's port (8765), in the background,
# with the demo company (the nine download files, zipped, its notices and its
# product pictures) published for the demo device "DEMO" the first time.
LOJA="$BUILD/empresa-demo"
if [ ! -d "$LOJA" ]; then
  EMPRESA="$BUILD/empresa-demo-arquivos"
  rm -rf "$EMPRESA"
  "$BIN/kivaro-data-generator" --preset demo --saida "$EMPRESA" --imagens 12 >/dev/null
  "$BIN/kivaro-company-server" publicar --pasta "$LOJA" --dispositivo DEMO --subpasta UP --zip \
    "$EMPRESA"/SIS0001.XML "$EMPRESA"/SIS0054.XML "$EMPRESA"/CAD0038.XML "$EMPRESA"/CAD0006.XML \
    "$EMPRESA"/CAD0030.XML "$EMPRESA"/CAD0011.XML "$EMPRESA"/CAD0028.XML "$EMPRESA"/CAD0124.XML \
    "$EMPRESA"/CAD0125.XML >/dev/null
  "$BIN/kivaro-company-server" publicar --pasta "$LOJA" --dispositivo DEMO --subpasta UP "$EMPRESA"/MSG*.xml >/dev/null
  "$BIN/kivaro-company-server" publicar-imagem --pasta "$LOJA" --cnpj 12345678000195 "$EMPRESA"/imagens/*.jpg >/dev/null
fi
"$BIN/kivaro-company-server" servir --pasta "$LOJA" --registro >"$BUILD/empresa-demo.log" 2>&1 &
SERVIDOR_EMPRESA=$!
# The demo version server (FTP on the deployment's 127.0.0.1:2121, account
# "versoes"): its folder lists the published builds; this build is 23, so a file
# named 24 there makes the program offer the new version.
VERSOES="$BUILD/versoes-demo"
if [ ! -d "$VERSOES/kivaro" ]; then
  mkdir -p "$VERSOES/kivaro"
  touch "$VERSOES/kivaro/23"
fi
/usr/bin/python3 tools/version-server/servidor_versoes.py --pasta "$VERSOES" --usuario versoes --senha versoes \
  --porta 2121 >"$BUILD/versoes-demo.log" 2>&1 &
SERVIDOR_VERSOES=$!
trap 'kill "$SERVIDOR_EMPRESA" "$SERVIDOR_VERSOES" 2>/dev/null || true' EXIT
echo "Servidor da empresa (demonstração): http://127.0.0.1:8765/ — registro em $BUILD/empresa-demo.log"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "Sem tela gráfica: o programa roda num Xvfb (DISPLAY=:99)."
  pgrep -f "Xvfb :99" >/dev/null || { Xvfb :99 -screen 0 1366x768x24 >/dev/null 2>&1 & sleep 1; }
  export DISPLAY=:99
fi
"$BIN/QuorvelKivaro" "$@"
