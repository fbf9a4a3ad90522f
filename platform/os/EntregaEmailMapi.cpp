// Simple MAPI hand-over (Windows): the message is turned into plain texts here
// and handed over by the Windows unit, which loads MAPI32.DLL for the call.
#include "platform/os/EntregaEmailMapi.h"

#include <QDir>

namespace kivaro {

static_assert(EmailSemPrograma == win::MapiSemBiblioteca && EmailSemFuncao == win::MapiSemFuncao);

win::MensagemMapi mensagemMapi(const MensagemEmail& m) {
    const auto t = [](const QString& s) { return s.toLocal8Bit().toStdString(); };
    win::MensagemMapi r;
    r.assunto = t(m.assunto);
    r.texto = t(m.texto);
    if (!m.remetenteEndereco.isEmpty()) {
        r.remetenteEndereco = t(m.remetenteEndereco);
        r.remetenteNome = t(m.remetenteNome);
    }
    for (const QString& d : m.destinatarios) r.destinatarios.push_back(t(d));
    if (!m.anexos.isEmpty()) r.anexo = t(QDir::toNativeSeparators(m.anexos.first()));
    r.janelaPai = static_cast<std::uintptr_t>(m.janelaPai);
    return r;
}

#ifdef Q_OS_WIN

namespace {
class EntregaMapi : public EntregaEmail {
public:
    int entregar(const MensagemEmail& m) override { return win::enviarMapi(mensagemMapi(m)); }
};
} // namespace

EntregaEmail& entregaEmailMapi() {
    static EntregaMapi mapi;
    return mapi;
}

#endif

} // namespace kivaro
