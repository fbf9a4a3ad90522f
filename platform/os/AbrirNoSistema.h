#pragma once

#include <QString>
#include <functional>

namespace kivaro {

// The desktop's "open" of a file or web address (the default program for a
// file, the browser for an address). False when the desktop refused it.
bool AbrirNoSistema(const QString& arquivoOuEndereco);

// Test-only: replaces the desktop's open (an empty function puts it back).
void definirAberturaNoSistema(std::function<bool(const QString&)> abrir);

} // namespace kivaro
