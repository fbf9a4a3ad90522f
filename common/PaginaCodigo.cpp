#include "common/PaginaCodigo.h"

namespace kivaro {

namespace {

// Code points of the bytes 0x80..0x9F in code page 1252; the five unassigned
// bytes map to the control character of the same number, as Windows does.
constexpr char16_t kFaixa80[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

char byteDe(char16_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<char>(c);
    for (int i = 0; i < 32; ++i)
        if (kFaixa80[i] == c) return static_cast<char>(0x80 + i);
    return '?';
}

} // namespace

QByteArray paraPaginaCodigo(const QString& s) {
    QByteArray r;
    r.reserve(s.size());
    for (int i = 0; i < s.size(); ++i) {
        const QChar c = s.at(i);
        if (c.isHighSurrogate() && i + 1 < s.size() && s.at(i + 1).isLowSurrogate()) {
            r.append('?');  // one character, one "?"
            ++i;
            continue;
        }
        r.append(byteDe(c.unicode()));
    }
    return r;
}

QString dePaginaCodigo(const QByteArray& bytes) {
    QString r;
    r.reserve(bytes.size());
    for (const char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        r.append(b >= 0x80 && b < 0xA0 ? QChar(kFaixa80[b - 0x80]) : QChar(b));
    }
    return r;
}

QString pelaPaginaCodigo(const QString& s) { return dePaginaCodigo(paraPaginaCodigo(s)); }

} // namespace kivaro
