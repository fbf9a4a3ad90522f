/*
 * Builds a working copy of a table beside it, from the table's own CREATE text in sqlite_master,
 * then fills it in slices of row numbers, each slice in its own transaction. The copy's table and
 * index statements are the originals with only the names replaced, so its columns, constraints and
 * index definitions match the table's. criarTabelaTrabalho drops any older copy first.
 * trocarPelaTabelaTrabalho then drops the table and renames the copy into its place, inside the
 * caller's transaction. descartarTabelasTrabalho drops copies that are left over.
 */
#include "sync/TabelasTrabalho.h"

#include "db/UBD.h"

#include <QRegularExpression>

namespace kivaro {

namespace {

// The index names alternate between two forms, since the table's own indexes
// still exist while those of its copy are created.
QString nomeIndiceTrabalho(const QString& sIndice) {
    // Example: "IX_PRECO" becomes "IX_PRECO_TRAB". On the next copy of the same table, whose
    // indexes now carry that suffix, the names go back to "IX_PRECO".
    static const QString sufixo = QStringLiteral("_TRAB");
    return sIndice.endsWith(sufixo) ? sIndice.chopped(sufixo.size()) : sIndice + sufixo;
}

QString nomeNaDefinicao(const QString& nome) {
    // Matches the name as SQL text may write it: bare, or with a double quote, bracket or backtick
    // on either side, each side optional. The name itself is escaped, so its characters are
    // matched literally.
    return QStringLiteral("[\"\\[`]?") + QRegularExpression::escape(nome) + QStringLiteral("[\"\\]`]?");
}

} // namespace

QString nomeTabelaTrabalho(const QString& sTabela) { return sTabela + QStringLiteral("_NOVO"); }

void criarTabelaTrabalho(const QString& sTabela, int iLinhasPorTransacao) {
    const QString copia = nomeTabelaTrabalho(sTabela);
    descartarTabelasTrabalho({sTabela});
    {
        Transacao t;
        // The table's CREATE statement as SQLite keeps it. For a table that does not exist this
        // comes back empty, and the match below fails.
        const QString definicao =
            valorUnico(QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = ?"), {sTabela})
                .toString();
        // Everything up to the table name is matched, and the copy is created as "CREATE TABLE "
        // plus the copy's name plus the rest of the original. For example, "CREATE TABLE PRECO (A,
        // B)" gives "CREATE TABLE PRECO_NOVO (A, B)".
        const QRegularExpression criar(QStringLiteral("^\\s*CREATE\\s+TABLE\\s+") + nomeNaDefinicao(sTabela),
                                       QRegularExpression::CaseInsensitiveOption);
        const QRegularExpressionMatch m = criar.match(definicao);
        if (!m.hasMatch()) throw ErroBanco(QStringLiteral("Tabela sem definição: ") + sTabela);
        executarSQL(QStringLiteral("CREATE TABLE ") + copia + definicao.mid(m.capturedEnd()));
        // "sql IS NOT NULL" leaves out the indexes SQLite makes on its own for PRIMARY KEY and
        // UNIQUE constraints. The copy gets those from its own table definition.
        QSqlQuery q = executarSQL(
            QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type = 'index' AND tbl_name = ? AND sql IS NOT NULL"),
            {sTabela});
        QStringList indices;
        while (q.next()) {
            const QString nome = q.value(0).toString();
            // The first capture keeps "CREATE", any "UNIQUE", "INDEX" and any "IF NOT EXISTS"; the
            // second keeps " ON ". Everything after the table name, such as the columns or a WHERE
            // clause, is appended unchanged, so only the two names are replaced.
            const QRegularExpression indice(QStringLiteral("^(\\s*CREATE\\s+(?:UNIQUE\\s+)?INDEX\\s+(?:IF\\s+NOT\\s+EXISTS\\s+)?)") +
                                                nomeNaDefinicao(nome) + QStringLiteral("(\\s+ON\\s+)") +
                                                nomeNaDefinicao(sTabela),
                                            QRegularExpression::CaseInsensitiveOption);
            const QString sql = q.value(1).toString();
            const QRegularExpressionMatch mi = indice.match(sql);
            if (!mi.hasMatch()) throw ErroBanco(QStringLiteral("Índice sem definição legível: ") + nome);
            indices << mi.captured(1) + nomeIndiceTrabalho(nome) + mi.captured(2) + copia + sql.mid(mi.capturedEnd());
        }
        // The statements are gathered first and run only after the query over sqlite_master has
        // been released. That way the schema is not changed while that query is still open.
        q = QSqlQuery();
        for (const QString& sql : indices) executarSQL(sql);
        t.commit();
    }
    // The rows, a slice of row numbers per transaction (only the import writes
    // these tables, and one import runs at a time).
    qint64 primeiro = 0, ultimo = -1;
    {
        // On an empty table MIN is NULL, so primeiro stays 0 and ultimo stays -1, and the loop
        // below copies nothing.
        Consulta limites(QStringLiteral("SELECT MIN(rowid), MAX(rowid) FROM ") + sTabela);
        if (limites.temLinha() && !limites.nulo(0)) {
            primeiro = limites.inteiro(0);
            ultimo = limites.inteiro(1);
        }
    }
    const QString copiar =
        QStringLiteral("INSERT INTO ") + copia + QStringLiteral(" SELECT * FROM ") + sTabela + QStringLiteral(" WHERE rowid BETWEEN ? AND ?");
    // Example: rowids 1 to 25000 with 10000 rows per transaction give the slices 1–10000,
    // 10001–20000 and 20001–30000. Gaps in the rowids only make some slices smaller.
    for (qint64 a = primeiro; a <= ultimo; a += iLinhasPorTransacao) {
        Transacao t;
        // SELECT * fills the copy's columns in declaration order, which matches because the copy
        // was built from the same definition.
        executarPreparado(copiar, {a, a + iLinhasPorTransacao - 1});
        t.commit();
    }
}

void trocarPelaTabelaTrabalho(const QString& sTabela) {
    // The table is dropped first so that its name is free for the rename. The copy's indexes keep
    // their alternated names and move with the copy.
    executarSQL(QStringLiteral("DROP TABLE ") + sTabela);
    executarSQL(QStringLiteral("ALTER TABLE ") + nomeTabelaTrabalho(sTabela) + QStringLiteral(" RENAME TO ") + sTabela);
}

void descartarTabelasTrabalho(const QStringList& tabelas) {
    for (const QString& t : tabelas) {
        const QString copia = nomeTabelaTrabalho(t);
        // The check runs before any transaction is opened, so a table with no copy costs no write
        // transaction.
        if (valorUnico(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = ?"), {copia})
                .toInt() == 0)
            continue;
        Transacao tr;
        executarSQL(QStringLiteral("DROP TABLE IF EXISTS ") + copia);
        tr.commit();
    }
}

} // namespace kivaro
