/*
 * Implements the Dialogs interface with Qt Widgets message boxes, input dialogs and a progress
 * box. Each box is built and run inside naThreadDaInterface, so a worker thread blocks until the
 * user-interface thread has shown the box and stored the answer in a local captured by reference.
 * Button labels come from the program's standard Portuguese texts. The wait box lives in
 * caixaAguarde_ from the first long aguardar call until fimAguardar deletes it.
 */
#include "platform/dialogs/DialogsQt.h"

#include "platform/dialogs/TextosPadrao.h"

#include <QApplication>
#include <QEventLoop>
#include <QProgressDialog>
#include <QTimer>
#include <QGridLayout>
#include <QSpacerItem>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>

namespace kivaro {

namespace {

// Runs f on the user-interface thread and waits for it.
template <class F>
void naThreadDaInterface(F&& f) {
    QCoreApplication* app = QCoreApplication::instance();
    // With no application object, or when already on its thread, f runs at once. Otherwise it is
    // queued to the application object and the caller blocks until it has run, which keeps the
    // captured locals alive meanwhile.
    if (!app || QThread::currentThread() == app->thread()) {
        f();
        return;
    }
    QMetaObject::invokeMethod(app, std::forward<F>(f), Qt::BlockingQueuedConnection);
}

QMessageBox::Icon iconeQt(Icone i) {
    switch (i) {
    case Icone::Informacao: return QMessageBox::Information;
    case Icone::Aviso: return QMessageBox::Warning;
    case Icone::Erro: return QMessageBox::Critical;
    case Icone::Pergunta: return QMessageBox::Question;
    // Nenhum, like any value outside the enum, gives no icon.
    case Icone::Nenhum: break;
    }
    return QMessageBox::NoIcon;
}

struct ParBotao {
    Botao nosso;
    QMessageBox::StandardButton qt;
    TextoPadrao texto;
};

const ParBotao paresBotoes[] = {
    {BotaoSim, QMessageBox::Yes, TextoPadrao::Sim},
    {BotaoNao, QMessageBox::No, TextoPadrao::Nao},
    {BotaoOk, QMessageBox::Ok, TextoPadrao::Ok},
    {BotaoCancelar, QMessageBox::Cancel, TextoPadrao::Cancelar},
    {BotaoAbortar, QMessageBox::Abort, TextoPadrao::Abortar},
    {BotaoRepetir, QMessageBox::Retry, TextoPadrao::Repetir},
    {BotaoIgnorar, QMessageBox::Ignore, TextoPadrao::Ignorar},
    {BotaoTodos, QMessageBox::YesToAll, TextoPadrao::Todos},
    {BotaoNaoParaTodos, QMessageBox::NoToAll, TextoPadrao::NaoParaTodos},
    {BotaoSimParaTodos, QMessageBox::SaveAll, TextoPadrao::SimParaTodos},
};

} // namespace

void mascaraSenha(QLineEdit* edit) {
    edit->setEchoMode(QLineEdit::Password);
    // The rule is appended to the existing style sheet so earlier rules stay. 42 is the character
    // code of the '*' that the header describes.
    edit->setStyleSheet(edit->styleSheet() + QStringLiteral(" QLineEdit { lineedit-password-character: 42; }"));
}

void larguraParaTitulo(QMessageBox& caixa) {
    // The caption in the title bar's (bold) font, plus the window buttons and
    // the frame.
    QFont f = QApplication::font("QMdiSubWindowTitleBar");
    f.setBold(true);
    const int largura = QFontMetrics(f).horizontalAdvance(caixa.windowTitle()) + 160;
    auto* grade = qobject_cast<QGridLayout*>(caixa.layout());
    if (!grade) return;
    // The spacer takes a new bottom row spanning every column. Its width acts as a minimum, so the
    // box grows to fit the caption.
    grade->addItem(new QSpacerItem(largura, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grade->rowCount(), 0, 1,
                   grade->columnCount());
}

Botao DialogsQt::mensagem(const QString& texto, const QString& titulo, Icone icone, Botoes botoes) {
    Botao resposta = BotaoOk;
    naThreadDaInterface([&] {
        QMessageBox caixa(iconeQt(icone), titulo, texto, QMessageBox::NoButton, QApplication::activeWindow());
        // If no buttons are asked for, a single Ok button is used. The parameter itself is changed
        // so that the close handling below sees Ok.
        if (botoes == 0) botoes = BotaoOk;
        for (const auto& p : paresBotoes) {
            if (!(botoes & p.nosso)) continue;
            caixa.addButton(p.qt);
            // Buttons are added in the order of paresBotoes, each with the program's text in place
            // of Qt's.
            caixa.button(p.qt)->setText(textoPadrao(p.texto));
        }
        larguraParaTitulo(caixa);
        const auto r = static_cast<QMessageBox::StandardButton>(caixa.exec());
        // Starts as Cancel so that a result matching no pair still gives an answer.
        resposta = BotaoCancelar;
        for (const auto& p : paresBotoes)
            if (p.qt == r) resposta = p.nosso;
        // A box closed without a button answers No when No was offered, else Cancel. For example,
        // a Sim|Nao question closed this way returns BotaoNao.
        if (r == QMessageBox::NoButton || r == QMessageBox::Escape) resposta = (botoes & BotaoNao) ? BotaoNao : BotaoCancelar;
    });
    return resposta;
}

QString DialogsQt::senha(const QString& titulo, const QString& prompt) {
    QString resultado;
    naThreadDaInterface([&] {
        QInputDialog d(QApplication::activeWindow());
        d.setWindowTitle(titulo);
        d.setLabelText(prompt);
        d.setTextEchoMode(QLineEdit::Password);
        if (auto* edit = d.findChild<QLineEdit*>()) mascaraSenha(edit);
        d.setOkButtonText(textoPadrao(TextoPadrao::Ok));
        d.setCancelButtonText(textoPadrao(TextoPadrao::Cancelar));
        // On cancel, resultado stays empty, as the interface requires.
        if (d.exec() == QDialog::Accepted) resultado = d.textValue();
    });
    return resultado;
}

QString DialogsQt::entrada(const QString& titulo, const QString& prompt, const QString& padrao) {
    // Starts as padrao so that a cancelled box returns it unchanged.
    QString resultado = padrao;
    naThreadDaInterface([&] {
        QInputDialog d(QApplication::activeWindow());
        d.setWindowTitle(titulo);
        d.setLabelText(prompt);
        d.setTextValue(padrao);
        d.setOkButtonText(textoPadrao(TextoPadrao::Ok));
        d.setCancelButtonText(textoPadrao(TextoPadrao::Cancelar));
        if (d.exec() == QDialog::Accepted) resultado = d.textValue();
    });
    return resultado;
}

void DialogsQt::aguardar(const QString& texto, qint64 msEsperando) {
    // Short waits pass unseen; a longer one shows the box.
    if (!caixaAguarde_ && msEsperando >= 300) {
        // A range of 0..0 turns the bar into a busy indicator. With no cancel button and no auto
        // close or reset, the box stays until fimAguardar.
        caixaAguarde_ = new QProgressDialog(texto, QString(), 0, 0, QApplication::activeWindow());
        caixaAguarde_->setWindowTitle(QStringLiteral("Aguarde"));
        caixaAguarde_->setWindowModality(Qt::ApplicationModal);
        caixaAguarde_->setCancelButton(nullptr);
        caixaAguarde_->setMinimumDuration(0);
        caixaAguarde_->setAutoClose(false);
        caixaAguarde_->setAutoReset(false);
        caixaAguarde_->show();
    } else if (caixaAguarde_ && caixaAguarde_->labelText() != texto) {
        caixaAguarde_->setLabelText(texto);
    }
    // The windows repaint meanwhile; clicks and keys wait for the end.
    QEventLoop laco;
    // Each call lasts about 100 ms. A local loop quits on the timer, passing paint and timer
    // events in the meantime.
    QTimer::singleShot(100, &laco, &QEventLoop::quit);
    laco.exec(QEventLoop::ExcludeUserInputEvents);
}

// QPointer clears itself when the box is deleted. A repeated fimAguardar, or one with no box
// shown, deletes nothing, and the next long wait builds a fresh box.
void DialogsQt::fimAguardar() { delete caixaAguarde_.data(); }

} // namespace kivaro
