/*
 * Exports a prepared report to a file in the program's TEMP folder and hands it to the mail
 * program as an attachment. The format decides the writer. The self-printing format joins the
 * viewer program, the pages and a trailer into one executable. The others use the report engine's
 * export filter, chosen by file extension. File names come from the subject and are made valid for
 * Windows; a taken name whose file cannot be removed gets a numbered variant.
 */
#include "orders/EnvioRelatorio.h"

#include "orders/SendMail.h"
#include "platform/Erro.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/os/EntregaEmail.h"
#include "platform/os/PastaPrograma.h"
#include "platform/report/Export.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

namespace kivaro {

QString CaminhoVisualizador() {
    const QString atual = QDir::current().absoluteFilePath(QStringLiteral("Preview.exe"));
    // The current folder wins over the program's folder. When neither holds the viewer, the second
    // path is still returned, and FormatoDisponivel then finds it missing.
    if (QFileInfo::exists(atual)) return atual;
    return QDir(pastaPrograma()).absoluteFilePath(QStringLiteral("Preview.exe"));
}

namespace {
const report::ExportFilter* filtroDe(FormatoEnvio f) {
    switch (f) {
    case FormatoEnvio::PDF: return report::filterByExtension(QStringLiteral(".pdf"));
    case FormatoEnvio::RTF: return report::filterByExtension(QStringLiteral(".rtf"));
    case FormatoEnvio::HTML: return report::filterByExtension(QStringLiteral(".htm"));
    // Nenhum and AutoImprimivel have no export filter; callers test AutoImprimivel before reaching
    // here.
    default: return nullptr;
    }
}
} // namespace

bool FormatoDisponivel(FormatoEnvio f) {
    if (f == FormatoEnvio::AutoImprimivel) return QFileInfo::exists(CaminhoVisualizador());
    return filtroDe(f) != nullptr;
}

FormatoEnvio FormatoInicial() {
    // The fixed order of preference; the first format found available is returned.
    for (FormatoEnvio f : {FormatoEnvio::AutoImprimivel, FormatoEnvio::PDF, FormatoEnvio::RTF, FormatoEnvio::HTML})
        if (FormatoDisponivel(f)) return f;
    return FormatoEnvio::Nenhum;
}

QString ExtensaoFormato(FormatoEnvio f) {
    if (f == FormatoEnvio::AutoImprimivel) return QStringLiteral(".exe");
    const report::ExportFilter* filtro = filtroDe(f);
    // A format without a filter gives an empty extension.
    return filtro ? filtro->defaultExtension() : QString();
}

QString PastaArquivosEmail() { return QDir(pastaPrograma()).absoluteFilePath(QStringLiteral("TEMP")); }

void LimparArquivosEmailAntigos() {
    QDir pasta(PastaArquivosEmail());
    if (!pasta.exists()) return;
    // Files last modified more than 24 hours before now are removed; the result of each removal is
    // not checked.
    const QDateTime limite = QDateTime::currentDateTime().addDays(-1);
    for (const QFileInfo& f : pasta.entryInfoList(QDir::Files | QDir::Hidden))
        if (f.lastModified() < limite) QFile::remove(f.absoluteFilePath());
}

QString NomeArquivoEmail(const QString& sAssunto, const QString& sExtensao) {
    QString nome;
    for (const QChar c : sAssunto) {
        // Control characters below 32 and the nine characters Windows forbids in names each become
        // "_".
        const bool proibido = c.unicode() < 32 || QStringLiteral("/\\:*?\"<>|").contains(c);
        nome += proibido ? QChar(u'_') : c;
    }
    nome = nome.trimmed();
    // Windows takes no name ending in a point or a blank.
    while (nome.endsWith(QLatin1Char('.')) || nome.endsWith(QLatin1Char(' '))) nome.chop(1);
    // Trimmed again after the cut, since the 120th character may be a blank.
    nome = nome.left(120).trimmed();
    if (nome.isEmpty() || nome.count(QLatin1Char('_')) == nome.size()) nome = QStringLiteral("Pedido");
    static const QStringList reservados{QStringLiteral("CON"), QStringLiteral("PRN"), QStringLiteral("AUX"),
                                        QStringLiteral("NUL")};
    const QString base = nome.section(QLatin1Char('.'), 0, 0).toUpper();
    // Device names are tested on the part before the first point, upper-cased. "con.txt" and
    // "COM1" get a leading "_"; "COM10" does not, because its size is 5.
    if (reservados.contains(base) ||
        ((base.startsWith(QLatin1String("COM")) || base.startsWith(QLatin1String("LPT"))) && base.size() == 4 &&
         base[3].isDigit()))
        nome.prepend(QLatin1Char('_'));
    // The extension is added after the cut, so the 120 limit never shortens it.
    return nome + sExtensao;
}

void MakeSelfPrint(const QString& sVisualizador, const QString& sDestino, const report::PreparedReport& paginas) {
    QFile visualizador(sVisualizador);
    if (!visualizador.open(QIODevice::ReadOnly))
        throw Erro(QStringLiteral("Não foi possível ler o arquivo \"") + sVisualizador + QStringLiteral("\": ") +
                   visualizador.errorString());
    // The whole viewer is read into memory. Its size is the offset that the trailer's last four
    // bytes record.
    const QByteArray programa = visualizador.readAll();
    QFile destino(sDestino);
    if (!destino.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw Erro(QStringLiteral("Não foi possível gravar o arquivo \"") + sDestino + QStringLiteral("\": ") +
                   destino.errorString());
    destino.write(programa);
    report::writePages(paginas, destino);
    const char16_t marca[] = u"@SELF";
    // Five UTF-16 code units, each written low byte first: ten bytes in total.
    for (int i = 0; i < 5; ++i) {
        const quint16 c = qToLittleEndian(static_cast<quint16>(marca[i]));
        destino.write(reinterpret_cast<const char*>(&c), 2);
    }
    destino.putChar('\0');
    // The pages start right after the viewer's bytes, so this offset equals programa.size().
    const quint32 inicio = qToLittleEndian(static_cast<quint32>(programa.size()));
    destino.write(reinterpret_cast<const char*>(&inicio), 4);
    // The flush result is checked so that a failed write raises an Erro instead of leaving a short
    // file.
    if (!destino.flush())
        throw Erro(QStringLiteral("Não foi possível gravar o arquivo \"") + sDestino + QStringLiteral("\": ") +
                   destino.errorString());
    destino.close();
    // Owner and user execute bits are added so the file can be run where permissions apply.
    destino.setPermissions(destino.permissions() | QFile::ExeOwner | QFile::ExeUser);
}

namespace {

// A path in the folder that no earlier file occupies (one the mail program may
// still hold open is left alone).
QString caminhoLivre(const QDir& pasta, const QString& nome) {
    QString caminho = pasta.absoluteFilePath(nome);
    // An earlier file of the same name is removed and its path reused. Only a failed removal moves
    // on to numbered names.
    if (!QFileInfo::exists(caminho) || QFile::remove(caminho)) return caminho;
    const QFileInfo info(nome);
    for (int n = 2;; ++n) {
        // For example, "Pedido 12.pdf" becomes "Pedido 12 (2).pdf", then "(3)", and so on until a
        // name is not taken.
        caminho = pasta.absoluteFilePath(info.completeBaseName() + QStringLiteral(" (%1).").arg(n) + info.suffix());
        if (!QFileInfo::exists(caminho)) return caminho;
    }
}

} // namespace

ResultadoEnvio EnviarRelatorioPorEmail(const report::PreparedReport& paginas, const QString& sDestinatarios,
                                       const QString& sAssunto, FormatoEnvio formato) {
    ResultadoEnvio r;
    // Nenhum returns the default result: entregue false and no file.
    if (formato == FormatoEnvio::Nenhum) return r;
    LimparArquivosEmailAntigos();
    QDir pasta(PastaArquivosEmail());
    // mkpath(".") creates the TEMP folder together with any missing parents.
    if (!pasta.mkpath(QStringLiteral("."))) {
        MensagemErro(QStringLiteral("Não foi possível criar a pasta \"") + pasta.absolutePath() + QStringLiteral("\"."));
        return r;
    }
    r.arquivo = caminhoLivre(pasta, NomeArquivoEmail(sAssunto, ExtensaoFormato(formato)));
    try {
        if (formato == FormatoEnvio::AutoImprimivel)
            MakeSelfPrint(CaminhoVisualizador(), r.arquivo, paginas);
        else
            filtroDe(formato)->exportAll(paginas, r.arquivo);
    } catch (const Erro& e) {
        // A partly written file is removed and the path cleared, so the result names no file.
        QFile::remove(r.arquivo);
        MensagemErro(e.mensagem());
        r.arquivo.clear();
        return r;
    }

    TSendMail envio;
    envio.Subject = sAssunto;
    envio.MessageText = QString();
    envio.MailToAddress = sDestinatarios;
    envio.AttachmentFileNames = {r.arquivo};
    envio.WithOpenMessage = true;
    r.codigo = envio.MapiEnviarEmail();
    // entregue only records that the hand-over ran; codigo holds its outcome.
    r.entregue = true;
    // When no mail program can be reached, the folder holding the file is opened in the system.
    if (r.codigo == EmailSemPrograma) AbrirPastaNoSistema(pasta.absolutePath());
    return r;
}

} // namespace kivaro
