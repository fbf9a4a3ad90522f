/*
 * Hands one message to the computer's mail program through entregaEmail and reports the returned
 * code in a notice box. MapiEnviarEmail fills a MensagemEmail from the public fields, splits the
 * recipients with SeparaDestinatarios and attaches only the first file. It then shows either a
 * no-mail-program notice with the attachment's full path or the text that MAPIErrorDescription
 * gives for the code.
 */
#include "orders/SendMail.h"

#include "platform/dialogs/Dialogs.h"
#include "platform/os/EntregaEmail.h"

#include <QFileInfo>

namespace kivaro {

// Codes 0 to 26 have texts except 7, which falls to the default like any unlisted code: 7 gives
// "Erro desconhecido: 7".
QString TSendMail::MAPIErrorDescription(int iCodigo) {
    switch (iCodigo) {
    case 0: return QStringLiteral("Mensagem enviada para o gerenciador de email");
    case 1: return QStringLiteral("Cancelado pelo usuário");
    case 2: return QStringLiteral("Falha geral de MAPI");
    case 3: return QStringLiteral("Falha de login");
    case 4: return QStringLiteral("Disco cheio");
    case 5: return QStringLiteral("Memória insuficiente");
    case 6: return QStringLiteral("Acesso Negado");
    case 8: return QStringLiteral("Muitas sessões");
    case 9: return QStringLiteral("Muitos arquivos abertos");
    case 10: return QStringLiteral("Muitos destinatários");
    case 11: return QStringLiteral("Anexo não encontrado");
    case 12: return QStringLiteral("Falha ao abrir o anexo");
    case 13: return QStringLiteral("Falha ao escrever o anexo");
    case 14: return QStringLiteral("Destinatário desconhecido");
    case 15: return QStringLiteral("Tipo do destinatário inválido");
    case 16: return QStringLiteral("Nenhuma mensagem");
    case 17: return QStringLiteral("Mensagem inválida");
    case 18: return QStringLiteral("Mensagem muito grande.");
    case 19: return QStringLiteral("Sessão inválida");
    case 20: return QStringLiteral("Tipo não suportado");
    case 21: return QStringLiteral("Destinatário ambíguo");
    case 22: return QStringLiteral("Mensagem está sendo utilizada");
    case 23: return QStringLiteral("Sem acesso a internet");
    case 24: return QStringLiteral("Campo editado não é válido");
    case 25: return QStringLiteral("Destinatário inválido");
    case 26: return QStringLiteral("Não suportado");
    default: return QStringLiteral("Erro desconhecido: ") + QString::number(iCodigo);
    }
}

QStringList TSendMail::SeparaDestinatarios(const QString& sTexto) {
    QStringList lista;
    for (const QString& parte : sTexto.split(QLatin1Char(';'))) {
        const QString d = parte.trimmed();
        if (!d.isEmpty()) lista << d;
    }
    return lista;
}

int TSendMail::MapiEnviarEmail() {
    MensagemEmail m;
    m.assunto = Subject;
    m.texto = MessageText;
    // The sender is set only when an address is given; a name alone is ignored.
    if (!MailFromAddress.isEmpty()) {
        m.remetenteEndereco = MailFromAddress;
        m.remetenteNome = MailFromName;
    }
    m.destinatarios = SeparaDestinatarios(MailToAddress);
    // Only the first attachment is passed on; the rest of the list is ignored.
    if (!AttachmentFileNames.isEmpty()) m.anexos << AttachmentFileNames.first();
    m.abrirMensagem = WithOpenMessage;
    const int codigo = entregaEmail().entregar(m);
    // When no mail program could be opened, the notice gives the attachment's absolute path so the
    // saved file can be found by hand.
    if (codigo == EmailSemPrograma) {
        QString texto = QStringLiteral("Nenhum programa de e-mail pôde ser aberto neste computador.");
        if (!m.anexos.isEmpty())
            texto += QStringLiteral("\nO arquivo foi gravado em: ") + QFileInfo(m.anexos.first()).absoluteFilePath();
        MensagemAviso(texto);
    } else {
        // Code 0, the success text, is also shown in the notice box.
        MensagemAviso(MAPIErrorDescription(codigo));
    }
    return codigo;
}

} // namespace kivaro
