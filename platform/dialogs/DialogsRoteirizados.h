#pragma once

#include "platform/dialogs/Dialogs.h"

#include <QMutex>
#include <QStringList>
#include <deque>
#include <functional>
#include <vector>

namespace kivaro {

// A scriptable implementation for tests: records every message and answers
// from queues set up by the test (default: the first offered of Yes, Ok).
class DialogsRoteirizados : public Dialogs {
public:
    struct Registro {
        QString texto;
        QString titulo;
        Icone icone = Icone::Nenhum;
        Botoes botoes = 0;
        bool operator==(const Registro&) const = default;
    };

    Botao mensagem(const QString& texto, const QString& titulo, Icone icone, Botoes botoes) override;
    QString senha(const QString& titulo, const QString& prompt) override;
    QString entrada(const QString& titulo, const QString& prompt, const QString& padrao) override;
    // Records the wait and runs the test's step (aoAguardar) instead of sleeping.
    void aguardar(const QString& texto, qint64 msEsperando) override;
    void fimAguardar() override;
    // Run at each moment of a wait, with its number (0, 1, ...): a test releases
    // the lock from here.
    std::function<void(int)> aoAguardar;
    // Texts of the waits shown (one per wait, not per moment) and how many
    // ended.
    QStringList esperas() const;
    int esperasTerminadas() const;

    void responder(Botao b);               // next answer of a message box
    void responderSenha(const QString& s); // next answer of a password box
    void responderEntrada(const QString& s);

    std::vector<Registro> mensagens() const;
    QStringList textos() const;            // texts of the messages shown, in order
    QStringList promptsSenha() const;
    void limpar();

private:
    mutable QMutex mutex_;
    std::vector<Registro> mensagens_;
    QStringList promptsSenha_;
    std::deque<Botao> respostas_;
    std::deque<QString> senhas_;
    std::deque<QString> entradas_;
    QStringList esperas_;
    int momentos_ = 0;
    int terminadas_ = 0;
};

// Installs a scripted implementation for the lifetime of the object.
class DialogsDeTeste : public DialogsRoteirizados {
public:
    DialogsDeTeste() { definirDialogs(this); }
    ~DialogsDeTeste() override { definirDialogs(nullptr); }
};

} // namespace kivaro
