#include "db/Geradores.h"

#include "db/UBD.h"

#include <QRegularExpression>

namespace kivaro {

int AutoIncrement(const QString& sCampo) {
    // Read-and-write in one statement, so that two threads never get the same
    // number; the row is created when it is missing.
    Consulta q(QStringLiteral("INSERT INTO CAD0000 (CODIGO, VALOR) VALUES (?, 1) "
                              "ON CONFLICT (CODIGO) DO UPDATE SET VALOR = "
                              "CASE WHEN COALESCE(VALOR, 0) > 0 THEN VALOR + 1 ELSE 1 END "
                              "RETURNING VALOR"),
               {sCampo});
    if (!q.temLinha()) throw ErroBanco(QStringLiteral("Gerador sem valor: ") + sCampo);
    return q.valor(0).toInt();
}

namespace {
// Table and column names come from our own code, never from data; refuse
// anything that is not a plain identifier.
QString identificador(const QString& s) {
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    const QString t = s.trimmed();
    if (!re.match(t).hasMatch()) throw ErroBanco(QStringLiteral("Nome inválido: ") + s);
    return t;
}
} // namespace

int AutoInc(const QString& sCampo, const QString& sTabela) {
    QSqlQuery q = executarSQL(QStringLiteral(" SELECT COALESCE(MAX( ") + identificador(sCampo) +
                              QStringLiteral("), 0 ) AS MAXIMO") + QStringLiteral(" FROM ") + identificador(sTabela));
    const qlonglong maximo = q.next() ? q.value(0).toLongLong() : 0;
    return maximo > 0 ? static_cast<int>(maximo + 1) : 1;
}

void AtualizaGenerator() {
    const QString codigo = QStringLiteral("AI_FAT0001_CODIGO");
    QSqlQuery q = executarSQL(QStringLiteral(" SELECT * FROM CAD0000 "));
    while (q.next()) {
        if (q.value(QStringLiteral("CODIGO")).toString() != codigo) continue;
        // Table and column from the code: the text after "AI_" up to the next
        // "_" is the table, the rest the column.
        const QString resto = codigo.mid(3);
        const int p = resto.indexOf(QLatin1Char('_'));
        const QString tabela = resto.left(p);
        const QString coluna = resto.mid(p + 1);
        const qlonglong campo =
            valorUnico(QStringLiteral(" SELECT COALESCE( MAX(") + coluna + QStringLiteral("),0) AS CAMPO") +
                       QStringLiteral(" FROM ") + tabela)
                .toLongLong();
        if (q.value(QStringLiteral("VALOR")).toLongLong() < campo)
            executarSQL(QStringLiteral(" UPDATE CAD0000 SET VALOR = ? WHERE CODIGO = ?"), {campo, codigo});
    }
}

} // namespace kivaro
