#pragma once

#include <QString>

namespace kivaro {

// The installation's database script (base tables and starting rows, before
// the numbered migrations).
QString scriptBancoInstalacao();

// Writes a new installation database at `caminho` (creating its folder). Fails
// with Erro when the file already exists or the script fails; a half-written
// file is removed.
void criarBancoInstalacao(const QString& caminho);

} // namespace kivaro
