#pragma once

#include <QString>

namespace kivaro {

// Folder of the running executable, without a closing separator. Tests point it
// at a temporary folder.
QString pastaPrograma();
void definirPastaPrograma(const QString& pasta);

// Path of a file or folder under the program folder, with the platform's native
// separators ("XML/DOWN/" becomes "XML\DOWN\" on Windows).
QString caminhoNoPrograma(const QString& relativo);

} // namespace kivaro
