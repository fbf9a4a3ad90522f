#include "app/UDMMensagem.h"

#include "db/Consultas.h"

namespace kivaro {

int TemMensagensNaoLida() { return SelectFrom(QStringLiteral("SELECT COUNT(*) TEM FROM MSG WHERE LIDA <> 'S' ")).toInt(); }

} // namespace kivaro
