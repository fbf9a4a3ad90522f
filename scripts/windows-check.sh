#!/usr/bin/env bash
# Cross-compiles the Windows units (platform/os/win) with mingw-w64, warnings as
# errors, and runs their checks under wine with no display: the Simple MAPI
# hand-over against a stand-in MAPI32.DLL, the hot keys, the connected-state
# query and the shell's "open". Exit 77 (skipped) when mingw-w64 or wine is
# missing.
#   scripts/windows-check.sh [BUILD_FOLDER]     (default: build/windows)
set -euo pipefail
RAIZ="$(cd "$(dirname "$0")/.." && pwd)"
SAIDA="$(mkdir -p "${1:-$RAIZ/build/windows}" && cd "${1:-$RAIZ/build/windows}" && pwd)"

CXX=x86_64-w64-mingw32-g++
if ! command -v "$CXX" >/dev/null; then
  echo "SKIP: $CXX não encontrado (pacote g++-mingw-w64-x86-64)"; exit 77
fi
WINE=""
for w in /usr/lib/wine/wine64 wine64 wine; do
  if command -v "$w" >/dev/null; then WINE="$(command -v "$w")"; break; fi
done
if [ -z "$WINE" ]; then
  echo "SKIP: wine não encontrado (pacotes wine, wine64)"; exit 77
fi

FLAGS=(-std=c++20 -O1 -Wall -Wextra -Wpedantic -Werror -I"$RAIZ" -static)
UNIDADES=("$RAIZ"/platform/os/win/*.cpp)
TESTES="$RAIZ/tests/platform/windows"

echo "== compilando as unidades Windows ($CXX)"
for u in "${UNIDADES[@]}"; do
  "$CXX" "${FLAGS[@]}" -c "$u" -o "$SAIDA/$(basename "${u%.cpp}").o"
done
"$CXX" "${FLAGS[@]}" "$TESTES/teste_windows.cpp" "$SAIDA"/*Win.o -o "$SAIDA/teste_windows.exe" \
  -lwininet -lshell32 -luser32
"$CXX" "${FLAGS[@]}" -shared "$TESTES/mapi32_substituto.cpp" -o "$SAIDA/MAPI32.DLL"
"$CXX" "${FLAGS[@]}" "$TESTES/instalador_falso.cpp" -o "$SAIDA/instalador_falso.exe"

# The wine prefix lives in the build folder; no display, no prompts for the
# .NET and HTML engines, the stand-in MAPI32.DLL beside the program wins over
# wine's own.
export WINEPREFIX="$SAIDA/wineprefix" WINEARCH=win64 WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;mapi32=n"
unset DISPLAY WAYLAND_DISPLAY
trap 'WINEPREFIX="$WINEPREFIX" timeout 30 wineserver -k >/dev/null 2>&1 || true' EXIT
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "== criando o prefixo do wine em $WINEPREFIX"
  timeout 300 "$WINE" wineboot -i >/dev/null 2>&1 || true
fi
echo "== executando sob $WINE"
cd "$SAIDA"
timeout 120 "$WINE" teste_windows.exe 2>/dev/null
