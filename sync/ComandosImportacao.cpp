#include "sync/ComandosImportacao.h"

#include "db/UBD.h"
#include "platform/dialogs/Dialogs.h"

#include <QDate>
#include <QDateTime>

namespace kivaro {

ComandosImportacao::ComandosImportacao() = default;

ComandosImportacao::~ComandosImportacao() {
    for (QSqlQuery* q : std::as_const(cache_)) delete q;
}

QSqlQuery& ComandosImportacao::preparar(const QString& sSql) {
    auto it = cache_.constFind(sSql);
    if (it != cache_.constEnd()) return **it;
    auto* q = new QSqlQuery(conexao());
    q->setForwardOnly(true);
    if (!q->prepare(sSql)) {
        const QString msg = mensagemErro(*q);
        delete q;
        throw ErroBanco(msg);
    }
    cache_.insert(sSql, q);
    return *q;
}

namespace {

bool ehDigito(QChar c) { return c.unicode() >= u'0' && c.unicode() <= u'9'; }

// A number of a file as the database takes it; nullopt when it is not one.
QVariant numero(const QString& texto) {
    QString t = texto.trimmed();
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    qsizetype i = 0;
    if (i < t.size() && (t[i] == QLatin1Char('+') || t[i] == QLatin1Char('-'))) ++i;
    const qsizetype inicio = i;
    bool soInteiro = true;
    while (i < t.size() && ehDigito(t[i])) ++i;
    qsizetype digitos = i - inicio;
    if (i < t.size() && t[i] == QLatin1Char('.')) {
        soInteiro = false;
        ++i;
        const qsizetype d = i;
        while (i < t.size() && ehDigito(t[i])) ++i;
        digitos += i - d;
    }
    if (digitos == 0) return QVariant();
    if (i < t.size() && (t[i] == QLatin1Char('e') || t[i] == QLatin1Char('E'))) {
        soInteiro = false;
        ++i;
        if (i < t.size() && (t[i] == QLatin1Char('+') || t[i] == QLatin1Char('-'))) ++i;
        const qsizetype e = i;
        while (i < t.size() && ehDigito(t[i])) ++i;
        if (i == e) return QVariant();
    }
    if (i != t.size()) return QVariant();
    bool ok = false;
    if (soInteiro) {
        const qlonglong n = t.toLongLong(&ok);
        if (ok) return n;
    }
    const double d = t.toDouble(&ok);
    return ok ? QVariant(d) : QVariant();
}

} // namespace

QVariant ComandosImportacao::converter(const QVariant& v, TDataType tipo, bool bNullQualquerCaixa) {
    switch (tipo) {
    case tpNumeric: {
        if (v.isNull()) return QVariant();
        if (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Double)
            return v;
        const QString s = v.toString();
        if (s.trimmed().isEmpty() || s.trimmed().compare(QLatin1String("NULL"), Qt::CaseInsensitive) == 0)
            return QVariant();
        QVariant n = numero(s);
        if (n.isNull()) throw ErroBanco(QStringLiteral("Valor numérico inválido: ") + s);
        return n;
    }
    case tpDate:
    case tpDateTime: {
        if (v.isNull()) return QVariant();
        QDate d;
        if (v.typeId() == QMetaType::QDateTime) d = v.toDateTime().date();
        else if (v.typeId() == QMetaType::QDate) d = v.toDate();
        else return v.toString().isEmpty() ? QVariant() : QVariant(v.toString());
        if (!d.isValid()) return QVariant();
        return tipo == tpDate ? d.toString(QStringLiteral("yyyy-MM-dd"))
                              : v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
    case tpString:
    case tpIS: {
        if (v.isNull()) return QStringLiteral("");
        const QString s = v.toString();
        const bool nulo = bNullQualquerCaixa ? s.compare(QLatin1String("NULL"), Qt::CaseInsensitive) == 0
                                             : s == QLatin1String("NULL");
        if (nulo) return QVariant();
        return s.isNull() ? QStringLiteral("") : s;
    }
    }
    return v;
}

void ComandosImportacao::inserir(const QString& sTabela, const QStringList& campos, const QVariantList& valores,
                                 const TiposCampos& tipos) {
    try {
        if (campos.size() != valores.size() || campos.size() != static_cast<qsizetype>(tipos.size()))
            throw ErroBanco(QStringLiteral("Listas de campos, valores e tipos de tamanhos diferentes"));
        // The text is written into one buffer kept from call to call: it is
        // only the key of the statement prepared the first time.
        QString& sql = sql_;
        sql.resize(0);
        sql += u" INSERT INTO ";
        sql += sTabela;
        sql += u" ( ";
        for (qsizetype i = 0; i < campos.size(); ++i) {
            if (i > 0) sql += u" , ";
            sql += campos[i];
        }
        sql += u" ) VALUES ( ";
        for (qsizetype i = 0; i < campos.size(); ++i) sql += i == 0 ? u"?" : u" , ?";
        sql += u" ) ";
        QSqlQuery& q = preparar(sql);
        for (qsizetype i = 0; i < campos.size(); ++i)
            q.bindValue(static_cast<int>(i), converter(valores[i], tipos[static_cast<size_t>(i)], false));
        if (!q.exec()) throw ErroBanco(mensagemErro(q));
    } catch (const std::exception& e) {
        MensagemErro(QStringLiteral("Erro:  ") + mensagemDe(e));
        throw;
    }
}

void ComandosImportacao::atualizar(const QString& sTabela, const QStringList& campos, const QVariantList& valores,
                                   const TiposCampos& tipos, const QStringList& chaves,
                                   const QVariantList& valoresChave) {
    try {
        if (campos.size() != valores.size() || campos.size() != static_cast<qsizetype>(tipos.size()) ||
            chaves.size() != valoresChave.size())
            throw ErroBanco(QStringLiteral("Listas de campos e valores de tamanhos diferentes"));
        QString& sql = sql_;
        sql.resize(0);
        sql += u" UPDATE ";
        sql += sTabela;
        sql += u" SET ";
        for (qsizetype i = 0; i < campos.size(); ++i) {
            if (i > 0) sql += u" , ";
            sql += campos[i];
            sql += u" = ?";
        }
        for (qsizetype j = 0; j < chaves.size(); ++j) {
            sql += j == 0 ? u" WHERE " : u" AND ";
            sql += chaves[j];
            sql += u" = ?";
        }
        QSqlQuery& q = preparar(sql);
        int p = 0;
        for (qsizetype i = 0; i < campos.size(); ++i)
            q.bindValue(p++, converter(valores[i], tipos[static_cast<size_t>(i)], true));
        for (const QVariant& v : valoresChave) q.bindValue(p++, v);
        if (!q.exec()) throw ErroBanco(mensagemErro(q));
    } catch (const std::exception&) {
        MensagemErro(QStringLiteral("Erro ao atualizar tabela"));
        throw;
    }
}

void ComandosImportacao::excluir(const QString& sTabela, const QString& sCondicao, const QVariantList& valores) {
    try {
        QString& sql = sql_;
        sql.resize(0);
        sql += u" DELETE FROM ";
        sql += sTabela;
        sql += u" WHERE       ";
        sql += sCondicao;
        executar(sql, valores);
    } catch (const std::exception&) {
        MensagemErro(QStringLiteral("Erro ao deletar"));
        throw;
    }
}

QVariant ComandosImportacao::valor(const QString& sSql, const QVariantList& valores) {
    QSqlQuery& q = preparar(sSql);
    for (qsizetype i = 0; i < valores.size(); ++i) q.bindValue(static_cast<int>(i), valores[i]);
    if (!q.exec()) throw ErroBanco(mensagemErro(q));
    QVariant r = q.next() ? q.value(0) : QVariant();
    q.finish();
    return r;
}

void ComandosImportacao::executar(const QString& sSql, const QVariantList& valores) {
    QSqlQuery& q = preparar(sSql);
    for (qsizetype i = 0; i < valores.size(); ++i) q.bindValue(static_cast<int>(i), valores[i]);
    if (!q.exec()) throw ErroBanco(mensagemErro(q));
    q.finish();
}

int ComandosImportacao::autoIncrement(const QString& sGerador) {
    auto it = geradores_.find(sGerador);
    if (it == geradores_.end()) {
        const QVariant v = valor(QStringLiteral("SELECT COALESCE(VALOR, 0) FROM CAD0000 WHERE CODIGO = ?"), {sGerador});
        it = geradores_.insert(sGerador, v.isNull() ? 0 : v.toInt());
    }
    *it = *it > 0 ? *it + 1 : 1;
    return *it;
}

void ComandosImportacao::gravarGeradores() {
    for (auto it = geradores_.cbegin(); it != geradores_.cend(); ++it)
        executar(QStringLiteral("INSERT INTO CAD0000 (CODIGO, VALOR) VALUES (?, ?) "
                                "ON CONFLICT (CODIGO) DO UPDATE SET VALOR = excluded.VALOR"),
                 {it.key(), it.value()});
    geradores_.clear();
}

} // namespace kivaro
