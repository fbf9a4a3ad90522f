/*
 * Field is a small handle (record set pointer plus field index) that sends every read, write and
 * definition change to its RecordSet. The valores functions convert between the value forms:
 * converter turns values into each field type's in-memory form, deTexto reads typed pt-BR text,
 * paraTexto and exibir produce editing and display text, and paraBanco produces the stored form.
 * The number formatter and the mask engine are process-wide statics that start empty and are
 * replaced through definirFormatadorNumero and definirMotorMascara. Display falls back to plain
 * pt-BR text while they are unbound.
 */
#include "platform/dataset/Field.h"

#include "platform/dataset/TextoExibido.h"

#include "platform/Erro.h"
#include "platform/dataset/RecordSet.h"
#include "platform/dialogs/TextosPadrao.h"

#include <QLocale>
#include <QMetaType>
#include <cmath>
#include <optional>

namespace kivaro {

FieldDef FieldDef::make(const QString& name, FieldType type, int size) {
    FieldDef d;
    d.name = name;
    d.type = type;
    d.size = size;
    return d;
}

FieldDef FieldDef::sum(const QString& name, const QString& of) { return aggregateField(name, AggregateFunction::Sum, of); }

// Aggregate fields are always Decimal, even for Count, and are marked not written and read-only,
// so isWritable and editableByUser are false for them.
FieldDef FieldDef::aggregateField(const QString& name, AggregateFunction f, const QString& of) {
    FieldDef d = make(name, FieldType::Decimal);
    d.kind = FieldKind::Aggregate;
    d.aggregate = f;
    d.aggregateOf = of;
    d.written = false;
    d.readOnly = true;
    return d;
}

// ---- Field -------------------------------------------------------------------

const FieldDef& Field::def() const { return rs_->fieldDef(index_); }
// These calls dereference rs_ without checking isValid, so they need a handle built with a record
// set.
QVariant Field::value() const { return rs_->readField(index_); }
void Field::setValue(const QVariant& v) const { rs_->writeField(index_, v); }
QVariant Field::oldValue() const { return rs_->oldValueOf(index_); }

void Field::setDisplayLabel(const QString& label) const {
    // Each display setter edits only its own FieldDef member, through the record set's
    // changeFieldDef callback.
    rs_->changeFieldDef(index_, [&](FieldDef& d) { d.label = label; });
}
void Field::setDisplayFormat(const QString& format) const {
    rs_->changeFieldDef(index_, [&](FieldDef& d) { d.displayFormat = format; });
}
void Field::setVisible(bool visible) const {
    rs_->changeFieldDef(index_, [&](FieldDef& d) { d.visible = visible; });
}
void Field::setReadOnly(bool readOnly) const {
    rs_->changeFieldDef(index_, [&](FieldDef& d) { d.readOnly = readOnly; });
}
void Field::setUserReadOnly(bool readOnly) const {
    rs_->changeFieldDef(index_, [&](FieldDef& d) { d.userReadOnly = readOnly; });
}

QString Field::asString() const {
    const QVariant v = value();
    // Null and invalid values give an empty string. Everything else uses the editing form of
    // paraTexto, never the display format.
    if (!v.isValid() || v.isNull()) return QString();
    return valores::paraTexto(def(), v);
}

qlonglong Field::asInteger() const {
    const QVariant v = value();
    // Doubles are rounded to the nearest integer, with halves going away from zero: 2.5 gives 3
    // and -2.5 gives -3. Other types use toLongLong, so non-numeric text gives 0.
    if (v.typeId() == QMetaType::Double) return static_cast<qlonglong>(std::llround(v.toDouble()));
    return v.toLongLong();
}

double Field::asFloat() const { return value().toDouble(); }

QDate Field::asDate() const {
    const QVariant v = value();
    // A date-time gives its date and drops the time. asDateTime below does the reverse and puts a
    // plain date at midnight.
    if (v.typeId() == QMetaType::QDateTime) return v.toDateTime().date();
    return v.toDate();
}

QDateTime Field::asDateTime() const {
    const QVariant v = value();
    if (v.typeId() == QMetaType::QDate) return QDateTime(v.toDate(), QTime(0, 0));
    return v.toDateTime();
}

QByteArray Field::asBytes() const { return value().toByteArray(); }

QString Field::displayText() const { return rs_->displayTextAt(-1, index_); }

QString Field::editText() const {
    // A field's getText handler, when present, is called with false and replaces the default text
    // entirely.
    if (auto it = rs_->fieldHandlers(index_); it && it->getText) return it->getText(*this, false);
    return asString();
}

void Field::setText(const QString& text) const {
    // A setText handler takes over the whole conversion. Without one, the text is parsed by
    // deTexto and then written through setValue, which converts it again to the field type.
    if (auto it = rs_->fieldHandlers(index_); it && it->setText) {
        it->setText(*this, text);
        return;
    }
    setValue(valores::deTexto(def(), text));
}

// ---- Conversions ---------------------------------------------------------------

namespace {

// Function-local statics, so they exist before any definir call. Callers test them for emptiness
// before use.
FormatadorNumero& formatadorNumero() {
    static FormatadorNumero f;
    return f;
}

MotorMascara& motor() {
    static MotorMascara m;
    return m;
}

const QLocale& ptBR() {
    static const QLocale l = [] {
        QLocale x(QLocale::Portuguese, QLocale::Brazil);
        // OmitGroupSeparator only changes output: 1234.5 is written "1234,5" rather than
        // "1.234,5".
        x.setNumberOptions(QLocale::OmitGroupSeparator);
        return x;
    }();
    return l;
}

bool nulo(const QVariant& v) { return !v.isValid() || v.isNull(); }

// A standard text with its "%s" markers replaced in order.
QString texto(TextoPadrao t, const QString& a, const QString& b = QString()) {
    QString s = textoPadrao(t);
    // The second marker is searched for after the inserted first argument, so a "%s" inside that
    // argument is not replaced. With one marker, the second argument is dropped.
    int i = s.indexOf(QLatin1String("%s"));
    if (i >= 0) s.replace(i, 2, a);
    i = s.indexOf(QLatin1String("%s"), i < 0 ? 0 : i + a.size());
    if (i >= 0) s.replace(i, 2, b);
    return s;
}

bool numerico(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Short: case QMetaType::UShort: case QMetaType::Long: case QMetaType::ULong:
    // Bool counts as numeric, so true converts to 1 in Integer and Decimal fields.
    case QMetaType::Double: case QMetaType::Float: case QMetaType::Bool:
        return true;
    default:
        return false;
    }
}

// The form the database stores ("yyyy-MM-dd[ HH:mm[:ss[.zzz]]]", "T" allowed
// between date and time), read without the general parser: record sets read
// it for every row.
std::optional<QDateTime> dataHoraArmazenada(QStringView t) {
    // Reads n decimal digits starting at de into r. It fails if the run passes the end of the text
    // or holds a non-digit.
    auto numero = [&t](qsizetype de, qsizetype n, int& r) {
        if (de + n > t.size()) return false;
        r = 0;
        for (qsizetype i = de; i < de + n; ++i) {
            const char16_t c = t[i].unicode();
            if (c < u'0' || c > u'9') return false;
            r = r * 10 + (c - u'0');
        }
        return true;
    };
    int a, m, d, h = 0, mi = 0, se = 0, ms = 0;
    // The date part needs at least 10 characters, hyphens at positions 4 and 7, and only digits in
    // the year, month and day slots.
    if (t.size() < 10 || t[4] != u'-' || t[7] != u'-' || !numero(0, 4, a) || !numero(5, 2, m) || !numero(8, 2, d))
        return std::nullopt;
    qsizetype p = 10;
    if (t.size() > p) {
        // Any text after the date must be a space or "T", two hour digits, ":" at position 13 and
        // two minute digits, so at least 16 characters.
        if ((t[p] != u' ' && t[p] != u'T') || !numero(p + 1, 2, h) || t.size() < p + 6 || t[p + 3] != u':' ||
            !numero(p + 4, 2, mi))
            return std::nullopt;
        p += 6;
        if (t.size() > p) {
            if (t[p] != u':' || !numero(p + 1, 2, se)) return std::nullopt;
            p += 3;
            if (t.size() > p) {
                // A fraction must be "." followed by exactly three digits that end the text. ".5"
                // or ".1234" is refused, and so is anything after the milliseconds.
                if (t[p] != u'.' || t.size() != p + 4 || !numero(p + 1, 3, ms)) return std::nullopt;
                p += 4;
            }
        }
    }
    const QDate data(a, m, d);
    const QTime hora(h, mi, se, ms);
    // QDate and QTime validity reject out-of-range parts such as month 13, day 30 of February or
    // hour 24, even though the layout matched.
    if (!data.isValid() || !hora.isValid()) return std::nullopt;
    return QDateTime(data, hora);
}

QDateTime dataHoraDeTexto(const QString& s) {
    const QString t = s.trimmed();
    // The fast path handles the stored form. Only text it refuses reaches the format list, which
    // ends with the pt-BR day-first forms.
    if (auto rapida = dataHoraArmazenada(t)) return *rapida;
    static const char* formatos[] = {"yyyy-MM-dd HH:mm:ss.zzz", "yyyy-MM-dd HH:mm:ss", "yyyy-MM-ddTHH:mm:ss.zzz",
                                     "yyyy-MM-ddTHH:mm:ss", "yyyy-MM-dd HH:mm", "yyyy-MM-dd",
                                     "dd/MM/yyyy HH:mm:ss", "dd/MM/yyyy HH:mm", "dd/MM/yyyy", "d/M/yyyy"};
    for (const char* f : formatos) {
        QDateTime d = QDateTime::fromString(t, QString::fromLatin1(f));
        if (d.isValid()) return d;
        // When the full date-time parse fails, the same format is tried as a date alone and taken
        // at midnight.
        QDate so = QDate::fromString(t, QString::fromLatin1(f));
        if (so.isValid()) return QDateTime(so, QTime(0, 0));
    }
    // The last resort is ISO parsing; the result is invalid when nothing fits.
    return QDateTime::fromString(t, Qt::ISODate);
}

// deTexto treats a date text with no digits at all, such as only separators and blanks, as null
// instead of an error.
bool semDigitos(const QString& s) {
    for (QChar c : s)
        if (c.isDigit()) return false;
    return true;
}

// Delphi-style date format ("dd/mm/yyyy hh:nn") → Qt format.
QString formatoDataQt(const QString& f) {
    QString out;
    // Letters are matched in lower case, but literal text is copied from the original f, so its
    // case is kept. "dd/mm/yyyy hh:nn" becomes "dd/MM/yyyy HH:mm".
    const QString s = f.toLower();
    bool depoisDeHora = false;
    for (int i = 0; i < s.size();) {
        auto repete = [&](QChar c) {
            int n = 0;
            while (i + n < s.size() && s[i + n] == c) ++n;
            return n;
        };
        const QChar c = s[i];
        // Text in single or double quotes becomes a single-quoted Qt literal. An unclosed quote
        // runs to the end of the format.
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            int fim = s.indexOf(c, i + 1);
            if (fim < 0) fim = s.size();
            out += QLatin1Char('\'') + f.mid(i + 1, fim - i - 1) + QLatin1Char('\'');
            i = fim + 1;
            continue;
        }
        const int n = repete(c);
        if (c == QLatin1Char('d')) out += QString(qMin(n, 4), QLatin1Char('d'));
        else if (c == QLatin1Char('y')) out += n <= 2 ? QStringLiteral("yy") : QStringLiteral("yyyy");
        else if (c == QLatin1Char('h')) out += QString(qMin(n, 2), QLatin1Char('H'));
        else if (c == QLatin1Char('n')) out += QString(qMin(n, 2), QLatin1Char('m'));
        else if (c == QLatin1Char('s')) out += QString(qMin(n, 2), QLatin1Char('s'));
        else if (c == QLatin1Char('z')) out += QStringLiteral("zzz");
        else if (c == QLatin1Char('m')) out += depoisDeHora ? QString(qMin(n, 2), QLatin1Char('m')) : QString(qMin(n, 4), QLatin1Char('M'));
        else if (c.isLetter()) out += QLatin1Char('\'') + f.mid(i, n) + QLatin1Char('\'');
        else out += f.mid(i, n);
        // The hour flag survives separators such as ":" or spaces and is cleared by any other
        // letter.
        if (c == QLatin1Char('h')) depoisDeHora = true;
        else if (c.isLetter()) depoisDeHora = false;
        i += n;
    }
    return out;
}

} // namespace

void definirFormatadorNumero(FormatadorNumero f) { formatadorNumero() = std::move(f); }
void definirMotorMascara(MotorMascara m) { motor() = std::move(m); }
const MotorMascara& motorMascara() { return motor(); }

namespace valores {

QDateTime lerDataHora(const QString& texto) { return dataHoraDeTexto(texto); }

QVariant converter(const FieldDef& def, const QVariant& v) {
    if (nulo(v)) return QVariant();
    // Values read from the database mostly come in the field's own type: kept
    // as they are (shared, not copied), as the conversions below would give them.
    switch (v.typeId()) {
    case QMetaType::LongLong:
        if (def.type == FieldType::Integer) return v;
        break;
    case QMetaType::Double:
        if (def.type == FieldType::Decimal && std::isfinite(*static_cast<const double*>(v.constData()))) return v;
        break;
    case QMetaType::QString:
        if (def.type == FieldType::Memo ||
            ((def.type == FieldType::Text || def.type == FieldType::FixedText) &&
             (def.size <= 0 || static_cast<const QString*>(v.constData())->size() <= def.size)))
            return v;
        break;
    default: break;
    }
    switch (def.type) {
    case FieldType::Integer: {
        if (numerico(v)) {
            const double d = v.toDouble();
            if (!std::isfinite(d)) throw Erro(textoPadrao(TextoPadrao::EstouroNumerico));
            // Numeric doubles are rounded to the nearest integer. Infinity and NaN throw the
            // overflow message instead.
            if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float)
                return QVariant(static_cast<qlonglong>(std::llround(d)));
            return QVariant(v.toLongLong());
        }
        const QString s = v.toString().trimmed();
        if (s.isEmpty()) return QVariant();
        bool ok = false;
        const qlonglong n = s.toLongLong(&ok);
        if (ok) return QVariant(n);
        const double d = QLocale::c().toDouble(s, &ok);
        // Integer text that is not a plain integer is read as a C-locale number and accepted only
        // if it has no fraction: "12.0" gives 12, while "12.5" throws with the quoted text and the
        // field label.
        if (ok && std::isfinite(d) && d == std::floor(d)) return QVariant(static_cast<qlonglong>(d));
        throw Erro(texto(TextoPadrao::InteiroInvalido, QLatin1Char('\'') + s + QLatin1Char('\''), def.displayLabel()));
    }
    case FieldType::Decimal: {
        if (numerico(v)) {
            const double d = v.toDouble();
            if (!std::isfinite(d)) throw Erro(textoPadrao(TextoPadrao::EstouroNumerico));
            return QVariant(d);
        }
        const QString s = v.toString().trimmed();
        if (s.isEmpty()) return QVariant();
        bool ok = false;
        double d = QLocale::c().toDouble(s, &ok);
        // The C locale is tried first, then pt-BR: "1.5" gives 1.5, and "1,5" fails in C and gives
        // 1.5 in pt-BR. So "1.234" is read as 1.234, not 1234.
        if (!ok) d = ptBR().toDouble(s, &ok);
        if (ok && std::isfinite(d)) return QVariant(d);
        throw Erro(texto(TextoPadrao::DecimalInvalido, QLatin1Char('\'') + s + QLatin1Char('\''), def.displayLabel()));
    }
    case FieldType::Text:
    case FieldType::FixedText:
    case FieldType::Memo: {
        QString s = v.typeId() == QMetaType::QByteArray ? QString::fromUtf8(v.toByteArray()) : v.toString();
        // Byte arrays are decoded as UTF-8. Text and FixedText longer than a positive size are
        // cut: size 5 turns "abcdefg" into "abcde". Memo is never cut.
        if (def.size > 0 && def.type != FieldType::Memo && s.size() > def.size) s.truncate(def.size);
        return QVariant(s);
    }
    case FieldType::Date: {
        // Invalid date objects become null instead of raising an error. Only unparseable text
        // throws.
        if (v.typeId() == QMetaType::QDate) return v.toDate().isValid() ? v : QVariant();
        if (v.typeId() == QMetaType::QDateTime) return v.toDateTime().isValid() ? QVariant(v.toDateTime().date()) : QVariant();
        const QString s = v.toString().trimmed();
        if (s.isEmpty()) return QVariant();
        const QDateTime d = dataHoraDeTexto(s);
        if (!d.isValid()) throw Erro(texto(TextoPadrao::DataInvalida, QLatin1Char('\'') + s + QLatin1Char('\'')));
        return QVariant(d.date());
    }
    case FieldType::DateTime: {
        if (v.typeId() == QMetaType::QDateTime) return v.toDateTime().isValid() ? v : QVariant();
        if (v.typeId() == QMetaType::QDate)
            return v.toDate().isValid() ? QVariant(QDateTime(v.toDate(), QTime(0, 0))) : QVariant();
        const QString s = v.toString().trimmed();
        if (s.isEmpty()) return QVariant();
        const QDateTime d = dataHoraDeTexto(s);
        if (!d.isValid()) throw Erro(texto(TextoPadrao::DataHoraInvalida, QLatin1Char('\'') + s + QLatin1Char('\'')));
        return QVariant(d);
    }
    case FieldType::Bytes:
        return QVariant(v.toByteArray());
    }
    return v;
}

QVariant deTexto(const FieldDef& def, const QString& t) {
    const QString s = t.trimmed();
    switch (def.type) {
    case FieldType::Integer: {
        if (s.isEmpty()) return QVariant();
        bool ok = false;
        qlonglong n = s.toLongLong(&ok);
        // Plain digits are tried first, then pt-BR, which accepts its group separator: "1.234"
        // gives 1234.
        if (!ok) n = ptBR().toLongLong(s, &ok);
        if (!ok) n = QLocale(QLocale::Portuguese, QLocale::Brazil).toLongLong(s, &ok);
        if (ok) return QVariant(n);
        throw Erro(texto(TextoPadrao::InteiroInvalido, QLatin1Char('\'') + s + QLatin1Char('\''), def.displayLabel()));
    }
    case FieldType::Decimal: {
        if (s.isEmpty()) return QVariant();
        bool ok = false;
        // pt-BR is tried first: "1.234,5" gives 1234.5. "1.5" fails there because the grouping is
        // wrong. Since it has no comma, it is retried in C and gives 1.5. A text with a comma that
        // pt-BR refuses throws.
        double d = QLocale(QLocale::Portuguese, QLocale::Brazil).toDouble(s, &ok);
        if (!ok && !s.contains(QLatin1Char(','))) d = QLocale::c().toDouble(s, &ok);
        if (ok && std::isfinite(d)) return QVariant(d);
        throw Erro(texto(TextoPadrao::DecimalInvalido, QLatin1Char('\'') + s + QLatin1Char('\''), def.displayLabel()));
    }
    case FieldType::Date:
    case FieldType::DateTime: {
        // Only the day-first forms are accepted here, unlike converter. A Date field keeps only
        // the date part of what was parsed.
        if (semDigitos(s)) return QVariant();
        static const char* formatos[] = {"dd/MM/yyyy HH:mm:ss", "dd/MM/yyyy HH:mm", "dd/MM/yyyy", "d/M/yyyy"};
        for (const char* f : formatos) {
            QDateTime d = QDateTime::fromString(s, QString::fromLatin1(f));
            if (!d.isValid()) {
                QDate so = QDate::fromString(s, QString::fromLatin1(f));
                if (so.isValid()) d = QDateTime(so, QTime(0, 0));
            }
            if (d.isValid()) return def.type == FieldType::Date ? QVariant(d.date()) : QVariant(d);
        }
        throw Erro(texto(def.type == FieldType::Date ? TextoPadrao::DataInvalida : TextoPadrao::DataHoraInvalida,
                         QLatin1Char('\'') + s + QLatin1Char('\'')));
    }
    case FieldType::Bytes:
        // The untrimmed text is used, so leading and trailing spaces stay in the bytes.
        return QVariant(t.toUtf8());
    default:
        // Text types go through converter with the untrimmed text, so spaces are kept and the size
        // limit still applies.
        return converter(def, QVariant(t));
    }
}

QString paraTexto(const FieldDef& def, const QVariant& v) {
    if (nulo(v)) return QString();
    switch (def.type) {
    case FieldType::Integer: return QString::number(v.toLongLong());
    // The shortest decimal that round-trips, with a comma: 1234.5 gives "1234,5" and 2.0 gives
    // "2".
    case FieldType::Decimal: return ptBR().toString(v.toDouble(), 'f', QLocale::FloatingPointShortest);
    case FieldType::Date: return v.toDate().toString(QStringLiteral("dd/MM/yyyy"));
    case FieldType::DateTime: {
        const QDateTime d = v.toDateTime();
        // A date-time at exactly midnight shows only its date.
        if (d.time() == QTime(0, 0)) return d.toString(QStringLiteral("dd/MM/yyyy"));
        return d.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    }
    case FieldType::Bytes: return QStringLiteral("(BLOB)");
    default: return v.toString();
    }
}

QString exibir(const FieldDef& def, const QVariant& v) {
    if (nulo(v)) return QString();
    switch (def.type) {
    case FieldType::Integer:
    case FieldType::Decimal:
        // Integer values are formatted as double. The formatter is used only when both a format
        // and a bound formatter exist.
        if (!def.displayFormat.isEmpty() && formatadorNumero()) return formatadorNumero()(v.toDouble(), def.displayFormat);
        return paraTexto(def, v);
    case FieldType::Date:
    case FieldType::DateTime:
        if (!def.displayFormat.isEmpty()) {
            // Plain dates are put at midnight so one conversion handles both types. The format is
            // translated on every call.
            const QDateTime d = v.typeId() == QMetaType::QDate ? QDateTime(v.toDate(), QTime(0, 0)) : v.toDateTime();
            return d.toString(formatoDataQt(def.displayFormat));
        }
        return paraTexto(def, v);
    case FieldType::Text:
    case FieldType::FixedText:
        // The mask is applied only when the engine's formatar is bound. Otherwise the text goes
        // through TextoExibido unmasked.
        if (!def.editMask.isEmpty() && motor().formatar) return motor().formatar(def.editMask, v.toString());
        return TextoExibido(v.toString());
    case FieldType::Memo:
        return TextoExibido(paraTexto(def, v));
    default:
        return paraTexto(def, v);
    }
}

QVariant paraBanco(const FieldDef& def, const QVariant& v) {
    if (nulo(v)) return QVariant();
    switch (def.type) {
    // Dates and date-times become strings. Every other type is passed on as it is.
    case FieldType::Date: return QVariant(v.toDate().toString(QStringLiteral("yyyy-MM-dd")));
    case FieldType::DateTime: return QVariant(v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    default: return v;
    }
}

FieldType tipoDe(const QVariant& exemplo, int metaTypeId) {
    auto porTipo = [](int t, bool& ok) {
        ok = true;
        switch (t) {
        case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
        case QMetaType::Short: case QMetaType::UShort: case QMetaType::Long: case QMetaType::ULong:
            return FieldType::Integer;
        case QMetaType::Double: case QMetaType::Float:
            return FieldType::Decimal;
        case QMetaType::QByteArray:
            return FieldType::Bytes;
        default:
            ok = false;
            return FieldType::Text;
        }
    };
    bool ok = false;
    // The declared meta type decides first and a non-null sample second. Anything else, Bool
    // included, becomes Text: an unknown declared type with a double sample gives Decimal.
    FieldType t = porTipo(metaTypeId, ok);
    if (ok) return t;
    if (exemplo.isValid() && !exemplo.isNull()) {
        t = porTipo(exemplo.typeId(), ok);
        if (ok) return t;
    }
    return FieldType::Text;
}

} // namespace valores
} // namespace kivaro
