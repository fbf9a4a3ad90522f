#pragma once

#include <QString>

namespace kivaro {

// The program's identity texts.
inline const QString NomeSistemaKivaro = QStringLiteral("Quorvel Kivaro");
inline const QString NomeEmpresa = QStringLiteral("Quorvel Sistemas");
inline const QString ArquivoAjuda = QStringLiteral("Tarvo Kivaro.chm");
inline const QString ArquivoLogExcecoes = QStringLiteral("tarvokivaro.log");
inline const QString ArquivoInstalador = QStringLiteral("InstalarKivaro.exe");
// The program's update number.
inline constexpr int VersaoSistema = 23;

} // namespace kivaro
