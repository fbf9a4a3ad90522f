/*
 * Turns numbers and dates into display text, and reads typed numbers and dates back. A
 * FormatoNumero splits its pattern into sections once, and lerSecao turns each section into a list
 * of items plus counts of integer and decimal placeholders. formatar picks a section by the
 * value's sign, and formatarSecao fills the items from decimal digits produced by the Decimal
 * helpers, so rounding works on decimal digits; QLocale supplies only separators and month and
 * weekday names. FloatToStr gives the general 15-digit form, and FormatDateTime walks a date
 * pattern run by run. StrToFloat and StrToDateTime accept only strict shapes and throw
 * ErroConversao on anything else.
 */
#include "common/FormatoExibicao.h"

#include "common/Decimal.h"
#include "common/ErroConversao.h"

#include <QLocale>
#include <charconv>
#include <cmath>
#include <string>

namespace kivaro {

namespace {

using decimal::Meio;
using decimal::Numero;

// The Decimal helpers produce ASCII digits, so Latin-1 decoding maps each byte to the same
// character.
QString deAscii(const std::string& s) { return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size())); }

// Puts the separator before each digit, except the first, when the number of digits from it to the
// end is a multiple of three: for "1234567" (n=7) separators go before i=1 and i=4, giving
// 1.234.567. The input is digits only, because the sign is written by the caller.
QString agrupar(const QString& inteiros, QChar milhar) {
    QString r;
    const qsizetype n = inteiros.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0) r.append(milhar);
        r.append(inteiros[i]);
    }
    return r;
}

// inteirosMin counts the integer placeholders from the first '0' on: "#,##0" gives inteiros 4,
// primeiroZero 3 and inteirosMin 1. decimaisMin is the position of the last '0' after the point,
// so ".0#" keeps one decimal. A ',' only sets agrupa and adds no item, wherever it stands.
FormatoNumero::Secao lerSecao(const QString& p) {
    FormatoNumero::Secao s;
    bool depoisDoPonto = false;
    int primeiroZero = -1;
    for (qsizetype i = 0; i < p.size(); ++i) {
        const QChar c = p[i];
        FormatoNumero::Item it;
        // A quoted run becomes one literal item, and i lands on the closing quote so that ++i
        // steps past it; without a closing quote the rest of the section is taken.
        if (c == u'\'' || c == u'"') {
            const qsizetype fim = p.indexOf(c, i + 1);
            it.texto = p.mid(i + 1, fim < 0 ? -1 : fim - i - 1);
            i = fim < 0 ? p.size() : fim;
        } else if (c == u'0' || c == u'#') {
            it.tipo = c == u'0' ? FormatoNumero::Item::Zero : FormatoNumero::Item::Cerquilha;
            it.decimal = depoisDoPonto;
            if (depoisDoPonto) {
                ++s.decimais;
                if (c == u'0') s.decimaisMin = s.decimais;
            } else {
                if (c == u'0' && primeiroZero < 0) primeiroZero = s.inteiros;
                ++s.inteiros;
            }
        } else if (c == u'.' && !depoisDoPonto) {
            it.tipo = FormatoNumero::Item::Ponto;
            depoisDoPonto = true;
        } else if (c == u',') {
            s.agrupa = true;
            continue;
        } else {
            it.texto = c;
        }
        s.itens.push_back(it);
    }
    s.inteirosMin = primeiroZero < 0 ? 0 : s.inteiros - primeiroZero;
    return s;
}

} // namespace

// Takes the first character of the default locale's decimal point and group separator; an empty
// string keeps the default from SeparadoresNumero.
SeparadoresNumero separadoresUsuario() {
    const QLocale l;
    SeparadoresNumero s;
    const QString d = l.decimalPoint();
    const QString g = l.groupSeparator();
    if (!d.isEmpty()) s.decimal = d[0];
    if (!g.isEmpty()) s.milhar = g[0];
    return s;
}

// Quoted text is copied into the section text together with its quotes, so lerSecao sees them
// again, and a ';' inside quotes does not split. For example, "0;(0)" gives two sections. An empty
// pattern leaves secoes_ empty, which formatar treats as the general form. A pattern ending in ';'
// still pushes an empty last section.
FormatoNumero::FormatoNumero(const QString& padrao) : padrao_(padrao) {
    // Sections split at ";" outside quotes.
    QString atual;
    QChar aspa;
    for (QChar c : padrao) {
        if (!aspa.isNull()) {
            if (c == aspa) aspa = QChar();
        } else if (c == u'\'' || c == u'"') {
            aspa = c;
        } else if (c == u';') {
            secoes_.push_back(lerSecao(atual));
            atual.clear();
            continue;
        }
        atual.append(c);
    }
    if (!padrao.isEmpty()) secoes_.push_back(lerSecao(atual));
}

// Both read only the first section; with no sections they report 0 and false.
int FormatoNumero::casasDecimais() const { return secoes_.empty() ? 0 : secoes_.front().decimais; }
bool FormatoNumero::agrupa() const { return !secoes_.empty() && secoes_.front().agrupa; }

QString FormatoNumero::formatar(Extended valor) const { return formatar(valor, separadoresUsuario()); }

QString FormatoNumero::formatar(Extended valor, const SeparadoresNumero& sep) const {
    if (secoes_.empty() || !std::isfinite(valor)) return FloatToStr(valor, sep);
    // The section is chosen from the raw value, before rounding, and an empty second or third
    // section falls back to the first, which alone gets comSinal. So -0.004 with "0.00;(0.00)"
    // takes the second section, rounds to zero, and shows (0.00).
    if (valor == 0 && secoes_.size() >= 3 && !secoes_[2].vazia()) return formatarSecao(secoes_[2], valor, false, sep);
    if (valor < 0 && secoes_.size() >= 2 && !secoes_[1].vazia()) return formatarSecao(secoes_[1], valor, false, sep);
    return formatarSecao(secoes_[0], valor, true, sep);
}

QString FormatoNumero::formatarSecao(const Secao& s, Extended valor, bool comSinal,
                                     const SeparadoresNumero& sep) const {
    // The 18 correctly rounded significant digits are rounded once more, in decimal, to the
    // section's places with halves going away from zero; the shown digits come from that decimal
    // result only.
    Numero x = decimal::digitosDe(valor, 18);
    decimal::arredondarCasas(x, s.decimais, Meio::ParaLonge);
    QString inteiros = deAscii(decimal::parteInteira(x));
    // An integer part below 1 is empty, so the padding supplies the zeros the '0' placeholders
    // demand: 0.5 under "#,##0.00" shows 0 before the point.
    if (inteiros.size() < s.inteirosMin) inteiros.prepend(QString(s.inteirosMin - inteiros.size(), u'0'));
    // Grouping runs after padding, so padded zeros are grouped as well.
    if (s.agrupa) inteiros = agrupar(inteiros, sep.milhar);
    // Trailing zeros beyond decimaisMin are dropped: under "0.0#", 1.5 shows one decimal and 1.25
    // shows two.
    QString decimais = deAscii(decimal::parteDecimal(x, s.decimais));
    while (decimais.size() > s.decimaisMin && decimais.endsWith(u'0')) decimais.chop(1);

    QString r;
    // A value shown as zero carries no sign.
    if (comSinal && x.negativo && !x.zero()) r.append(u'-');
    // The whole grouped integer string goes out at the first digit placeholder or point, so
    // integer digits beyond the placeholders still appear; later integer placeholders add nothing.
    bool inteirosEscritos = false;
    int d = 0;
    for (const Item& it : s.itens) {
        switch (it.tipo) {
        case Item::Literal:
            r.append(it.texto);
            break;
        case Item::Zero:
        case Item::Cerquilha:
            if (!inteirosEscritos) {
                r.append(inteiros);
                inteirosEscritos = true;
            }
            if (it.decimal) {
                // Each decimal placeholder takes the next remaining decimal digit; placeholders
                // past the trimmed digits write nothing.
                if (d < decimais.size()) r.append(decimais[d]);
                ++d;
            }
            break;
        case Item::Ponto:
            if (!inteirosEscritos) {
                r.append(inteiros);
                inteirosEscritos = true;
            }
            // The separator appears only when some decimal survives, so "0.##" shows 3 as "3".
            if (!decimais.isEmpty()) r.append(sep.decimal);
            break;
        }
    }
    return r;
}

QString FormatFloat(const QString& sPadrao, Extended valor) { return FormatoNumero(sPadrao).formatar(valor); }

QString FormatFloat(const QString& sPadrao, Extended valor, const SeparadoresNumero& sep) {
    return FormatoNumero(sPadrao).formatar(valor, sep);
}

QString FloatToStr(Extended valor) { return FloatToStr(valor, separadoresUsuario()); }

// The Numero form is 0.d1d2… × 10^ponto, so the written exponent is ponto − 1: 1.5e20 has digits
// "15" and ponto 21, giving 1,5E20, and 1e-7 has ponto -6, giving 1E-7. The plain form covers
// ponto from -4 to 15, that is 0.00001 up to below 10^15.
QString FloatToStr(Extended valor, const SeparadoresNumero& sep) {
    if (std::isnan(valor)) return QStringLiteral("NAN");
    if (std::isinf(valor)) return valor > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    Numero x = decimal::digitosDe(valor, 18);
    decimal::arredondarSignificativos(x, 15);
    if (x.zero()) return QStringLiteral("0");
    QString r;
    if (x.negativo) r.append(u'-');
    const int n = static_cast<int>(x.digitos.size());
    if (x.ponto > 15 || x.ponto < -4) {
        // d[.ddd]E±x
        r.append(QChar::fromLatin1(x.digitos[0]));
        if (n > 1) {
            r.append(sep.decimal);
            r.append(deAscii(x.digitos.substr(1)));
        }
        r.append(QStringLiteral("E%1").arg(x.ponto - 1));
        return r;
    }
    const QString inteiros = deAscii(decimal::parteInteira(x));
    // Magnitudes below 1 have an empty integer part, written as a single 0.
    r.append(inteiros.isEmpty() ? QStringLiteral("0") : inteiros);
    // The digits after the point: digits "125" with ponto 1 (1.25) give 2; when ponto reaches the
    // digit count, no decimals are written.
    const int casas = n - x.ponto;
    if (casas > 0) {
        r.append(sep.decimal);
        r.append(deAscii(decimal::parteDecimal(x, casas)));
    }
    return r;
}

// ---- Dates --------------------------------------------------------------

QString FormatDateTime(const QString& sPadrao, const QDate& dData) {
    // A date alone is formatted at midnight; an invalid date gives an empty text.
    return dData.isValid() ? FormatDateTime(sPadrao, QDateTime(dData, QTime(0, 0))) : QString();
}

// Reads the pattern in runs of one letter, ignoring case, and lets the run length pick the form:
// "d" no padding, "dd" two digits, "ddd" the short weekday name, four or more the long name.
QString FormatDateTime(const QString& sPadrao, const QDateTime& dData) {
    if (!dData.isValid()) return QString();
    const QLocale l;
    const QDate data = dData.date();
    const QTime hora = dData.time();
    QString r;
    bool depoisDeHora = false;  // an "m" right after an hour means minutes
    auto doisDigitos = [](int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    const qsizetype n = sPadrao.size();
    for (qsizetype i = 0; i < n;) {
        const QChar c = sPadrao[i];
        const QChar cl = c.toLower();
        qsizetype k = i;
        while (k < n && sPadrao[k].toLower() == cl) ++k;
        const qsizetype cont = k - i;
        if (c == u'\'' || c == u'"') {
            const qsizetype fim = sPadrao.indexOf(c, i + 1);
            r.append(sPadrao.mid(i + 1, fim < 0 ? -1 : fim - i - 1));
            // The closing quote is skipped; an unclosed quote takes the rest of the pattern.
            i = fim < 0 ? n : fim + 1;
            continue;
        }
        // Matches "am/pm" in any case but always writes lower-case am or pm; an 'a' that starts
        // anything else falls to the default branch and is copied.
        if (cl == u'a' && sPadrao.mid(i, 5).compare(QLatin1String("am/pm"), Qt::CaseInsensitive) == 0) {
            r.append(hora.hour() < 12 ? QStringLiteral("am") : QStringLiteral("pm"));
            i += 5;
            continue;
        }
        switch (cl.unicode()) {
        case u'd':
            if (cont == 1) r.append(QString::number(data.day()));
            else if (cont == 2) r.append(doisDigitos(data.day()));
            else if (cont == 3) r.append(l.dayName(data.dayOfWeek(), QLocale::ShortFormat));
            else r.append(l.dayName(data.dayOfWeek(), QLocale::LongFormat));
            depoisDeHora = false;
            break;
        case u'm':
            // Only "m" or "mm" after an hour means minutes; in "hh:mm" the ':' run leaves
            // depoisDeHora set, and "mmm" after an hour is still a month name.
            if (depoisDeHora && cont <= 2) {
                r.append(cont == 1 ? QString::number(hora.minute()) : doisDigitos(hora.minute()));
            } else if (cont == 1) {
                r.append(QString::number(data.month()));
            } else if (cont == 2) {
                r.append(doisDigitos(data.month()));
            } else if (cont == 3) {
                r.append(l.monthName(data.month(), QLocale::ShortFormat));
            } else {
                r.append(l.monthName(data.month(), QLocale::LongFormat));
            }
            depoisDeHora = false;
            break;
        case u'y':
            // One or two letters write the year modulo 100 as two digits (2024 gives 24); three or
            // more pad to at least four digits.
            if (cont <= 2) r.append(doisDigitos(data.year() % 100));
            else r.append(QStringLiteral("%1").arg(data.year(), 4, 10, QLatin1Char('0')));
            depoisDeHora = false;
            break;
        case u'h':
            r.append(cont == 1 ? QString::number(hora.hour()) : doisDigitos(hora.hour()));
            depoisDeHora = true;
            break;
        case u'n':
            r.append(cont == 1 ? QString::number(hora.minute()) : doisDigitos(hora.minute()));
            depoisDeHora = false;
            break;
        case u's':
            r.append(cont == 1 ? QString::number(hora.second()) : doisDigitos(hora.second()));
            depoisDeHora = false;
            break;
        case u'z':
            // "z" and "zz" write milliseconds unpadded; "zzz" or longer pads them to three digits.
            r.append(cont < 3 ? QString::number(hora.msec()) : QStringLiteral("%1").arg(hora.msec(), 3, 10, QLatin1Char('0')));
            depoisDeHora = false;
            break;
        default:
            // Separators and other text stand as they are; they do not break the
            // hour-minute link ("hh:mm").
            r.append(sPadrao.mid(i, cont));
            break;
        }
        i = k;
    }
    return r;
}

// ---- Reading ------------------------------------------------------------

Extended StrToFloat(const QString& s) { return StrToFloat(s, separadoresUsuario()); }

// Rebuilds the text as a plain ASCII number for std::from_chars: the user's decimal separator
// becomes '.', a '+' is dropped, and any other character fails, including a thousands separator or
// a second decimal separator. A sign is accepted only first or right after the exponent letter, so
// "1,5e-3" with ',' becomes "1.5e-3".
Extended StrToFloat(const QString& s, const SeparadoresNumero& sep) {
    const QString t = s.trimmed();
    std::string a;
    bool digitos = false, ponto = false, expoente = false, digitosExpoente = false;
    bool ok = !t.isEmpty();
    for (qsizetype i = 0; i < t.size() && ok; ++i) {
        const QChar c = t[i];
        if (c.unicode() >= u'0' && c.unicode() <= u'9') {
            a.push_back(static_cast<char>(c.unicode()));
            (expoente ? digitosExpoente : digitos) = true;
        } else if ((c == u'-' || c == u'+') && (i == 0 || (expoente && (t[i - 1] == u'e' || t[i - 1] == u'E')))) {
            if (c == u'-') a.push_back('-');
        } else if (c == sep.decimal && !ponto && !expoente) {
            a.push_back('.');
            ponto = true;
        } else if ((c == u'e' || c == u'E') && digitos && !expoente) {
            a.push_back('e');
            expoente = true;
        } else {
            ok = false;
        }
    }
    // "-", "5e" and "5e+" fail here because digits are missing.
    ok = ok && digitos && (!expoente || digitosExpoente);
    Extended v = 0;
    if (ok) {
        const auto r = std::from_chars(a.data(), a.data() + a.size(), v);
        // from_chars must consume the whole buffer; an out-of-range value sets an error code and
        // fails too.
        ok = r.ec == std::errc() && r.ptr == a.data() + a.size();
    }
    if (!ok) throw ErroConversao(QStringLiteral("'%1' não é um valor de ponto flutuante válido").arg(s));
    return v;
}

// Splits at the first space into date and time. Day and month take one or two digits and the year
// one, two or four; three-digit years are refused. A year of up to two digits adds 2000, so
// "5/3/24" is 5 March 2024, and QDate rejects days that do not exist, such as 31/04.
QDateTime StrToDateTime(const QString& s) {
    const QString t = s.trimmed();
    auto erro = [&]() { return ErroConversao(QStringLiteral("'%1' não é uma data e hora válida").arg(s)); };
    const qsizetype espaco = t.indexOf(u' ');
    const QString parteData = espaco < 0 ? t : t.left(espaco);
    const QString parteHora = espaco < 0 ? QString() : t.mid(espaco + 1).trimmed();
    const QStringList d = parteData.split(u'/');
    if (d.size() != 3) throw erro();
    auto numero = [](const QString& x, int maxDigitos, bool& ok) {
        ok = !x.isEmpty() && x.size() <= maxDigitos;
        for (QChar c : x)
            if (c.unicode() < u'0' || c.unicode() > u'9') ok = false;
        return ok ? x.toInt() : 0;
    };
    bool ok1, ok2, ok3;
    const int dia = numero(d[0], 2, ok1);
    const int mes = numero(d[1], 2, ok2);
    int ano = numero(d[2], 4, ok3);
    if (!ok1 || !ok2 || !ok3 || d[2].size() == 3) throw erro();
    if (d[2].size() <= 2) ano += 2000;
    const QDate data(ano, mes, dia);
    if (!data.isValid()) throw erro();
    // Without a time part the result is midnight.
    QTime hora(0, 0);
    if (!parteHora.isEmpty()) {
        QString h = parteHora;
        int ms = 0;
        const qsizetype p = h.indexOf(u'.');
        // The text after the first '.' must be one to three digits and is read as an integer count
        // of milliseconds, so ".5" gives 5 ms.
        if (p >= 0) {
            bool ok;
            ms = numero(h.mid(p + 1), 3, ok);
            if (!ok) throw erro();
            h = h.left(p);
        }
        const QStringList partes = h.split(u':');
        if (partes.size() < 2 || partes.size() > 3) throw erro();
        // c starts true so that a missing seconds part passes the check below.
        bool a, b, c = true;
        const int hh = numero(partes[0], 2, a);
        const int mm = numero(partes[1], 2, b);
        const int ss = partes.size() == 3 ? numero(partes[2], 2, c) : 0;
        if (!a || !b || !c) throw erro();
        hora = QTime(hh, mm, ss, ms);
        // QTime rejects hours above 23 and minutes or seconds above 59.
        if (!hora.isValid()) throw erro();
    }
    return QDateTime(data, hora);
}

} // namespace kivaro
