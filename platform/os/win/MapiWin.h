#pragma once

// Simple MAPI hand-over of a message to the computer's mail program, in plain
// C++: the library is loaded for the call and released afterwards.

#include <cstdint>
#include <string>
#include <vector>

namespace kivaro::win {

// Texts in the system's ANSI code page, as Simple MAPI takes them.
struct MensagemMapi {
    std::string assunto;
    std::string texto;
    std::string remetenteNome;                  // used only with an address
    std::string remetenteEndereco;              // empty: no originator
    std::vector<std::string> destinatarios;     // one "to" recipient each
    std::string anexo;                          // path of the file; empty: none
    std::uintptr_t janelaPai = 0;               // native handle of the parent window
};

// Result codes besides those of MAPISendMail.
constexpr int MapiSemBiblioteca = -1;   // the library could not be loaded
constexpr int MapiSemFuncao = 1;        // the library has no MAPISendMail

// Log on with the user interface (1) and show the compose window (8).
constexpr unsigned long FlagsEnvioMapi = 0x1ul | 0x8ul;

// Hands the message over: subject, note text, the originator when given, each
// recipient with its address as name and "SMTP:" + address, the attachment at
// position -1 (not placed in the text) without a display name, no session,
// flags 9. Returns the function's result or one of the codes above.
int enviarMapi(const MensagemMapi& m, const wchar_t* biblioteca = L"MAPI32.DLL");

} // namespace kivaro::win
