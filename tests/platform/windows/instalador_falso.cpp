// Stands in for the downloaded installer: leaves "instalado.txt" beside itself.
#include <windows.h>

#include <cstdio>
#include <string>

int main() {
    char caminho[MAX_PATH];
    const DWORD n = GetModuleFileNameA(nullptr, caminho, MAX_PATH);
    std::string pasta(caminho, n);
    pasta.erase(pasta.find_last_of('\\') + 1);
    FILE* f = std::fopen((pasta + "instalado.txt").c_str(), "wb");
    if (!f) return 1;
    std::fputs("ok", f);
    std::fclose(f);
    return 0;
}
