#pragma once

#include <QString>
#include <QStringList>

namespace kivaro {

// A message handed to the computer's mail program, which opens its own compose
// window with it; the user sends it from there.
struct MensagemEmail {
    QString assunto;
    QString texto;
    QString remetenteNome;
    QString remetenteEndereco;   // empty: the mail program's own account
    QStringList destinatarios;   // one address per recipient (may be empty)
    QStringList anexos;          // paths of the files attached
    bool abrirMensagem = true;   // show the compose window (Simple MAPI always does)
    quintptr janelaPai = 0;      // native handle of the parent window (0: none)
};

// Result codes of the hand-over: those of Simple MAPI (0 handed over, 1 cancelled
// by the user, 2 general failure, 11 attachment not found, ...), and:
constexpr int EmailSemPrograma = -1;     // no mail program could be reached
constexpr int EmailSemFuncao = 1;        // the mail library lacks its send function

// The mail hand-over of the platform: Simple MAPI on Windows (MAPI32.DLL loaded
// for the call), xdg-email elsewhere.
class EntregaEmail {
public:
    virtual ~EntregaEmail() = default;
    virtual int entregar(const MensagemEmail& m) = 0;
};

// The current implementation (the platform's unless replaced).
EntregaEmail& entregaEmail();
// Replaces it (not owned); nullptr restores the platform's.
void definirEntregaEmail(EntregaEmail* e);

// Opens a folder in the system's file manager; false when none could be started.
bool AbrirPastaNoSistema(const QString& pasta);

} // namespace kivaro
