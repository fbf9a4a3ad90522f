# Deployment values: the company's web service, the version server, the installer,
# the help page and the settings-screen passwords. The defaults point at the local
# demo company server (tools/company-server) so that a fresh build works end to end.
set(KIVARO_WS_URL        "http://127.0.0.1:8765/" CACHE STRING "Root URL of the company's web service host (ends with /)")
set(KIVARO_WS_USUARIO    "kivar"                  CACHE STRING "Web service user (HTTP Basic)")
set(KIVARO_WS_SENHA      "N0AA4AA25NZ2ZMWECM45CQN5ZE9E9KGY" CACHE STRING "Web service password (HTTP Basic)")
set(KIVARO_WS_TOKEN      "Q0cgXokOHAVtNsbb3R5onrNmTOSYQkNi" CACHE STRING "Web service access token")
set(KIVARO_FTP_HOST      "127.0.0.1"              CACHE STRING "Version server host")
set(KIVARO_FTP_PORTA     "2121"                   CACHE STRING "Version server port (empty: the FTP standard, 21)")
set(KIVARO_FTP_USUARIO   "versoes"                CACHE STRING "Version server user")
set(KIVARO_FTP_SENHA     "versoes"                CACHE STRING "Version server password")
set(KIVARO_FTP_PASTA     "kivaro"                 CACHE STRING "Version server folder listing the published builds")
if(WIN32)
  set(KIVARO_NOME_INSTALADOR_PADRAO "InstalarKivaro.exe")
else()
  set(KIVARO_NOME_INSTALADOR_PADRAO "quorvel-kivaro-instalar.sh")
endif()
set(KIVARO_NOME_INSTALADOR "${KIVARO_NOME_INSTALADOR_PADRAO}" CACHE STRING "File name the new installer is saved under in the program folder")
set(KIVARO_URL_INSTALADOR "http://127.0.0.1:8765/instalador/${KIVARO_NOME_INSTALADOR}" CACHE STRING "Installer download address")
set(KIVARO_URL_AJUDA     "http://127.0.0.1:8765/ajuda/" CACHE STRING "Help page of the maker")
set(KIVARO_SENHA_CONFIG  "KV2026"                 CACHE STRING "Settings screen password (6 upper-case letters/digits)")
set(KIVARO_SENHA_AMBIENTE "kivarohomolog"         CACHE STRING "Environment password (13 lower-case letters/digits)")

configure_file(${PROJECT_SOURCE_DIR}/cmake/ValoresImplantacao.h.in
               ${PROJECT_BINARY_DIR}/generated/ValoresImplantacao_gerado.h @ONLY)
