/*
 * Collects the recipients, a subject and a file format for a prepared report in a modal dialog,
 * then passes them with the pages to EnviarRelatorioPorEmail. FormatoDisponivel decides which
 * format buttons are enabled, and the button for FormatoInicial starts checked. formatoEscolhido
 * reads the buttons back in a fixed order. The dialog holds only a reference to the pages, so they
 * must outlive it. CreateShowAndFree meets this by keeping the dialog on its own stack frame.
 */
#include "orders/ui/SendMailOptions.h"

#include "platform/dialogs/Dialogs.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace kivaro {

TFormSendMailOptions::TFormSendMailOptions(const report::PreparedReport& aPages, const QString& sEmail, QWidget* parent)
    : QDialog(parent), pages_(aPages) {
    setWindowTitle(QStringLiteral("Enviar relatório via E-mail"));
    auto* layout = new QVBoxLayout(this);

    layout->addWidget(new QLabel(QStringLiteral("Destinatário(s):"), this));
    edtDestinatarios = new QLineEdit(sEmail, this);
    edtDestinatarios->setObjectName(QStringLiteral("edtDestinatarios"));
    layout->addWidget(edtDestinatarios);
    layout->addWidget(new QLabel(QStringLiteral("Separe vários destinatários com ponto-e-vírgula \";\"."), this));

    layout->addWidget(new QLabel(QStringLiteral("Linha de assunto:"), this));
    edtAssunto = new QLineEdit(this);
    edtAssunto->setObjectName(QStringLiteral("edtAssunto"));
    layout->addWidget(edtAssunto);

    auto* grupo = new QGroupBox(QStringLiteral(" Escolha o formato do relatório: "), this);
    auto* opcoes = new QVBoxLayout(grupo);
    rbAutoImprimivel = new QRadioButton(QStringLiteral("Auto-imprimível"), grupo);
    rbPDF = new QRadioButton(QStringLiteral("Documento PDF (Acrobat Reader)"), grupo);
    rbRTF = new QRadioButton(QStringLiteral("Formato RichText (Word e OpenOffice)"), grupo);
    rbHTML = new QRadioButton(QStringLiteral("Página Web (HTML)"), grupo);
    // Pairing each button with its format lets one loop set both availability and the initial
    // check. A disabled format stays visible, and it is still checked if FormatoInicial names it.
    const std::pair<QRadioButton*, FormatoEnvio> escolhas[] = {{rbAutoImprimivel, FormatoEnvio::AutoImprimivel},
                                                               {rbPDF, FormatoEnvio::PDF},
                                                               {rbRTF, FormatoEnvio::RTF},
                                                               {rbHTML, FormatoEnvio::HTML}};
    const FormatoEnvio inicial = FormatoInicial();
    for (const auto& [rb, formato] : escolhas) {
        rb->setEnabled(FormatoDisponivel(formato));
        rb->setChecked(formato == inicial);
        opcoes->addWidget(rb);
    }
    layout->addWidget(grupo);

    auto* botoes = new QHBoxLayout;
    botoes->addStretch();
    btnEnviar = new QPushButton(QStringLiteral("&Enviar"), this);
    btnEnviar->setDefault(true);
    btnCancelar = new QPushButton(QStringLiteral("&Cancelar"), this);
    botoes->addWidget(btnEnviar);
    botoes->addWidget(btnCancelar);
    layout->addLayout(botoes);

    connect(btnEnviar, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancelar, &QPushButton::clicked, this, &QDialog::reject);  // Esc as well
    setMinimumWidth(420);
}

FormatoEnvio TFormSendMailOptions::formatoEscolhido() const {
    if (rbAutoImprimivel->isChecked()) return FormatoEnvio::AutoImprimivel;
    if (rbPDF->isChecked()) return FormatoEnvio::PDF;
    if (rbRTF->isChecked()) return FormatoEnvio::RTF;
    if (rbHTML->isChecked()) return FormatoEnvio::HTML;
    // Nenhum is returned when no button is checked, for example when FormatoInicial matches none
    // of the four formats. It is passed on to EnviarRelatorioPorEmail unchanged.
    return FormatoEnvio::Nenhum;
}

ResultadoEnvio TFormSendMailOptions::Enviar() {
    // The recipients and subject are taken as typed; multiple recipients stay one text separated
    // by ";".
    return EnviarRelatorioPorEmail(pages_, edtDestinatarios->text(), edtAssunto->text(), formatoEscolhido());
}

void TFormSendMailOptions::CreateShowAndFree(const report::PreparedReport& aPages, const QString& sEmail,
                                             QWidget* parent) {
    TFormSendMailOptions janela(aPages, sEmail, parent);
    // Cancel or closing the window sends nothing. After "&Enviar" the ResultadoEnvio of Enviar is
    // not used here.
    if (janela.exec() != QDialog::Accepted) return;
    janela.Enviar();
}

} // namespace kivaro
