#pragma once

#include <QString>

namespace kivaro {

// Texts received from the company are stored with the XML escapes of the
// download files ("Boutique &amp; Filhos"). Everything that shows a stored text
// passes it through here: the five escapes become their characters again; the
// stored value is never changed.
QString TextoExibido(const QString& armazenado);

// The stored form of a typed search text: the same five escapes, so that a
// typed "&" finds the stored "&amp;".
QString TextoArmazenadoEscapado(const QString& digitado);

} // namespace kivaro
