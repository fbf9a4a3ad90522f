#pragma once

#include <QSet>
#include <QString>

namespace kivaro {

// Asks the operating system whether the computer is connected (modem, network
// or proxy). Windows: the internet library's connected-state query. Linux: the
// desktop's network state where a backend reports one, otherwise whether an
// interface other than loopback is up and holds a default route.
class VerificadorConexao {
public:
    virtual ~VerificadorConexao() = default;
    // Callable from any thread.
    virtual bool conectado() = 0;
};

// The process's checker (the system one unless a test replaced it). The first
// call must come from the user-interface thread, where the desktop's network
// state is followed.
VerificadorConexao& verificadorConexao();
// Test-only: replaces the checker (null puts the system one back).
void definirVerificadorConexao(VerificadorConexao* v);

// True when the routing table (the text of /proc/net/route or
// /proc/net/ipv6_route) holds a default route through one of the interfaces
// named in `ativas` (up and running, loopback excluded).
bool temRotaPadrao(const QString& tabelaIPv4, const QString& tabelaIPv6, const QSet<QString>& ativas);

} // namespace kivaro
