/*
 * Loads the mail library named by the caller, looks up MAPISendMail and builds a MapiMessage. All
 * its text pointers point into the caller's strings or into locals of enviarMapi, so the call must
 * finish before any of them leaves scope. The Biblioteca guard frees the library on every return.
 */
#include "platform/os/win/MapiWin.h"

#include <windows.h>
#include <mapi.h>

static_assert(kivaro::win::FlagsEnvioMapi == (MAPI_LOGON_UI | MAPI_DIALOG), "Simple MAPI flags");

namespace kivaro::win {

namespace {

// Simple MAPI takes writable text pointers; it does not change them.
LPSTR texto(const std::string& s) { return const_cast<LPSTR>(s.c_str()); }

// Releases the library on every way out.
struct Biblioteca {
    HMODULE h;
    ~Biblioteca() {
        if (h) FreeLibrary(h);
    }
};

} // namespace

int enviarMapi(const MensagemMapi& m, const wchar_t* biblioteca) {
    // When LoadLibraryW fails, h is null and the guard frees nothing.
    Biblioteca b{LoadLibraryW(biblioteca)};
    if (!b.h) return MapiSemBiblioteca;
    auto enviar = reinterpret_cast<LPMAPISENDMAIL>(reinterpret_cast<void*>(GetProcAddress(b.h, "MAPISendMail")));
    if (!enviar) return MapiSemFuncao;

    MapiMessage msg{};
    msg.lpszSubject = texto(m.assunto);
    msg.lpszNoteText = texto(m.texto);

    const std::string smtp = "SMTP:";
    MapiRecipDesc remetente{};
    std::string enderecoRemetente;
    if (!m.remetenteEndereco.empty()) {
        enderecoRemetente = smtp + m.remetenteEndereco;
        remetente.ulRecipClass = MAPI_ORIG;
        remetente.lpszName = texto(m.remetenteNome.empty() ? m.remetenteEndereco : m.remetenteNome);
        remetente.lpszAddress = texto(enderecoRemetente);
        msg.lpOriginator = &remetente;
    }

    // enderecos is filled completely before any pointer is taken into it, so no later growth moves
    // the strings.
    std::vector<std::string> enderecos;
    enderecos.reserve(m.destinatarios.size());
    for (const std::string& d : m.destinatarios) enderecos.push_back(smtp + d);
    std::vector<MapiRecipDesc> destinatarios(m.destinatarios.size());
    for (size_t i = 0; i < destinatarios.size(); ++i) {
        destinatarios[i].ulRecipClass = MAPI_TO;
        destinatarios[i].lpszName = texto(m.destinatarios[i]);
        destinatarios[i].lpszAddress = texto(enderecos[i]);
    }
    msg.nRecipCount = static_cast<ULONG>(destinatarios.size());
    msg.lpRecips = destinatarios.empty() ? nullptr : destinatarios.data();

    MapiFileDesc anexo{};
    if (!m.anexo.empty()) {
        anexo.nPosition = static_cast<ULONG>(-1);
        anexo.lpszPathName = texto(m.anexo);
        msg.nFileCount = 1;
        msg.lpFiles = &anexo;
    }

    // No session handle is passed, and MAPISendMail's result is returned unchanged, 0 meaning
    // handed over.
    const ULONG r = enviar(0, static_cast<ULONG_PTR>(m.janelaPai), &msg, FlagsEnvioMapi, 0);
    return static_cast<int>(r);
}

} // namespace kivaro::win
