#pragma once

// The connected-state query of the Windows internet library, in plain C++.

namespace kivaro::win {

// State flags that count as a connection: modem (1), network (2), proxy (4).
constexpr bool estadoIndicaConexao(unsigned long estado) { return (estado & 0x07ul) != 0; }

// InternetGetConnectedState: the flags it reports (0 when it reports none).
unsigned long estadoConexaoSistema();

// Connected when the state reports a modem, a network or a proxy connection.
inline bool conectadoInternet() { return estadoIndicaConexao(estadoConexaoSistema()); }

} // namespace kivaro::win
