#pragma once

#include <QString>
#include <QStringList>

namespace kivaro {

// Hands one message with an attachment to the computer's mail program (its
// compose window opens) and shows the result in an "Aviso" box.
class TSendMail {
public:
    QString Subject;
    QString MessageText;
    QString MailFromName;
    QString MailFromAddress;
    QString MailToName;
    // Recipients separated by ";": each becomes a recipient of its own.
    QString MailToAddress;
    QStringList AttachmentFileNames;  // only the first is attached
    bool WithOpenMessage = true;

    // Returns the hand-over's result code (see MAPIErrorDescription).
    int MapiEnviarEmail();

    // The text shown for a result code.
    static QString MAPIErrorDescription(int iCodigo);
    // "a@x.com; b@y.com;" → {"a@x.com", "b@y.com"} (blanks and empty parts dropped).
    static QStringList SeparaDestinatarios(const QString& sTexto);
};

} // namespace kivaro
