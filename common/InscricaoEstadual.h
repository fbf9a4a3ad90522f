#pragma once

#include <QString>

namespace kivaro {

// Validator of state tax registrations (inscrição estadual) of the 27 states,
// by each state's length, prefix and check-digit rule. ".", "-", "/" and blanks
// are ignored; "ISENTO" (any case) is accepted for any known state.
namespace ie {

// True when `uf` (two letters, any case) is one of the 27 states.
bool ufConhecida(const QString& uf);
// True when `inscricao` is a valid registration of the state `uf`. An unknown
// state or a number of the wrong form is invalid.
bool valida(const QString& inscricao, const QString& uf);

} // namespace ie
} // namespace kivaro
