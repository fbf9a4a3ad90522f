/*
 * Builds and runs the SQL that screens need: literal text for numbers and dates, INSERT, UPDATE
 * and DELETE statements, single-value lookups, locating rows into a record set, and the operation
 * log. Key conditions for Lookup and LocateSQL come from condicao, which either binds the value
 * behind "?" or, for tpIS, writes its text into the statement. Field, value and type lists must
 * have equal sizes. Statements are built as lines joined by newlines and passed with their bound
 * values to executarPreparado or valorUnico.
 */
#include "common/UFuncoesSQL.h"

#include "db/UBD.h"
#include "db/UDMPrincipal.h"
#include "platform/dataset/Field.h"
#include "platform/dialogs/Dialogs.h"

#include <QSqlRecord>
#include <cmath>
#include <cstdio>

namespace kivaro {

// ---- Literal forms --------------------------------------------------------

QString NumeroSQL(double eNumero) {
    if (std::isnan(eNumero)) return QStringLiteral("NAN");
    if (std::isinf(eNumero)) return eNumero > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    if (eNumero == 0) return QStringLiteral("0");
    // 15 significant digits as d.dddddddddddddde±x, then laid out by hand.
    char buf[64];
    // Only the magnitude is formatted; the sign is put back at the end. %.14e rounds to 15
    // significant digits, one before the point.
    std::snprintf(buf, sizeof buf, "%.14e", std::fabs(eNumero));
    const QString s = QString::fromLatin1(buf);
    const int e = s.indexOf(QLatin1Char('e'));
    QString digitos = s.left(e).remove(QLatin1Char('.'));
    const int expoente = s.mid(e + 1).toInt();
    while (digitos.size() > 1 && digitos.endsWith(QLatin1Char('0'))) digitos.chop(1);
    QString r;
    // 1e20 gives "1E20"; 1.5e-7 has digits "15" and gives "1.5E-7".
    if (expoente >= 15 || expoente < -5) {
        r = digitos.left(1);
        if (digitos.size() > 1) r += QLatin1Char('.') + digitos.mid(1);
        r += QLatin1Char('E') + QString::number(expoente);
    } else if (expoente < 0) {
        // 0.00012 has exponent -4, so "0." plus three zeros plus "12" gives "0.00012".
        r = QStringLiteral("0.") + QString(-expoente - 1, QLatin1Char('0')) + digitos;
    } else if (digitos.size() <= expoente + 1) {
        // The digits end before the point: 100 has digits "1" and exponent 2, and is padded to
        // "100".
        r = digitos + QString(expoente + 1 - digitos.size(), QLatin1Char('0'));
    } else {
        // The point goes after exponent+1 digits: "12345" with exponent 3 gives "1234.5".
        r = digitos.left(expoente + 1) + QLatin1Char('.') + digitos.mid(expoente + 1);
    }
    return eNumero < 0 ? QLatin1Char('-') + r : r;
}

QString DataSQL(const QDate& dData, bool bHoraFinal) {
    QString s = dData.toString(QStringLiteral("yyyy-MM-dd"));
    // The end-of-day time makes a range that ends on this date include the whole day.
    if (bHoraFinal) s += QStringLiteral(" 23:59:59");
    return s;
}

QString DataSQL(const QDateTime& dData, bool bHoraFinal) { return DataSQL(dData.date(), bHoraFinal); }

QString DataTimeSQL(const QDateTime& dData) { return dData.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")); }

namespace {

QString sql(const QStringList& linhas) { return linhas.join(QLatin1Char('\n')); }

// A value's text; never a null text, which would bind SQL NULL.
QString semAspas(const QVariant& v) {
    // A null value, and a value whose text conversion is null, both become an empty but non-null
    // text.
    const QString s = v.isNull() ? QString() : v.toString();
    return s.isNull() ? QStringLiteral("") : s;
}

// A key condition of Lookup/LocateSQL: the text with "?" and the value to bind.
struct Condicao {
    QString texto;
    bool vincula = false;
    QVariant valor;
};

Condicao condicao(const QString& campo, const QVariant& valor, TDataType tipo) {
    // tpIS writes the value's text after the field, so FILIAL with "IS NOT NULL" gives "FILIAL IS
    // NOT NULL"; nothing is bound.
    if (tipo == tpIS) return {campo + QLatin1Char(' ') + semAspas(valor), false, {}};
    // Every other type binds the value as converted by gravacao::condicao for that type.
    return {campo + QStringLiteral(" = ?"), true, gravacao::condicao(valor, tipo)};
}

void conferirTamanhos(qsizetype campos, qsizetype valores, qsizetype tipos) {
    // Index i pairs a field, a value and a type, so any length mismatch is refused before a
    // statement is built.
    if (campos != valores || campos != tipos)
        throw ErroBanco(QStringLiteral("Listas de campos, valores e tipos de tamanhos diferentes"));
}

} // namespace

// ---- Builders -------------------------------------------------------------

bool InsertTabela(const QString& sTabela, const QStringList& SetField, const QVariantList& SetValue,
                  const TiposCampos& FieldType) {
    try {
        conferirTamanhos(SetField.size(), SetValue.size(), static_cast<qsizetype>(FieldType.size()));
        const qsizetype n = SetField.size();
        QStringList linhas{QStringLiteral(" INSERT INTO ") + sTabela + QStringLiteral(" ( ")};
        for (qsizetype i = 0; i < n; ++i)
            linhas << QLatin1Char(' ') + SetField[i] << (i < n - 1 ? QStringLiteral(" , ") : QStringLiteral(" ) "));
        linhas << QStringLiteral(" VALUES ( ");
        QVariantList valores;
        for (qsizetype i = 0; i < n; ++i) {
            const TDataType tipo = FieldType[static_cast<size_t>(i)];
            QString item = QStringLiteral("?");
            // tpIS values go into the VALUES list as raw text and are not bound.
            if (tipo == tpIS) {
                item = semAspas(SetValue[i]);
            } else {
                QVariant v = gravacao::valor(SetValue[i], tipo);
                // No value is written as the word NULL, as its literal would be.
                if (v.isNull()) item = QStringLiteral("NULL");
                else valores << std::move(v);
            }
            linhas << QLatin1Char(' ') + item << (i < n - 1 ? QStringLiteral(" , ") : QStringLiteral(" ) "));
        }
        // Only the bound values were collected, in column order, so they line up with the "?"
        // marks.
        executarPreparado(sql(linhas), valores);
        return true;
    } catch (const std::exception& e) {
        MensagemErro(QStringLiteral("Erro:  ") + mensagemDe(e));
        throw;
    }
}

bool UpdateTabela(const QString& sTabela, const QStringList& SetField, const QVariantList& SetValue,
                  const QStringList& FieldWhere, const QVariantList& ValueWhere, const QStringList& OperadorWhere) {
    try {
        // Connectors are not counted here; a missing one becomes AND below.
        if (SetField.size() != SetValue.size() || FieldWhere.size() != ValueWhere.size())
            throw ErroBanco(QStringLiteral("Listas de campos e valores de tamanhos diferentes"));
        QStringList linhas{QStringLiteral(" UPDATE ") + sTabela + QStringLiteral(" SET ")};
        QVariantList valores;
        for (qsizetype i = 0; i < SetField.size(); ++i) {
            if (i > 0) linhas << QStringLiteral(" , ");
            const QVariant& v = SetValue[i];
            // Only a non-null value whose text is "NULL" in any case writes NULL. A null QVariant
            // is bound through gravacao::semTipo.
            if (!v.isNull() && v.toString().toUpper() == QLatin1String("NULL")) {
                linhas << QLatin1Char(' ') + SetField[i] + QStringLiteral(" = NULL ");
            } else {
                linhas << QLatin1Char(' ') + SetField[i] + QStringLiteral(" = :Par") + QString::number(i);
                valores << gravacao::semTipo(v);
            }
        }
        if (!FieldWhere.isEmpty()) {
            linhas << QStringLiteral(" WHERE ");
            for (qsizetype j = 0; j < FieldWhere.size(); ++j) {
                if (j > 0) {
                    // Connector j-1 joins condition j to the one before it. Only AND and OR are
                    // accepted, so no other text from OperadorWhere reaches the statement.
                    const QString conector = (j - 1 < OperadorWhere.size()) ? OperadorWhere[j - 1].trimmed().toUpper()
                                                                             : QStringLiteral("AND");
                    if (conector != QLatin1String("AND") && conector != QLatin1String("OR"))
                        throw ErroBanco(QStringLiteral("Conector inválido: ") + conector);
                    linhas << QLatin1Char(' ') + conector + QLatin1Char(' ');
                }
                linhas << QLatin1Char(' ') + FieldWhere[j] + QStringLiteral(" = :Param") + QString::number(j);
                valores << ValueWhere[j];
            }
        }
        // The named parameters appear once each, in order: bound by position.
        executarPreparado(sql(linhas), valores);
        return true;
    } catch (const std::exception&) {
        MensagemErro(QStringLiteral("Erro ao atualizar tabela"));
        throw;
    }
}

bool DeleteFrom(const QString& sTabela, const QString& sWhere) {
    try {
        // sWhere is inserted as written and nothing is bound.
        executarPreparado(QStringLiteral(" DELETE FROM ") + sTabela + QStringLiteral(" WHERE       ") + sWhere);
        return true;
    } catch (const std::exception&) {
        MensagemErro(QStringLiteral("Erro ao deletar"));
        throw;
    }
}

QVariant Lookup(const QString& sTabela, const QString& sCampo, const QStringList& sKeyFields,
                const QVariantList& vKeyValues, const TiposCampos& FieldType, const QString& sWhereLivre) {
    conferirTamanhos(sKeyFields.size(), vKeyValues.size(), static_cast<qsizetype>(FieldType.size()));
    // The upper-cased expression serves both the SELECT and the aggregate test below.
    const QString expressao = sCampo.toUpper();
    QStringList linhas;
    // With no table, the statement has no FROM.
    if (!sTabela.trimmed().isEmpty())
        linhas << QStringLiteral(" SELECT ") + expressao + QStringLiteral(" FROM ") + sTabela + QStringLiteral(" WHERE ");
    else
        linhas << QStringLiteral(" SELECT ") + expressao + QStringLiteral(" WHERE ");
    QVariantList valores;
    for (qsizetype i = 0; i < sKeyFields.size(); ++i) {
        const Condicao c = condicao(sKeyFields[i], vKeyValues[i], FieldType[static_cast<size_t>(i)]);
        linhas << c.texto;
        if (c.vincula) valores << c.valor;
        if (i < sKeyFields.size() - 1) linhas << QStringLiteral(" AND ");
    }
    if (!sWhereLivre.isEmpty()) linhas << QStringLiteral(" AND ") + sWhereLivre;
    QVariant r = valorUnico(sql(linhas), valores);
    // A null result, whether from no row or from a null column, becomes 0 when the expression
    // starts with SUM, MAX, MIN or COALESCE.
    if (r.isNull()) {
        const QString e = expressao.trimmed();
        for (const char* p : {"SUM", "MAX", "MIN", "COALESCE"})
            if (e.startsWith(QLatin1String(p))) return 0;
    }
    return r;
}

QString NomeFilial() {
    // FILIAL is matched by IS NOT NULL through tpIS, so no value is bound and the first row's NOME
    // is returned.
    return Lookup(QStringLiteral("CAD0011"), QStringLiteral("NOME"), {QStringLiteral("FILIAL")},
                  {QStringLiteral("IS NOT NULL")}, {tpIS})
        .toString();
}

QString PreparaSQLPadrao(const QString& SQLPadrao) {
    const qsizetype p = SQLPadrao.toUpper().indexOf(QLatin1String("WHERE"));
    return p < 0 ? SQLPadrao : SQLPadrao.left(p);
}

QString CamposSelect(const QStringList& Campos) { return Campos.join(QStringLiteral(", ")); }

// ---- Locate ---------------------------------------------------------------

bool LocateSQL(const QString& TableName, AlvoLocate& DataSet, const QStringList& KeyFields,
               const QVariantList& KeyValues, const TiposCampos& FieldType, const QString& SQLPadrao,
               const QString& sWhereLivre) {
    try {
        conferirTamanhos(KeyFields.size(), KeyValues.size(), static_cast<qsizetype>(FieldType.size()));
        QStringList partes;
        QVariantList valores;
        for (qsizetype i = 0; i < KeyFields.size(); ++i) {
            const Condicao c = condicao(KeyFields[i], KeyValues[i], FieldType[static_cast<size_t>(i)]);
            partes << c.texto;
            if (c.vincula) valores << c.valor;
        }
        QString cond = partes.join(QStringLiteral(" AND "));
        // The free condition is added only when there are key conditions to join it to.
        if (!sWhereLivre.isEmpty() && !cond.isEmpty()) cond += QStringLiteral(" AND ") + sWhereLivre;
        const QString comando = !SQLPadrao.isEmpty()
                                    ? PreparaSQLPadrao(SQLPadrao) + QStringLiteral(" where ") + cond
                                    : QStringLiteral("Select * From ") + TableName + QStringLiteral(" where ") + cond;
        // The statement runs with the bound values in order; the result is true when it produced
        // rows.
        DataSet.fecharEAbrir(comando, valores);
        return !DataSet.vazio();
    } catch (const std::exception& e) {
        dialogs().mensagem(QStringLiteral("Erro localizando valor do campo: ") + mensagemDe(e),
                           QStringLiteral("Atenção"), Icone::Erro, BotaoOk);
        return false;
    }
}

// ---- Operation log --------------------------------------------------------

void GravaLog(const QString&, const QString& sChave, const QString& Operacao, const QString& sDescricao,
              const QString& sModulo) {
    // Unlike UsuarioAtual, an existing data module with an empty user stores that empty user.
    const QString usuario = DMPrincipal ? DMPrincipal->sUsuario : QStringLiteral("LOGIN");
    // The stored date is today at midnight; the time of the operation is not kept.
    const QString data = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00.000");
    // Texts are stored as their quoted literals would be: an empty text is ''.
    auto texto = [](const QString& t) { return t.isNull() ? QStringLiteral("") : t; };
    // Only the first letter of Operacao is stored, and sTabela is not used.
    executarPreparado(QStringLiteral(" INSERT INTO SIS0005 (LOGIN, DATA, OPERACAO, MODULO, VALORCHAVE, DESCRICAO) "
                                     "VALUES (?, ?, ?, ?, ?, ?) "),
                      {texto(usuario), data, texto(Operacao.left(1)), texto(sModulo), texto(sChave), texto(sDescricao)});
}

} // namespace kivaro
