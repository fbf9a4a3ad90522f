#pragma once

#include "platform/os/EntregaEmail.h"
#include "platform/os/win/MapiWin.h"

namespace kivaro {

// The message as Simple MAPI takes it: texts in the system's 8-bit code page,
// one recipient per address, only the first attachment, with native separators.
win::MensagemMapi mensagemMapi(const MensagemEmail& m);

} // namespace kivaro
