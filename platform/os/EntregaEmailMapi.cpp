// Simple MAPI hand-over for Windows: MAPI32.DLL is loaded for the call and
// released afterwards. Compiled on Windows only.
#include "platform/os/EntregaEmail.h"

#ifdef Q_OS_WIN

#include <QByteArray>
#include <QDir>
#include <vector>
#include <windows.h>
#include <mapi.h>

namespace kivaro {

namespace {

class EntregaMapi : public EntregaEmail {
public:
    int entregar(const MensagemEmail& m) override {
        HMODULE biblioteca = LoadLibraryW(L"MAPI32.DLL");
        if (!biblioteca) return EmailSemPrograma;
        auto enviar = reinterpret_cast<LPMAPISENDMAIL>(GetProcAddress(biblioteca, "MAPISendMail"));
        if (!enviar) {
            FreeLibrary(biblioteca);
            return EmailSemFuncao;
        }
        // Simple MAPI takes texts in the system's ANSI code page.
        std::vector<QByteArray> textos;
        const auto c = [&](const QString& s) -> LPSTR {
            textos.push_back(s.toLocal8Bit());
            return textos.back().data();
        };
        textos.reserve(8 + 2 * static_cast<size_t>(m.destinatarios.size()));

        MapiMessage msg{};
        msg.lpszSubject = c(m.assunto);
        msg.lpszNoteText = c(m.texto);

        MapiRecipDesc remetente{};
        if (!m.remetenteEndereco.isEmpty()) {
            remetente.ulRecipClass = MAPI_ORIG;
            remetente.lpszName = c(m.remetenteNome.isEmpty() ? m.remetenteEndereco : m.remetenteNome);
            remetente.lpszAddress = c(QStringLiteral("SMTP:") + m.remetenteEndereco);
            msg.lpOriginator = &remetente;
        }
        std::vector<MapiRecipDesc> destinatarios;
        for (const QString& d : m.destinatarios) {
            MapiRecipDesc r{};
            r.ulRecipClass = MAPI_TO;
            r.lpszName = c(d);
            r.lpszAddress = c(QStringLiteral("SMTP:") + d);
            destinatarios.push_back(r);
        }
        msg.nRecipCount = static_cast<ULONG>(destinatarios.size());
        msg.lpRecips = destinatarios.empty() ? nullptr : destinatarios.data();

        MapiFileDesc anexo{};
        if (!m.anexos.isEmpty()) {
            anexo.nPosition = static_cast<ULONG>(-1);
            anexo.lpszPathName = c(QDir::toNativeSeparators(m.anexos.first()));
            msg.nFileCount = 1;
            msg.lpFiles = &anexo;
        }
        // Log on with the user interface and show the compose window (9).
        const FLAGS flags = MAPI_LOGON_UI | MAPI_DIALOG;
        const ULONG r = enviar(0, static_cast<ULONG_PTR>(m.janelaPai), &msg, flags, 0);
        FreeLibrary(biblioteca);
        return static_cast<int>(r);
    }
};

} // namespace

EntregaEmail& entregaEmailMapi() {
    static EntregaMapi mapi;
    return mapi;
}

} // namespace kivaro

#endif
