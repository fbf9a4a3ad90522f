#pragma once

// The Windows shell's "open" of a file or address, in plain C++.

#include <string>

namespace kivaro::win {

// ShellExecute with the "open" verb: a program (the downloaded installer) is
// started, a document opens in its program, an address in the browser. True
// when the shell accepted it. `alvo` is UTF-16, with backslashes in paths.
bool abrirNoShell(const std::wstring& alvo);

} // namespace kivaro::win
