#pragma once

#include <QString>

namespace kivaro {

// Key generators (table CAD0000, one row per "AI_" + table + "_" + column).

// Hands out the next number of a generator, already stored. One atomic
// statement; a missing generator row is created.
int AutoIncrement(const QString& sCampo);

// The greatest value of a column plus 1 (1 for an empty table); nothing stored.
int AutoInc(const QString& sCampo, const QString& sTabela);

// Raises the order-number generator to the highest order code in use.
void AtualizaGenerator();

} // namespace kivaro
