#include "platform/os/win/ConexaoWin.h"

#include <windows.h>
#include <wininet.h>

static_assert((INTERNET_CONNECTION_MODEM | INTERNET_CONNECTION_LAN | INTERNET_CONNECTION_PROXY) == 0x07,
              "connection flags");

namespace kivaro::win {

unsigned long estadoConexaoSistema() {
    // The flags decide, whatever the function's own result: a network
    // connection reported with a false result still counts.
    DWORD estado = 0;
    InternetGetConnectedState(&estado, 0);
    return estado;
}

} // namespace kivaro::win
