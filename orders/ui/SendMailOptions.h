#pragma once

#include "orders/EnvioRelatorio.h"
#include "platform/report/Report.h"

#include <QDialog>

class QLineEdit;
class QRadioButton;
class QPushButton;

namespace kivaro {

// "Enviar relatório via E-mail": recipients, subject and the file format of a
// prepared report, then the file is written and handed to the mail program.
class TFormSendMailOptions : public QDialog {
    Q_OBJECT
public:
    TFormSendMailOptions(const report::PreparedReport& aPages, const QString& sEmail, QWidget* parent = nullptr);

    // Opens the window modally for the pages and recipients and does the whole
    // sending.
    static void CreateShowAndFree(const report::PreparedReport& aPages, const QString& sEmail, QWidget* parent = nullptr);

    FormatoEnvio formatoEscolhido() const;
    // After "&Enviar": writes the file and hands it over.
    ResultadoEnvio Enviar();

    QLineEdit* edtDestinatarios = nullptr;
    QLineEdit* edtAssunto = nullptr;
    QRadioButton* rbAutoImprimivel = nullptr;
    QRadioButton* rbPDF = nullptr;
    QRadioButton* rbRTF = nullptr;
    QRadioButton* rbHTML = nullptr;
    QPushButton* btnEnviar = nullptr;
    QPushButton* btnCancelar = nullptr;

private:
    const report::PreparedReport& pages_;
};

} // namespace kivaro
