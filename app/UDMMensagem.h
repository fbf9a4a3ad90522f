#pragma once

namespace kivaro {

// Number of company notices not yet read (rows whose LIDA is empty are not counted).
int TemMensagensNaoLida();

} // namespace kivaro
