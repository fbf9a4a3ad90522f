#include "db/Gravacao.h"

#include "db/UBD.h"
#include "platform/dataset/Field.h"

#include <QDate>
#include <QDateTime>
#include <cmath>

namespace kivaro::gravacao {

namespace {

bool ehDigito(QChar c) { return c.unicode() >= u'0' && c.unicode() <= u'9'; }

bool textoNulo(QStringView s, Nulo nulo) {
    return nulo == Nulo::QualquerCaixa ? s.compare(QLatin1String("NULL"), Qt::CaseInsensitive) == 0
                                       : s == QLatin1String("NULL");
}

// A real as its literal with 15 significant digits stores it.
QVariant real(double d) {
    if (!std::isfinite(d)) throw ErroBanco(QStringLiteral("Valor numérico inválido: ") + QString::number(d));
    const double r = QString::number(d, 'g', 15).toDouble();
    if (r == std::trunc(r) && std::fabs(r) < 1e15) return static_cast<qlonglong>(r);
    return r;
}

QDateTime dataHora(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::QDateTime: return v.toDateTime();
    case QMetaType::QDate: return QDateTime(v.toDate(), QTime(0, 0));
    default: {
        const QString t = v.toString();
        const QDateTime d = valores::lerDataHora(t);
        if (!d.isValid()) throw ErroBanco(QStringLiteral("Data inválida: ") + t);
        return d;
    }
    }
}

} // namespace

QVariant numeroDeTexto(QStringView texto) {
    QStringView t = texto.trimmed();
    // Digits, one decimal mark ("." or ","), an optional exponent.
    qsizetype i = 0;
    if (i < t.size() && (t[i] == u'+' || t[i] == u'-')) ++i;
    const qsizetype inicio = i;
    bool soInteiro = true;
    while (i < t.size() && ehDigito(t[i])) ++i;
    qsizetype digitos = i - inicio;
    if (i < t.size() && (t[i] == u'.' || t[i] == u',')) {
        soInteiro = false;
        ++i;
        const qsizetype d = i;
        while (i < t.size() && ehDigito(t[i])) ++i;
        digitos += i - d;
    }
    if (digitos == 0) return QVariant();
    if (i < t.size() && (t[i] == u'e' || t[i] == u'E')) {
        soInteiro = false;
        ++i;
        if (i < t.size() && (t[i] == u'+' || t[i] == u'-')) ++i;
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
    QString p = t.toString();
    p.replace(QLatin1Char(','), QLatin1Char('.'));
    // A text is stored as the database reads the same digits in a literal.
    const double d = p.toDouble(&ok);
    return ok && std::isfinite(d) ? QVariant(d) : QVariant();
}

QVariant valor(const QVariant& v, TDataType tipo, Nulo nulo) {
    switch (tipo) {
    case tpNumeric: {
        if (v.isNull()) return QVariant();
        switch (v.typeId()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Long: return v.toLongLong();
        case QMetaType::Double:
        case QMetaType::Float: return real(v.toDouble());
        default: break;
        }
        const QString s = v.toString();
        const QStringView t = QStringView(s).trimmed();
        if (t.isEmpty() || textoNulo(t, Nulo::QualquerCaixa)) return QVariant();
        QVariant n = numeroDeTexto(t);
        if (n.isNull()) throw ErroBanco(QStringLiteral("Valor numérico inválido: ") + s);
        return n;
    }
    case tpDate:
    case tpDateTime: {
        if (v.isNull()) return QVariant();
        if (v.typeId() == QMetaType::QString && (v.toString().trimmed().isEmpty() ||
                                                 textoNulo(QStringView(v.toString()).trimmed(), Nulo::QualquerCaixa)))
            return QVariant();
        if (v.typeId() == QMetaType::QDate && !v.toDate().isValid()) return QVariant();
        if (v.typeId() == QMetaType::QDateTime && !v.toDateTime().isValid()) return QVariant();
        const QDateTime d = dataHora(v);
        return tipo == tpDate ? d.date().toString(QStringLiteral("yyyy-MM-dd"))
                              : d.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
    case tpString:
    case tpIS: {
        if (v.isNull()) return QStringLiteral("");
        const QString s = v.toString();
        if (tipo == tpString && textoNulo(s, nulo)) return QVariant();
        return s.isNull() ? QStringLiteral("") : s;
    }
    }
    return v;
}

QVariant semTipo(const QVariant& v) {
    if (v.isNull()) return QVariant();
    switch (v.typeId()) {
    case QMetaType::QDateTime:
        return v.toDateTime().isValid() ? QVariant(v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")))
                                        : QVariant();
    case QMetaType::QDate:
        return v.toDate().isValid() ? QVariant(v.toDate().toString(QStringLiteral("yyyy-MM-dd"))) : QVariant();
    case QMetaType::QString:
        return textoNulo(*static_cast<const QString*>(v.constData()), Nulo::QualquerCaixa) ? QVariant() : v;
    default: return v;
    }
}

QVariant condicao(const QVariant& v, TDataType tipo) {
    switch (tipo) {
    case tpNumeric: {
        // An empty or NULL key compares with nothing, as "= NULL" would.
        QVariant n = valor(v, tpNumeric);
        return n;
    }
    case tpDate:
    case tpDateTime: return valor(v, tipo);
    case tpString:
    case tpIS: return v.isNull() ? QVariant(QStringLiteral("")) : QVariant(v.toString());
    }
    return v;
}

} // namespace kivaro::gravacao
