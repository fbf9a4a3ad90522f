#include "db/ProvedorSQL.h"

#include "db/UBD.h"

#include <QRegularExpression>
#include <QSqlRecord>
#include <QSqlField>

namespace kivaro {

namespace {

// Distinct parameter names of a statement, in order, string literals skipped.
QStringList nomesParametros(const QString& sql) {
    static const QRegularExpression literais(QStringLiteral("'(?:[^']|'')*'"));
    static const QRegularExpression nomes(QStringLiteral("(?<![:A-Za-z0-9_]):([A-Za-z_][A-Za-z0-9_]*)"));
    QString s = sql;
    s.replace(literais, QStringLiteral("''"));
    QStringList out;
    auto it = nomes.globalMatch(s);
    while (it.hasNext()) {
        const QString n = it.next().captured(1);
        bool ja = false;
        for (const QString& x : out) ja = ja || x.compare(n, Qt::CaseInsensitive) == 0;
        if (!ja) out << n;
    }
    return out;
}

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

class Aplicador {
public:
    std::vector<ApplyError> erros;

    // Writes one row and its details; false (with the error noted) when refused.
    bool aplicar(const RowChange& c) {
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
        if (c.changed) {
            if (c.table.isEmpty()) return recusar(c, QStringLiteral("Tabela de gravação não definida."));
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
        try {
            // Kept prepared: a save writes many rows of few shapes.
            Consulta q(sql, v);
            if (exigeLinha && q.alteradas() == 0)
                return recusar(c, QStringLiteral("Registro não encontrado ou alterado por outro usuário."));
            return true;
        } catch (const Erro& e) {
            return recusar(c, e.mensagem());
        }
    }
};

} // namespace

ProviderRows ProvedorSQL::open(const QString& sql, const Parametros& params) {
    QVariantList posicionais;
    for (const auto& [n, x] : params)
        if (n.isEmpty()) posicionais << x;
    QSqlQuery q;
    if (!posicionais.isEmpty()) {
        q = executarSQL(sql, posicionais);
    } else {
        std::vector<std::pair<QString, QVariant>> valores;
        for (const QString& nome : nomesParametros(sql)) {
            QVariant v;
            for (const auto& [n, x] : params)
                if (n.compare(nome, Qt::CaseInsensitive) == 0) v = x;
            valores.emplace_back(nome, v);
        }
        q = executarSQLNomeado(sql, valores);
    }
    ProviderRows out;
    const QSqlRecord rec = q.record();
    for (int i = 0; i < rec.count(); ++i) {
        out.columns << rec.fieldName(i);
        out.metaTypes.push_back(rec.field(i).metaType().id());
    }
    while (q.next()) {
        QVariantList linha;
        linha.reserve(rec.count());
        for (int i = 0; i < rec.count(); ++i) linha << q.value(i);
        out.rows.push_back(std::move(linha));
    }
    return out;
}

ApplyResult ProvedorSQL::apply(const std::vector<RowChange>& changes, int maxErrors) {
    ApplyResult res;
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
    if (desfeito) executarSQL(QStringLiteral("ROLLBACK TO kivaro_aplicar"));
    executarSQL(QStringLiteral("RELEASE kivaro_aplicar"));
    t.commit();
    res.committed = !desfeito;
    res.errors = std::move(a.erros);
    return res;
}

std::shared_ptr<ProvedorSQL> ProvedorSQL::padrao() {
    static const auto p = std::make_shared<ProvedorSQL>();
    return p;
}

} // namespace kivaro
