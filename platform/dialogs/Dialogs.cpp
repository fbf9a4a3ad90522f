/*
 * Holds the process-wide Dialogs implementation and exception handler, and the shortcuts that send
 * every message through the current implementation. Until definirDialogs installs an
 * implementation, dialogs() falls back to a scripted one created on first use. The handler sits
 * behind a mutex and is read by the last-resort exception path.
 */
#include "platform/dialogs/Dialogs.h"

#include "platform/dialogs/DialogsRoteirizados.h"

#include <QMutex>
#include <QThread>
#include <atomic>

namespace kivaro {

namespace {
std::atomic<Dialogs*> atual{nullptr};

Dialogs& padrao() {
    static DialogsRoteirizados d;
    return d;
}

QMutex mutexTratador;
TratadorExcecao& tratador() {
    static TratadorExcecao t;
    return t;
}
} // namespace

Dialogs& dialogs() {
    Dialogs* d = atual.load();
    // A null pointer, either at start or after definirDialogs(nullptr), selects the scripted
    // default.
    return d ? *d : padrao();
}

void definirDialogs(Dialogs* d) { atual.store(d); }

// The default wait is a 50 ms sleep per call, so a caller that loops until the wait ends does not
// spin.
void Dialogs::aguardar(const QString&, qint64) { QThread::msleep(50); }

void MensagemAviso(const QString& texto) {
    dialogs().mensagem(texto, QStringLiteral("Aviso"), Icone::Informacao, BotaoOk);
}

void MensagemAtencao(const QString& texto) {
    dialogs().mensagem(texto, QStringLiteral("Atenção"), Icone::Aviso, BotaoOk);
}

void MensagemErro(const QString& texto, const QString& titulo) {
    dialogs().mensagem(texto, titulo, Icone::Erro, BotaoOk);
}

bool Pergunta(const QString& texto, const QString& titulo) {
    // Any answer but Yes counts as No.
    return dialogs().mensagem(texto, titulo, Icone::Pergunta, BotaoSim | BotaoNao) == BotaoSim;
}

void Abort() { throw AbortSilencioso(); }

void definirTratadorExcecao(TratadorExcecao t) {
    QMutexLocker trava(&mutexTratador);
    tratador() = std::move(t);
}

void tratarExcecaoNaoCapturada(const std::exception* e, const QString& mensagem) {
    TratadorExcecao t;
    {
        QMutexLocker trava(&mutexTratador);
        // The handler is copied under the lock and called only after the lock is released, so a
        // handler that installs another handler does not block on the mutex.
        t = tratador();
    }
    // A given message always wins. With an exception and no message, the exception's what() text
    // is shown.
    const QString texto = e ? (mensagem.isEmpty() ? QString::fromUtf8(e->what()) : mensagem) : mensagem;
    try {
        if (t)
            t(e, texto);
        else
            dialogs().mensagem(texto, QStringLiteral("Erro"), Icone::Erro, BotaoOk);
    } catch (...) {
        // The handler of last resort must not throw into the event loop.
    }
}

} // namespace kivaro
