#pragma once

#include <QByteArray>
#include <QString>

namespace kivaro {

// The representatives' systems use the Western Windows code page (1252). Text
// that passes "through the system code page" loses every character outside it,
// which comes back as "?".
QByteArray paraPaginaCodigo(const QString& s);
QString dePaginaCodigo(const QByteArray& bytes);
// Round trip through the code page.
QString pelaPaginaCodigo(const QString& s);

} // namespace kivaro
