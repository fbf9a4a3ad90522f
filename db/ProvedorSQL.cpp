/*
 * Implements the record sets' provider on the thread's SQLite connection. open and openFor run one
 * statement through Consulta and copy its column names, types and rows into ProviderRows, sharing
 * a text that repeats between consecutive rows. apply writes a list of RowChange trees inside a
 * Transacao with an outer savepoint and one savepoint per top-level change. The anonymous
 * Aplicador turns each change into INSERT, UPDATE or DELETE text and collects refusals as
 * ApplyError entries. condicao builds the WHERE clauses for keys and cascades.
 */
#include "db/ProvedorSQL.h"

#include "db/UBD.h"

#include <algorithm>
#include <cstring>
#include <optional>

namespace kivaro {

namespace {

// Builds an AND-joined condition and appends each bound value to valores in placeholder order; an
// invalid or null value becomes IS NULL and binds nothing. Example: {A=1, B=null} gives "A = ? AND
// B IS NULL" and appends only 1.
QString condicao(const std::vector<ColumnValue>& cols, QVariantList& valores) {
    QStringList partes;
    for (const auto& c : cols) {
        if (!c.value.isValid() || c.value.isNull()) {
            partes << c.column + QStringLiteral(" IS NULL");
        } else {
            partes << c.column + QStringLiteral(" = ?");
            valores << c.value;
        }
    }
    return partes.join(QStringLiteral(" AND "));
}

// Walks one change tree depth-first and gathers the refusals; a refused row stops its whole tree,
// and undoing what was already written is left to the caller's savepoint.
class Aplicador {
public:
    std::vector<ApplyError> erros;

    // Writes one row and its details; false (with the error noted) when refused.
    bool aplicar(const RowChange& c) {
        // A delete writes its details first, then the cascade deletes, then its own row, and
        // returns without visiting the details again, so children always go before their parent.
        if (c.changed && c.kind == UpdateKind::Delete) {
            for (const auto& d : c.details)
                if (!aplicar(d)) return false;
            for (const auto& cascata : c.cascades) {
                QVariantList v;
                const QString onde = condicao(cascata.where, v);
                if (!executar(c, QStringLiteral("DELETE FROM ") + cascata.table + QStringLiteral(" WHERE ") + onde, v, false))
                    return false;
            }
            if (c.keys.empty()) return recusar(c, semChave(c));
            QVariantList v;
            const QString onde = condicao(c.keys, v);
            return executar(c, QStringLiteral("DELETE FROM ") + c.table + QStringLiteral(" WHERE ") + onde, v, false);
        }
        // An unchanged row writes nothing itself, but its details are still applied below.
        if (c.changed) {
            if (c.table.isEmpty()) return recusar(c, QStringLiteral("Tabela de gravação não definida."));
            // Every listed column is written; with none, the table's defaults fill the row.
            if (c.kind == UpdateKind::Insert) {
                QStringList colunas, marcas;
                QVariantList v;
                for (const auto& col : c.values) {
                    colunas << col.column;
                    marcas << QStringLiteral("?");
                    v << col.value;
                }
                const QString sql = colunas.isEmpty()
                                        ? QStringLiteral("INSERT INTO ") + c.table + QStringLiteral(" DEFAULT VALUES")
                                        : QStringLiteral("INSERT INTO ") + c.table + QStringLiteral(" (") +
                                              colunas.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (") +
                                              marcas.join(QStringLiteral(", ")) + QStringLiteral(")");
                if (!executar(c, sql, v, false)) return false;
            } else {
                // The SET values are bound first and the key values that condicao appends come
                // after them, matching the placeholders' order.
                if (c.keys.empty()) return recusar(c, semChave(c));
                QStringList sets;
                QVariantList v;
                for (const auto& col : c.values) {
                    sets << col.column + QStringLiteral(" = ?");
                    v << col.value;
                }
                const QString onde = condicao(c.keys, v);
                if (!executar(c, QStringLiteral("UPDATE ") + c.table + QStringLiteral(" SET ") + sets.join(QStringLiteral(", ")) +
                                     QStringLiteral(" WHERE ") + onde,
                              v, true))
                    return false;
            }
        }
        for (const auto& d : c.details)
            if (!aplicar(d)) return false;
        return true;
    }

private:
    static QString semChave(const RowChange& c) {
        return QStringLiteral("Nenhum campo chave definido para a tabela %1.").arg(c.table);
    }

    bool recusar(const RowChange& c, const QString& msg) {
        erros.push_back({c.tag, c.kind, msg});
        return false;
    }

    // An update that finds no row is refused: its values would be lost.
    bool executar(const RowChange& c, const QString& sql, const QVariantList& v, bool exigeLinha) {
        // An Erro thrown while preparing, binding or stepping becomes a refusal carrying its
        // message instead of leaving the loop.
        try {
            // Kept prepared: a save writes many rows of few shapes.
            Consulta q(sql, v);
            // alteradas counts the rows of the connection's last completed write, which is this
            // statement's since it has just run; a delete that finds nothing is accepted.
            if (exigeLinha && q.alteradas() == 0)
                return recusar(c, QStringLiteral("Registro não encontrado ou alterado por outro usuário."));
            return true;
        } catch (const Erro& e) {
            return recusar(c, e.mensagem());
        }
    }
};

} // namespace

ProviderRows ProvedorSQL::open(const QString& sql, const Parametros& params) { return openFor(sql, params, 0); }

ProviderRows ProvedorSQL::openFor(const QString& sql, const Parametros& params, int fields) {
    // Read on the connection's SQLite handle: values come as Qt's driver gives
    // them, without its row cache and copies.
    QVariantList posicionais;
    // When any unnamed parameter is present only the positional ones are bound and the named ones
    // are ignored; otherwise each statement parameter is matched by name.
    std::vector<std::pair<QString, QVariant>> nomeados;
    for (const auto& [n, x] : params) {
        if (n.isEmpty()) posicionais << x;
        else nomeados.emplace_back(n, x);
    }
    std::optional<Consulta> q;
    if (!posicionais.isEmpty()) q.emplace(sql, posicionais);
    else q.emplace(Consulta::PorNome{}, sql, nomeados);
    ProviderRows out;
    // Consulta has already stepped once here, so a column without a declared type takes the first
    // row's storage type.
    const int n = q->colunas();
    for (int i = 0; i < n; ++i) {
        out.columns << q->nomeColuna(i);
        out.metaTypes.push_back(q->tipoColuna(i));
    }
    // A text equal to the same column's in the row before (a master's columns
    // repeated on each of its detail lines) shares that row's value: decoded
    // and kept once.
    std::vector<QByteArray> textoAnterior(static_cast<size_t>(n));
    std::vector<char> temAnterior(static_cast<size_t>(n), 0);
    for (; q->temLinha(); q->proxima()) {
        QVariantList linha;
        linha.reserve(std::max(n, fields));
        for (int i = 0; i < n; ++i) {
            const QByteArrayView t = q->textoArmazenado(i);
            const size_t c = static_cast<size_t>(i);
            // A non-text value breaks the chain, so a text is compared only with the same column's
            // text in the row directly before.
            if (t.isNull()) {
                temAnterior[c] = 0;
                linha << q->valor(i);
            } else if (temAnterior[c] && t.size() == textoAnterior[c].size() &&
                       std::memcmp(t.data(), textoAnterior[c].constData(), static_cast<size_t>(t.size())) == 0) {
                // Copies the previous row's QVariant, so both rows share one decoded QString.
                linha << out.rows.back().at(i);
            } else {
                // The raw bytes are copied because the view points into SQLite's buffer, which the
                // next step replaces.
                textoAnterior[c].resize(t.size());
                if (!t.isEmpty()) std::memcpy(textoAnterior[c].data(), t.data(), static_cast<size_t>(t.size()));
                temAnterior[c] = 1;
                linha << QVariant(QString::fromUtf8(t));
            }
        }
        out.rows.push_back(std::move(linha));
    }
    return out;
}

// Example with maxErrors 2: the first two refused changes are undone alone and the rest kept; a
// third refusal undoes the whole set and committed comes back false. A negative maxErrors never
// undoes the set. The errors are returned either way.
ApplyResult ProvedorSQL::apply(const std::vector<RowChange>& changes, int maxErrors) {
    ApplyResult res;
    // Begins BEGIN IMMEDIATE unless a transaction is already open; inside one, its commit is left
    // to the outer owner.
    Transacao t;
    executarSQL(QStringLiteral("SAVEPOINT kivaro_aplicar"));
    Aplicador a;
    bool desfeito = false;
    for (const auto& c : changes) {
        executarPreparado(QStringLiteral("SAVEPOINT kivaro_linha"));
        const bool ok = a.aplicar(c);
        if (!ok) executarPreparado(QStringLiteral("ROLLBACK TO kivaro_linha"));
        executarPreparado(QStringLiteral("RELEASE kivaro_linha"));
        if (!ok && maxErrors >= 0 && static_cast<int>(a.erros.size()) > maxErrors) {
            desfeito = true;
            break;
        }
    }
    // After ROLLBACK TO, the transaction still commits, now holding nothing from this call.
    if (desfeito) executarSQL(QStringLiteral("ROLLBACK TO kivaro_aplicar"));
    executarSQL(QStringLiteral("RELEASE kivaro_aplicar"));
    t.commit();
    res.committed = !desfeito;
    res.errors = std::move(a.erros);
    return res;
}

// Built once, on the first call, and shared by every caller and thread.
std::shared_ptr<ProvedorSQL> ProvedorSQL::padrao() {
    static const auto p = std::make_shared<ProvedorSQL>();
    return p;
}

} // namespace kivaro
