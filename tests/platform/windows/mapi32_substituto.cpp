// Stand-in for MAPI32.DLL: writes what MAPISendMail receives to the file named
// by MAPI_SUBSTITUTO_REGISTRO and returns the code in MAPI_SUBSTITUTO_RESULTADO
// (0 when unset). The library is loaded and released around each call, so the
// test reads the file, not the library's memory.
#include <windows.h>
#include <mapi.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Reads an environment variable into a 1024-byte buffer. A missing variable (n == 0) and one too
// long to fit (n is then the size it needs, at least 1024) both give an empty string, which the
// callers treat as unset.
std::string ambiente(const char* nome) {
    char valor[1024];
    const DWORD n = GetEnvironmentVariableA(nome, valor, sizeof valor);
    return n > 0 && n < sizeof valor ? std::string(valor, n) : std::string();
}

// Quotes the string so that an empty one, shown as "", can be told apart from a null pointer,
// shown as (nulo).
std::string texto(const char* s) { return s ? "\"" + std::string(s) + "\"" : std::string("(nulo)"); }

// Writes one recipient or sender on a single line. The entry id is reported only as present or
// absent.
std::string destinatario(const MapiRecipDesc& d) {
    return "classe=" + std::to_string(d.ulRecipClass) + " nome=" + texto(d.lpszName) +
           " endereco=" + texto(d.lpszAddress) + " id=" + (d.lpEntryID ? "sim" : "nao");
}

} // namespace

// Builds the whole report in memory first. The file is opened only after every field of the
// message has been read.
extern "C" __declspec(dllexport) ULONG WINAPI MAPISendMail(LHANDLE sessao, ULONG_PTR janela, lpMapiMessage m,
                                                           FLAGS flags, ULONG reservado) {
    std::string r;
    r += "sessao=" + std::to_string(sessao) + "\n";
    r += "janela=" + std::to_string(janela) + "\n";
    r += "flags=" + std::to_string(flags) + "\n";
    r += "reservado=" + std::to_string(reservado) + "\n";
    if (m) {
        r += "assunto=" + texto(m->lpszSubject) + "\n";
        r += "texto=" + texto(m->lpszNoteText) + "\n";
        r += "tipo=" + texto(m->lpszMessageType) + "\n";
        r += "originador=" + (m->lpOriginator ? destinatario(*m->lpOriginator) : std::string("(nenhum)")) + "\n";
        r += "destinatarios=" + std::to_string(m->nRecipCount) + (m->lpRecips ? "" : " (sem lista)") + "\n";
        for (ULONG i = 0; m->lpRecips && i < m->nRecipCount; ++i) r += "  " + destinatario(m->lpRecips[i]) + "\n";
        r += "anexos=" + std::to_string(m->nFileCount) + (m->lpFiles ? "" : " (sem lista)") + "\n";
        for (ULONG i = 0; m->lpFiles && i < m->nFileCount; ++i) {
            const MapiFileDesc& f = m->lpFiles[i];
            // nPosition is unsigned. Casting it through LONG makes an all-bits-set position print
            // as -1 instead of a large number.
            r += "  posicao=" + std::to_string(static_cast<long>(static_cast<LONG>(f.nPosition))) +
                 " caminho=" + texto(f.lpszPathName) + " nome=" + texto(f.lpszFileName) +
                 " flags=" + std::to_string(f.flFlags) + "\n";
        }
    } else {
        r += "mensagem=(nula)\n";
    }
    const std::string arquivo = ambiente("MAPI_SUBSTITUTO_REGISTRO");
    if (!arquivo.empty()) {
        if (FILE* f = std::fopen(arquivo.c_str(), "wb")) {
            std::fwrite(r.data(), 1, r.size(), f);
            std::fclose(f);
        }
    }
    const std::string codigo = ambiente("MAPI_SUBSTITUTO_RESULTADO");
    // strtol gives 0 for text that is not a number. A code such as 1000 passes through the cast
    // unchanged.
    return codigo.empty() ? 0 : static_cast<ULONG>(std::strtol(codigo.c_str(), nullptr, 10));
}
