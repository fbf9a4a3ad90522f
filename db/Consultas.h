#pragma once

#include <QString>
#include <QVariant>

namespace kivaro {

// The first column of the first row of a SELECT, as a variant (null when there
// is no row). Errors reach the caller.
QVariant SelectFrom(const QString& sSql);

// A named parameter of the company (table SIS0054) as text: VALOR, "0" when
// VALOR is empty and the parameter is numeric, empty when the row is missing.
QString ObterConfiguracao(const QString& sConfig);

// A text as a quoted SQL literal (single quotes doubled).
QString QuotedStr(const QString& s);

} // namespace kivaro
