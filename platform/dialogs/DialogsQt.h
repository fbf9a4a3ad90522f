#pragma once

#include "platform/dialogs/Dialogs.h"

#include <QPointer>

class QLineEdit;
class QMessageBox;
class QProgressDialog;

namespace kivaro {

// Message boxes and input boxes on Qt Widgets. Callable from any thread: a call
// from a worker is shown by the user-interface thread (blocking queued call) and
// its answer returned to the worker.
// Password boxes show "*" for each typed character, whatever the platform's
// own mask character is.
void mascaraSenha(QLineEdit* edit);

// Widens a message box so that its whole caption shows in the title bar.
void larguraParaTitulo(QMessageBox& caixa);

class DialogsQt : public Dialogs {
public:
    Botao mensagem(const QString& texto, const QString& titulo, Icone icone, Botoes botoes) override;
    QString senha(const QString& titulo, const QString& prompt) override;
    QString entrada(const QString& titulo, const QString& prompt, const QString& padrao) override;
    // A modal "Aguarde" box with a busy bar, shown once the wait passes a
    // moment; the windows keep painting meanwhile (user input is held back).
    void aguardar(const QString& texto, qint64 msEsperando) override;
    void fimAguardar() override;

private:
    QPointer<QProgressDialog> caixaAguarde_;
};

} // namespace kivaro
