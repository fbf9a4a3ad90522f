/*
 * Passes a path or address to ShellExecuteW with the open verb and no parent window; an empty
 * target is refused.
 */
#include "platform/os/win/ShellWin.h"

#include <windows.h>
#include <shellapi.h>

namespace kivaro::win {

bool abrirNoShell(const std::wstring& alvo) {
    if (alvo.empty()) return false;
    const HINSTANCE r = ShellExecuteW(nullptr, L"open", alvo.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    // Values above 32 mean success.
    return reinterpret_cast<INT_PTR>(r) > 32;
}

} // namespace kivaro::win
