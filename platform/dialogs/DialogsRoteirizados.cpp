/*
 * Test implementation of Dialogs that records what the code under test shows and answers from
 * queues the test fills beforehand. Every member locks the same mutex, so workers and the test
 * thread may call it together. A wait is a run of aguardar calls, counted in momentos_, that
 * fimAguardar closes. limpar resets everything between cases.
 */
#include "platform/dialogs/DialogsRoteirizados.h"

#include <QThread>

namespace kivaro {

Botao DialogsRoteirizados::mensagem(const QString& texto, const QString& titulo, Icone icone, Botoes botoes) {
    QMutexLocker trava(&mutex_);
    // Every message is recorded before it is answered, whatever the answer's source.
    mensagens_.push_back({texto, titulo, icone, botoes});
    if (!respostas_.empty()) {
        // A queued answer is returned as it is, even if that button was not offered.
        Botao b = respostas_.front();
        respostas_.pop_front();
        return b;
    }
    // Without a queued answer, the first offered of Yes, Ok, Cancel and No is chosen. Ok|Cancel
    // gives Ok, and Cancel|No gives Cancel. With nothing offered, the answer is Ok.
    for (Botao b : {BotaoSim, BotaoOk, BotaoCancelar, BotaoNao})
        if (botoes & b) return b;
    return BotaoOk;
}

QString DialogsRoteirizados::senha(const QString& titulo, const QString& prompt) {
    QMutexLocker trava(&mutex_);
    // Recorded as "titulo|prompt". An empty queue answers with an empty text, as a cancelled box
    // would.
    promptsSenha_ << titulo + QStringLiteral("|") + prompt;
    if (senhas_.empty()) return QString();
    QString s = senhas_.front();
    senhas_.pop_front();
    return s;
}

QString DialogsRoteirizados::entrada(const QString&, const QString&, const QString& padrao) {
    QMutexLocker trava(&mutex_);
    // An empty queue returns padrao, as a cancelled box would.
    if (entradas_.empty()) return padrao;
    QString s = entradas_.front();
    entradas_.pop_front();
    return s;
}

void DialogsRoteirizados::aguardar(const QString& texto, qint64) {
    int momento = 0;
    std::function<void(int)> passo;
    {
        QMutexLocker trava(&mutex_);
        // Only the first moment of a wait records its text, so esperas() has one entry per wait.
        if (momentos_ == 0) esperas_ << texto;
        momento = momentos_++;
        // The step is copied under the lock and run outside it, so it may call responder() or
        // other members without blocking on the mutex.
        passo = aoAguardar;
    }
    if (passo)
        passo(momento);
    else
        QThread::msleep(5);
}

void DialogsRoteirizados::fimAguardar() {
    QMutexLocker trava(&mutex_);
    // A wait counts as ended only if it had at least one moment. A fimAguardar with no aguardar
    // before it changes nothing but the reset.
    if (momentos_ > 0) ++terminadas_;
    momentos_ = 0;
}

QStringList DialogsRoteirizados::esperas() const {
    QMutexLocker trava(&mutex_);
    return esperas_;
}

int DialogsRoteirizados::esperasTerminadas() const {
    QMutexLocker trava(&mutex_);
    return terminadas_;
}

void DialogsRoteirizados::responder(Botao b) {
    QMutexLocker trava(&mutex_);
    respostas_.push_back(b);
}

void DialogsRoteirizados::responderSenha(const QString& s) {
    QMutexLocker trava(&mutex_);
    senhas_.push_back(s);
}

void DialogsRoteirizados::responderEntrada(const QString& s) {
    QMutexLocker trava(&mutex_);
    entradas_.push_back(s);
}

std::vector<DialogsRoteirizados::Registro> DialogsRoteirizados::mensagens() const {
    QMutexLocker trava(&mutex_);
    return mensagens_;
}

QStringList DialogsRoteirizados::textos() const {
    QMutexLocker trava(&mutex_);
    QStringList l;
    for (const auto& m : mensagens_) l << m.texto;
    return l;
}

QStringList DialogsRoteirizados::promptsSenha() const {
    QMutexLocker trava(&mutex_);
    return promptsSenha_;
}

// aoAguardar is left as it is.
void DialogsRoteirizados::limpar() {
    QMutexLocker trava(&mutex_);
    mensagens_.clear();
    promptsSenha_.clear();
    respostas_.clear();
    senhas_.clear();
    entradas_.clear();
    esperas_.clear();
    momentos_ = 0;
    terminadas_ = 0;
}

} // namespace kivaro
