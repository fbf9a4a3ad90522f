/*
 * Turns values and texts into what a column of a given kind stores: null, an integer, a real, or a
 * text in canonical date form. valor() and condicao() return QVariants to bind, while deTexto()
 * fills a Gravavel that can point into the caller's text instead of allocating. numeroDe() and
 * dataGravavel() are the parsers both paths share; each has fast paths for common shapes and falls
 * back on Qt's conversions. A text that is not a valid number or date throws ErroBanco.
 */
#include "db/Gravacao.h"

#include "db/UBD.h"
#include "platform/dataset/Field.h"

#include <QDate>
#include <QDateTime>
#include <charconv>
#include <cmath>

namespace kivaro::gravacao {

namespace {

bool ehDigito(QChar c) { return c.unicode() >= u'0' && c.unicode() <= u'9'; }

bool textoNulo(QStringView s, Nulo nulo) {
    // Every spelling of NULL has exactly four characters, so other lengths are rejected before
    // comparing.
    if (s.size() != 4) return false;
    return nulo == Nulo::QualquerCaixa ? s.compare(QLatin1String("NULL"), Qt::CaseInsensitive) == 0
                                       : s == QLatin1String("NULL");
}

// A real as its literal with 15 significant digits stores it.
QVariant real(double d) {
    if (!std::isfinite(d)) throw ErroBanco(QStringLiteral("Valor numérico inválido: ") + QString::number(d));
    // Printing with 15 significant digits and reading back drops binary noise: 0.1 + 0.2, held as
    // 0.30000000000000004, becomes 0.3.
    const double r = QString::number(d, 'g', 15).toDouble();
    // An integral result below 1e15 goes out as an integer, so 2.0 is stored as 2.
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

namespace {

// s.trimmed(); most texts have no blanks at either end and are given back as
// they are, without the call.
QStringView aparado(QStringView s) {
    if (s.isEmpty() || (!s.front().isSpace() && !s.back().isSpace())) return s;
    return s.trimmed();
}

// The number a text holds, as numeroDeTexto reads it; false when it holds none.
bool numeroDe(QStringView texto, Gravavel& g) {
    QStringView t = aparado(texto);
    // Digits, one decimal mark ("." or ","), an optional exponent.
    qsizetype i = 0;
    if (i < t.size() && (t[i] == u'+' || t[i] == u'-')) ++i;
    const qsizetype inicio = i;
    bool soInteiro = true;
    while (i < t.size() && ehDigito(t[i])) ++i;
    qsizetype digitos = i - inicio;
    // Only one mark is accepted: in "1.2.3" the second "." stops the scan, and the final length
    // check rejects the text.
    if (i < t.size() && (t[i] == u'.' || t[i] == u',')) {
        soInteiro = false;
        ++i;
        const qsizetype d = i;
        while (i < t.size() && ehDigito(t[i])) ++i;
        digitos += i - d;
    }
    // A sign or mark alone, such as "-" or ",", holds no digit and is not a number.
    if (digitos == 0) return false;
    if (i < t.size() && (t[i] == u'e' || t[i] == u'E')) {
        soInteiro = false;
        ++i;
        if (i < t.size() && (t[i] == u'+' || t[i] == u'-')) ++i;
        const qsizetype e = i;
        while (i < t.size() && ehDigito(t[i])) ++i;
        if (i == e) return false;
    }
    if (i != t.size()) return false;
    bool ok = false;
    // Eighteen decimal digits stay below 10^18, under the qlonglong limit of about 9.22 × 10^18,
    // so the digit loop cannot overflow.
    if (soInteiro && digitos <= 18) {
        // Up to 18 digits always fit: read here, without Qt's conversion.
        qlonglong n = 0;
        for (qsizetype k = inicio; k < t.size(); ++k) n = n * 10 + (t[k].unicode() - u'0');
        g.forma = Gravavel::Inteiro;
        g.inteiro = t[0] == u'-' ? -n : n;
        return true;
    }
    if (soInteiro) {
        // With 19 digits or more Qt reports overflow through ok, and the text is then read as a
        // real: twenty nines become about 1e20.
        const qlonglong n = t.toLongLong(&ok);
        if (ok) {
            g.forma = Gravavel::Inteiro;
            g.inteiro = n;
            return true;
        }
    }
    // A text is stored as the database reads the same digits in a literal
    // (the text holds only ASCII digits, marks and signs by now).
    char curto[64];
    QByteArray longo;
    char* p = curto;
    if (t.size() >= static_cast<qsizetype>(sizeof curto)) {
        longo.resize(t.size() + 1);
        p = longo.data();
    }
    for (qsizetype k = 0; k < t.size(); ++k) {
        const char16_t c = t[k].unicode();
        // The decimal comma becomes a point, so "-1,5e3" is read as "-1.5e3", giving -1500.
        p[k] = c == u',' ? '.' : static_cast<char>(c);
    }
    p[t.size()] = '\0';
    // Both readings round correctly: the quicker one is taken for a normal
    // number, Qt's for anything else (zero, out of range, a sign "+").
    double d = 0;
    const auto [fim, erro] = std::from_chars(p, p + t.size(), d);
    if (erro == std::errc() && fim == p + t.size() && std::isnormal(d)) {
        g.forma = Gravavel::Real;
        g.real = d;
        return true;
    }
    d = QByteArray::fromRawData(p, t.size()).toDouble(&ok);
    // An overflowing text such as "1e999" is refused by the finiteness check and counts as no
    // number.
    if (!ok || !std::isfinite(d)) return false;
    g.forma = Gravavel::Real;
    g.real = d;
    return true;
}

QVariant comoVariant(const Gravavel& g, const QString& original) {
    switch (g.forma) {
    case Gravavel::Nulo: return QVariant();
    case Gravavel::Inteiro: return static_cast<qlonglong>(g.inteiro);
    case Gravavel::Real: return g.real;
    case Gravavel::Texto:
        // When texto views proprio, proprio itself is returned, so the date text made by deTexto
        // is shared rather than copied.
        if (g.texto.data() == g.proprio.constData() && !g.proprio.isNull()) return g.proprio;
        // A null view, from a null input string, still stores an empty text, not NULL.
        if (g.texto.isNull()) return QStringLiteral("");
        // A view as long as the input is the input itself, so the caller's QString is returned
        // implicitly shared.
        return g.texto.size() == original.size() ? original : g.texto.toString();
    }
    return QVariant();
}

} // namespace

QVariant numeroDeTexto(QStringView texto) {
    Gravavel g;
    if (!numeroDe(texto, g)) return QVariant();
    return g.forma == Gravavel::Inteiro ? QVariant(static_cast<qlonglong>(g.inteiro)) : QVariant(g.real);
}

bool dataGravavel(QStringView s) {
    // Only the stored form passes: "2024-02-29" is true, "2023-02-29" fails QDate's check, and
    // "2024-2-29" fails the length check.
    if (s.size() != 10 || s[4] != u'-' || s[7] != u'-') return false;
    auto parte = [&](qsizetype i, qsizetype n, int& v) {
        v = 0;
        for (qsizetype k = i; k < i + n; ++k) {
            if (!ehDigito(s[k])) return false;
            v = v * 10 + (s[k].unicode() - u'0');
        }
        return true;
    };
    int a = 0, m = 0, d = 0;
    // The year floor refuses a text such as "0999-01-01", whose year reads as 999.
    return parte(0, 4, a) && parte(5, 2, m) && parte(8, 2, d) && a >= 1000 && QDate(a, m, d).isValid();
}

void deTexto(QStringView s, TDataType tipo, Nulo nulo, Gravavel& g) {
    // Starting as Nulo makes every early return below mean NULL.
    g.forma = Gravavel::Nulo;
    switch (tipo) {
    case tpString:
        if (textoNulo(s, nulo)) return;
        [[fallthrough]];
    case tpIS:
        g.forma = Gravavel::Texto;
        g.texto = s;
        return;
    case tpNumeric: {
        const QStringView t = aparado(s);
        if (t.isEmpty() || textoNulo(t, Nulo::QualquerCaixa)) return;
        if (!numeroDe(t, g)) throw ErroBanco(QStringLiteral("Valor numérico inválido: ") + s.toString());
        return;
    }
    case tpDate:
    case tpDateTime: {
        // A date already in stored form is kept as a view of the input, skipping the parse.
        // tpDateTime texts are always parsed and rewritten.
        if (tipo == tpDate && dataGravavel(s)) {
            g.forma = Gravavel::Texto;
            g.texto = s;
            return;
        }
        const QStringView t = s.trimmed();
        if (t.isEmpty() || textoNulo(t, Nulo::QualquerCaixa)) return;
        const QString texto = s.toString();
        const QDateTime d = valores::lerDataHora(texto);
        if (!d.isValid()) throw ErroBanco(QStringLiteral("Data inválida: ") + texto);
        // texto points into g.proprio, so g must stay alive while its texto is in use.
        g.proprio = tipo == tpDate ? d.date().toString(QStringLiteral("yyyy-MM-dd"))
                                   : d.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        g.forma = Gravavel::Texto;
        g.texto = g.proprio;
        return;
    }
    }
}

QVariant valor(const QVariant& v, TDataType tipo, Nulo nulo) {
    Gravavel g;
    switch (tipo) {
    case tpNumeric: {
        if (v.isNull()) return QVariant();
        switch (v.typeId()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
        // Integer types pass through unchanged. ULongLong and other unlisted types take the text
        // path below.
        case QMetaType::Long: return v.toLongLong();
        case QMetaType::Double:
        // Doubles go through real(), which rounds to 15 digits and throws on infinity or NaN.
        case QMetaType::Float: return real(v.toDouble());
        default: break;
        }
        const QString s = v.toString();
        deTexto(s, tpNumeric, nulo, g);
        return comoVariant(g, s);
    }
    case tpDate:
    case tpDateTime: {
        if (v.isNull()) return QVariant();
        if (v.typeId() == QMetaType::QString) {
            // The QString is read in place through a reference into v, so deTexto's view points
            // into text that outlives g, without a copy.
            const QString& s = *static_cast<const QString*>(v.constData());
            deTexto(s, tipo, nulo, g);
            return comoVariant(g, s);
        }
        // Invalid dates and date-times store NULL instead of reaching dataHora.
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
        deTexto(s, tipo, nulo, g);
        return comoVariant(g, s);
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
        // A text of NULL in any case becomes a database NULL; other texts stay as given.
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
    // Text keys are compared as given, untrimmed, with no spelling of NULL turned into NULL; a
    // null key becomes an empty text.
    case tpIS: return v.isNull() ? QVariant(QStringLiteral("")) : QVariant(v.toString());
    }
    return v;
}

} // namespace kivaro::gravacao
