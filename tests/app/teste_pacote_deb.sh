#!/usr/bin/env bash
# The Debian package built from this build tree: its file list, then the
# package unpacked with dpkg -x into a fresh folder tree and its program
# started from there under Xvfb (a new home, nothing installed) until the
# settings screen shows; a second start keeps the user's database.
#   teste_pacote_deb.sh BUILD_FOLDER
# Exit 77 (skipped) when cpack, dpkg-deb, Xvfb, xwininfo or python3 is missing.
set -euo pipefail
BUILD="$(cd "$1" && pwd)"
for p in cpack dpkg-deb Xvfb xwininfo python3; do
  command -v "$p" >/dev/null || { echo "SKIP: $p não encontrado"; exit 77; }
done
TMP="$(mktemp -d "${TMPDIR:-/tmp}/kivaro-deb.XXXXXX")"
XVFB=""
PROGRAMA=""
encerrar() {
  [ -n "$PROGRAMA" ] && kill "$PROGRAMA" 2>/dev/null && wait "$PROGRAMA" 2>/dev/null || true
  [ -n "$XVFB" ] && kill "$XVFB" 2>/dev/null && wait "$XVFB" 2>/dev/null || true
  rm -rf "$TMP"
}
trap encerrar EXIT
falhar() { echo "FALHA: $*"; exit 1; }

echo "== cpack -G DEB"
(cd "$BUILD" && cpack -G DEB -B "$TMP/pacote" -D CPACK_DEBIAN_COMPRESSION_TYPE=none >"$TMP/cpack.log" 2>&1) ||
  { cat "$TMP/cpack.log"; falhar "cpack"; }
DEB="$(ls "$TMP"/pacote/*.deb)"

echo "== lista de arquivos"
dpkg-deb -c "$DEB" | awk '{print $NF}' >"$TMP/lista"
for f in ./usr/bin/quorvel-kivaro ./usr/lib/quorvel-kivaro/QuorvelKivaro \
         ./usr/share/quorvel-kivaro/sql/base.sql ./usr/share/quorvel-kivaro/data/NAVELIS \
         ./usr/share/quorvel-kivaro/IMAGEM/SEMFOTO.JPG ./usr/share/applications/quorvel-kivaro.desktop \
         ./usr/share/icons/hicolor/scalable/apps/quorvel-kivaro.svg; do
  grep -qxF "$f" "$TMP/lista" || falhar "falta $f no pacote"
done
DEPENDE="$(dpkg-deb -f "$DEB" Depends)"
for d in libqt6sql6-sqlite qt6-qpa-plugins libqt6widgets6; do
  case "$DEPENDE" in *"$d"*) ;; *) falhar "Depends sem $d: $DEPENDE" ;; esac
done
dpkg-deb --fsys-tarfile "$DEB" | tar -xO ./usr/share/applications/quorvel-kivaro.desktop >"$TMP/desktop"
grep -qx 'Exec=quorvel-kivaro' "$TMP/desktop" && grep -qx 'Icon=quorvel-kivaro' "$TMP/desktop" ||
  falhar "entrada de menu sem Exec/Icon do programa"

echo "== dpkg -x e início sob Xvfb"
dpkg -x "$DEB" "$TMP/raiz"
exec 3>"$TMP/tela"
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp >"$TMP/xvfb.log" 2>&1 &
XVFB=$!
exec 3>&-
for _ in $(seq 100); do [ -s "$TMP/tela" ] && break; sleep 0.1; done
[ -s "$TMP/tela" ] || falhar "Xvfb não iniciou"
export DISPLAY=":$(head -n1 "$TMP/tela")"
# The server named its display; the program starts once it answers there (on
# a loaded machine the first connections may still be refused).
for _ in $(seq 100); do xwininfo -root >/dev/null 2>&1 && break; sleep 0.1; done
xwininfo -root >/dev/null 2>&1 || { cat "$TMP/xvfb.log"; falhar "Xvfb não responde em $DISPLAY"; }

# Starts the unpacked program with a fresh home and waits for the settings
# screen's window (caption "Configurações").
iniciarAteConfiguracoes() {
  local tentativa
  for tentativa in 1 2; do
    iniciarUmaVez && return 0
    # Only a refused connection to the display is tried again, once.
    grep -q 'could not connect to display' "$TMP/programa.log" && [ "$tentativa" = 1 ] || break
    echo "(o programa não conectou ao display; nova tentativa)"
  done
  cat "$TMP/programa.log"; falhar "o programa terminou antes da tela de configurações"
}
# One start: 0 when the settings screen showed, 1 when the program ended first.
iniciarUmaVez() {
  env -i PATH=/usr/bin:/bin HOME="$TMP/casa" DISPLAY="$DISPLAY" QT_QPA_PLATFORM=xcb \
    ASAN_OPTIONS=detect_leaks=0 LANG=C.UTF-8 "$TMP/raiz/usr/bin/quorvel-kivaro" >"$TMP/programa.log" 2>&1 &
  PROGRAMA=$!
  for _ in $(seq 600); do
    if xwininfo -root -tree 2>/dev/null | grep -q '"Configurações"'; then
      kill "$PROGRAMA"; wait "$PROGRAMA" 2>/dev/null || true; PROGRAMA=""
      return 0
    fi
    kill -0 "$PROGRAMA" 2>/dev/null || { wait "$PROGRAMA" 2>/dev/null || true; PROGRAMA=""; return 1; }
    sleep 0.1
  done
  cat "$TMP/programa.log"; falhar "a tela de configurações não apareceu"
}
mkdir -p "$TMP/casa"
iniciarAteConfiguracoes
PASTA="$TMP/casa/.local/share/QuorvelKivaro"
for f in QuorvelKivaro data/NAVELIS IMAGEM/SEMFOTO.JPG XML/DOWN XML/UP; do
  [ -e "$PASTA/$f" ] || falhar "falta $f na pasta do programa do usuário"
done
echo "ok    primeiro início: tela de configurações, pasta do programa em ~/.local/share/QuorvelKivaro"

# The user's database survives a later start (as after an upgrade).
python3 -c 'import sqlite3,sys; c=sqlite3.connect(sys.argv[1]); c.execute("CREATE TABLE MARCA_TESTE (X)"); c.commit()' \
  "$PASTA/data/NAVELIS"
iniciarAteConfiguracoes
python3 -c 'import sqlite3,sys; c=sqlite3.connect(sys.argv[1]); c.execute("SELECT * FROM MARCA_TESTE")' \
  "$PASTA/data/NAVELIS" || falhar "o banco do usuário foi substituído"
echo "ok    segundo início: o banco do usuário foi mantido"
echo "PASSOU"
