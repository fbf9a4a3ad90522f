#include "db/Consultas.h"

#include "db/UBD.h"

namespace kivaro {

QVariant SelectFrom(const QString& sSql) { return valorUnico(sSql); }

QString QuotedStr(const QString& s) {
    QString r = s;
    r.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + r + QLatin1Char('\'');
}

QString ObterConfiguracao(const QString& sConfig) {
    // The name is bound, never spliced into the statement; the statement stays
    // prepared, as settings are read at every price and total.
    Consulta q(QStringLiteral(" SELECT TIPOVALOR, VALOR  FROM SIS0054  WHERE 1=1    AND CONFIG = ?"), {sConfig});
    if (!q.temLinha()) return QString();
    const QString valor = q.texto(1);
    if (valor.isEmpty() && q.texto(0) == QLatin1String("N")) return QStringLiteral("0");
    return valor;
}

} // namespace kivaro
