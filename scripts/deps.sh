#!/usr/bin/env bash
# Installs, from Debian's packages, whatever the build, the tests and the demo
# need and this machine lacks. Quiet and quick when everything is there.
set -euo pipefail
PACOTES=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite libgl-dev
  libsqlite3-dev libcurl4-openssl-dev libpugixml-dev nlohmann-json3-dev
  libzip-dev zlib1g-dev libxlsxwriter-dev libcpp-httplib-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev
  libxcb1-dev libxcb-keysyms1-dev
  xvfb xauth x11-utils zip unzip
  g++-mingw-w64-x86-64 wine wine64
  python3-pyftpdlib
  fonts-liberation poppler-utils libreoffice-writer-nogui libreoffice-calc-nogui xdg-utils
)
faltando=()
for p in "${PACOTES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || faltando+=("$p")
done
[ ${#faltando[@]} -eq 0 ] && exit 0
echo "Instalando pacotes: ${faltando[*]}"
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
if ! $SUDO apt-get install -y --no-install-recommends "${faltando[@]}"; then
  $SUDO apt-get update
  $SUDO apt-get install -y --no-install-recommends "${faltando[@]}"
fi
