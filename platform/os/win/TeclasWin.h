#pragma once

// System-wide hot keys of Windows (RegisterHotKey and the WM_HOTKEY message),
// in plain C++ so that the unit builds and is checked without Qt.

#include <cstdint>

namespace kivaro::win {

// A key combination as the window system takes it.
struct TeclaSistema {
    bool ctrl = false;
    bool shift = false;
    bool alt = false;
    bool logotipo = false;         // the Windows key
    unsigned codigoVirtual = 0;    // virtual-key code; 0: no key the system can take
};

// Virtual-key codes of F1..F24 (0x70..0x87); 0 outside that range.
constexpr unsigned codigoTeclaFuncao(int n) { return n >= 1 && n <= 24 ? 0x70u + static_cast<unsigned>(n - 1) : 0u; }
// Letters and digits are their upper-case character; 0 for anything else.
constexpr unsigned codigoTeclaCaractere(char c) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ? static_cast<unsigned>(c) : 0u;
}

// Registers `tecla` under `id` (1..0xBFFF) for the window `janela` (its native
// handle; 0: the calling thread's message queue). Holding the keys down does
// not repeat. False when the system refused it: the combination is already
// taken (by another program or by this one), the id is out of range, or the
// key has no code.
bool registrarTeclaSistema(std::uintptr_t janela, int id, const TeclaSistema& tecla);
bool liberarTeclaSistema(std::uintptr_t janela, int id);

// The id of the hot key that a native message (a pointer to MSG) announces;
// 0 for any other message.
int idTeclaAcionada(const void* mensagem);

} // namespace kivaro::win
