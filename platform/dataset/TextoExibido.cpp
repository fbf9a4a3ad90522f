/*
 * Converts between the stored form of texts, which carries five XML character escapes, and the
 * plain form the user sees or types. TextoExibido undoes the escapes in one left-to-right scan.
 * TextoArmazenadoEscapado applies them to a typed search text so that it compares equal with
 * stored values.
 */
#include "platform/dataset/TextoExibido.h"

namespace kivaro {

namespace {
struct Escape {
    QLatin1StringView codigo;
    QChar caractere;
};
constexpr Escape escapes[] = {
    {QLatin1StringView("&amp;"), QLatin1Char('&')},  {QLatin1StringView("&lt;"), QLatin1Char('<')},
    {QLatin1StringView("&gt;"), QLatin1Char('>')},   {QLatin1StringView("&quot;"), QLatin1Char('"')},
    {QLatin1StringView("&apos;"), QLatin1Char('\'')},
};
} // namespace

QString TextoExibido(const QString& armazenado) {
    qsizetype i = armazenado.indexOf(QLatin1Char('&'));
    // Without any '&' there is nothing to undo, so the input comes back as it is and no copy is
    // built.
    if (i < 0) return armazenado;
    // One pass from left to right: "&amp;lt;" shows as "&lt;", as it was sent.
    QString r;
    r.reserve(armazenado.size());
    // Everything before the first '&' is copied at once, and the loop starts on that '&'.
    r.append(QStringView(armazenado).left(i));
    while (i < armazenado.size()) {
        const QChar c = armazenado.at(i);
        bool trocado = false;
        if (c == QLatin1Char('&')) {
            for (const Escape& e : escapes) {
                // An unknown or unfinished escape, such as "&copy;" or a trailing "&", matches no
                // entry and is copied one character at a time.
                if (QStringView(armazenado).mid(i).startsWith(e.codigo)) {
                    r.append(e.caractere);
                    i += e.codigo.size();
                    trocado = true;
                    break;
                }
            }
        }
        if (!trocado) {
            r.append(c);
            ++i;
        }
    }
    return r;
}

QString TextoArmazenadoEscapado(const QString& digitado) {
    QString r = digitado;
    // '&' must be replaced first. Done later, it would also escape the '&' of the escapes just
    // inserted, so "<" would end as "&amp;lt;".
    r.replace(QLatin1Char('&'), QLatin1String("&amp;"));
    r.replace(QLatin1Char('<'), QLatin1String("&lt;"));
    r.replace(QLatin1Char('>'), QLatin1String("&gt;"));
    r.replace(QLatin1Char('"'), QLatin1String("&quot;"));
    r.replace(QLatin1Char('\''), QLatin1String("&apos;"));
    return r;
}

} // namespace kivaro
