#include "platform/dialogs/DialogsRoteirizados.h"

namespace kivaro {

Botao DialogsRoteirizados::mensagem(const QString& texto, const QString& titulo, Icone icone, Botoes botoes) {
    QMutexLocker trava(&mutex_);
    mensagens_.push_back({texto, titulo, icone, botoes});
    if (!respostas_.empty()) {
        Botao b = respostas_.front();
        respostas_.pop_front();
        return b;
    }
    for (Botao b : {BotaoSim, BotaoOk, BotaoCancelar, BotaoNao})
        if (botoes & b) return b;
    return BotaoOk;
}

QString DialogsRoteirizados::senha(const QString& titulo, const QString& prompt) {
    QMutexLocker trava(&mutex_);
    promptsSenha_ << titulo + QStringLiteral("|") + prompt;
    if (senhas_.empty()) return QString();
    QString s = senhas_.front();
    senhas_.pop_front();
    return s;
}

QString DialogsRoteirizados::entrada(const QString&, const QString&, const QString& padrao) {
    QMutexLocker trava(&mutex_);
    if (entradas_.empty()) return padrao;
    QString s = entradas_.front();
    entradas_.pop_front();
    return s;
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

void DialogsRoteirizados::limpar() {
    QMutexLocker trava(&mutex_);
    mensagens_.clear();
    promptsSenha_.clear();
    respostas_.clear();
    senhas_.clear();
    entradas_.clear();
}

} // namespace kivaro
