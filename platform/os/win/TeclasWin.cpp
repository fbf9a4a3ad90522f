/*
 * Wraps RegisterHotKey, UnregisterHotKey and WM_HOTKEY decoding behind integer handles, keeping
 * ids in 1..0xBFFF on both registration and decoding.
 */
#include "platform/os/win/TeclasWin.h"

#include <windows.h>

namespace kivaro::win {

namespace {
HWND janelaDe(std::uintptr_t janela) { return reinterpret_cast<HWND>(janela); }
} // namespace

bool registrarTeclaSistema(std::uintptr_t janela, int id, const TeclaSistema& tecla) {
    // An id outside 1..0xBFFF, or a key whose virtual code is 0, is refused before the system is
    // asked.
    if (id < 1 || id > 0xBFFF || tecla.codigoVirtual == 0) return false;
    UINT modificadores = MOD_NOREPEAT;
    if (tecla.ctrl) modificadores |= MOD_CONTROL;
    if (tecla.shift) modificadores |= MOD_SHIFT;
    if (tecla.alt) modificadores |= MOD_ALT;
    if (tecla.logotipo) modificadores |= MOD_WIN;
    return RegisterHotKey(janelaDe(janela), id, modificadores, tecla.codigoVirtual) != FALSE;
}

bool liberarTeclaSistema(std::uintptr_t janela, int id) { return UnregisterHotKey(janelaDe(janela), id) != FALSE; }

int idTeclaAcionada(const void* mensagem) {
    if (!mensagem) return 0;
    const MSG* m = static_cast<const MSG*>(mensagem);
    if (m->message != WM_HOTKEY) return 0;
    const WPARAM id = m->wParam;
    // The same range as registration, so a message with an id outside it gives 0 and is not taken
    // for a registered key.
    return id >= 1 && id <= 0xBFFF ? static_cast<int>(id) : 0;
}

} // namespace kivaro::win
