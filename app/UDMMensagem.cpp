/*
 * Fetches notice files from the device file service into the download folder, imports them into
 * table MSG, and supplies the notice window's data module. BuscaMensagensWS writes the files.
 * PercorreArquivosMensagens then reads them inside one write transaction and calls
 * CadastraAtualizaMensagem for each one. ThRecebeMensagens runs both, in that order, on a worker.
 * Every change to MSG is announced through the shared avisosMensagens signal; during a folder
 * import the announcement waits until after the commit. The FbSincronizando flag stops a fetch
 * from overlapping another synchronisation.
 */
#include "app/UDMMensagem.h"

#include "common/UFuncoes.h"
#include "common/UFuncoesRecordSet.h"
#include "db/Consultas.h"
#include "db/ProvedorSQL.h"
#include "db/UBD.h"
#include "db/UDMPrincipal.h"
#include "platform/dataset/RecordSet.h"
#include "platform/dialogs/Dialogs.h"
#include "server/VendasDispositivoDM.h"
#include "server/api.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <optional>
#include <pugixml.hpp>

namespace kivaro {

// Counts rows whose LIDA is anything other than 'S', which is the number the notice button shows.
int TemMensagensNaoLida() { return SelectFrom(QStringLiteral("SELECT COUNT(*) TEM FROM MSG WHERE LIDA <> 'S' ")).toInt(); }

AvisosMensagens& avisosMensagens() {
    // One process-wide notifier, created on first use and shared by every sender and listener.
    static AvisosMensagens a;
    return a;
}

namespace {
// Set while the notices of a folder are imported in one write: the "Avisos"
// button is told once, after the commit, when other connections see them.
thread_local bool tlAvisoAdiado = false;
// thread_local, so a worker's folder import defers only its own announcements and never those of
// other threads.
thread_local bool tlAvisoPendente = false;
// The names the notice import reads (see PercorreArquivosMensagens).
const QString kFiltroMensagens = QStringLiteral("MSG*.xml");
} // namespace

bool NomeArquivoMensagemValido(const QString& nome) {
    if (nome.isEmpty() || nome.size() > 100) return false;
    // Inside the download folder, and a name every file system can hold.
    for (const QChar c : nome)
        if (c.unicode() < 0x20 || c == QChar(0x7F) || QStringLiteral("/\\:*?\"<>|").contains(c)) return false;
    if (nome.contains(QLatin1String("..")) || QDir::isAbsolutePath(nome) || nome != nome.trimmed()) return false;
    // Exactly what the import enumerates: "MSG*.xml", letter case ignored.
    return QDir::match(kFiltroMensagens, nome) && nome.startsWith(QLatin1String("MSG"), Qt::CaseInsensitive) &&
           nome.endsWith(QLatin1String(".xml"), Qt::CaseInsensitive);
}

void BuscaMensagensWS(const QString& sCodDispositivo, const QString& sDiretorioDown) {
    if (!DMPrincipal || !DMVendasDispositivo) return;
    bool livre = false;
    // Goes on only when the flag was false, setting it to true in the same atomic step; when
    // another run holds it, the fetch is skipped.
    if (!DMPrincipal->FbSincronizando.compare_exchange_strong(livre, true)) return;
    // The flag is reset on every way out of the function, exceptions included.
    struct Libera {
        ~Libera() { DMPrincipal->FbSincronizando = false; }
    } libera;
    TabelaMemoria cds = tabelaArquivosDispositivo();
    DMVendasDispositivo->ListarArquivos(cds, sCodDispositivo, QStringLiteral("UP"), QString(), QStringLiteral("N"));
    // A name that cannot be taken or a file that cannot be written is reported
    // in the API log and left unmarked on the server; the others go on.
    auto relatar = [](const QString& motivo, const QString& nome) {
        QString visivel = nome;
        // Control characters become '?', so one report stays one line in the log.
        for (QChar& c : visivel)
            if (c.unicode() < 0x20) c = QLatin1Char('?');
        GravarTextoArquivo(QStringLiteral("Aviso não recebido (") + visivel + QStringLiteral("): ") + motivo, ArquivoLog());
    };
    for (int i = 0; i < cds.quantidade(); ++i) {
        const QString nome = cds.texto(i, QStringLiteral("nomearquivo")).trimmed();
        // Only names containing MSG, in any letter case, are handled; other device files are left
        // alone.
        if (!nome.toUpper().contains(QStringLiteral("MSG"))) continue;
        if (!NomeArquivoMensagemValido(nome)) {
            relatar(QStringLiteral("nome de arquivo inválido"), nome);
            continue;
        }
        const QString caminho = QDir(sDiretorioDown).filePath(nome);
        if (QFileInfo::exists(caminho)) QFile::remove(caminho);
        QFile f(caminho);
        const QByteArray conteudo = cds.bytes(i, QStringLiteral("arquivo"));
        // A short write counts as a failure, and the partial file is removed so the import never
        // reads half a notice; the file stays unmarked on the server, so a later fetch tries it
        // again.
        if (!f.open(QIODevice::WriteOnly) || f.write(conteudo) != conteudo.size()) {
            relatar(QStringLiteral("não foi possível gravar o arquivo: ") + f.errorString(), nome);
            f.close();
            f.remove();
            continue;
        }
        f.close();
        // The server entry is marked "S" only once the file is really on disk.
        if (QFileInfo::exists(caminho))
            DMVendasDispositivo->AtualizaArquivosDispositivo(cds.texto(i, QStringLiteral("dispositivo")), QString(),
                                                             cds.texto(i, QStringLiteral("nomearquivo")),
                                                             cds.texto(i, QStringLiteral("subpasta")), QStringLiteral("S"));
    }
}

void PercorreArquivosMensagens(const QString& sDiretorioDown) {
    const QDir pasta(sDiretorioDown);
    // Sorted by name, so notices are imported in name order; hidden and system files are listed
    // too.
    const QStringList nomes =
        pasta.entryList({kFiltroMensagens}, QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    if (nomes.isEmpty()) return;
    // The notices do not wait behind another writer (a receive run's long
    // file): the write lock is tried for a moment, and when it is taken the
    // files stay for the next fetch, without a word.
    std::optional<Transacao> escrita;
    // The wait limit applies while the transaction is opened; an ErroBanco there means the lock
    // was not obtained.
    try {
        LimiteEsperaEscrita limite(kEsperaEscritaMensagensMs);
        escrita.emplace();
    } catch (const ErroBanco&) {
    }
    // Without the lock nothing is read, and the files stay in the folder.
    if (!escrita) return;
    QStringList importados;
    struct Adiar {
        // Clears any pending announcement at the start, and ends deferral on every exit,
        // exceptions included.
        Adiar() { tlAvisoAdiado = true, tlAvisoPendente = false; }
        ~Adiar() { tlAvisoAdiado = false; }
    } adiar;
    for (const QString& nome : nomes) {
        if (QFileInfo(nome).suffix().toUpper() != QLatin1String("XML")) continue;
        const QString caminho = pasta.filePath(nome);
        // Only files that were handled successfully are queued for deletion; a failed file stays
        // in the folder for the next run.
        if (CadastraAtualizaMensagem(caminho)) importados << caminho;
    }
    // The commit comes before any deletion, so a stop in between leaves files to import again, and
    // a repeat import only updates the rows by their code.
    escrita->commit();
    // Deleted once their rows are committed; the "Avisos" button counts again
    // now that other connections see them.
    for (const QString& caminho : importados) QFile::remove(caminho);
    if (tlAvisoPendente) emit avisosMensagens().alteradas();
}

bool CadastraAtualizaMensagem(const QString& sNomeArquivo) {
    // A file that has disappeared counts as done.
    if (!QFileInfo::exists(sNomeArquivo)) return true;
    const QString erro = ValidarXML(sNomeArquivo);
    // An invalid file is reported in a dialog and kept in the folder.
    if (!erro.isEmpty()) {
        dialogs().mensagem(erro, QStringLiteral("Erro"), Icone::Erro, BotaoOk);
        return false;
    }
    try {
        QFile f(sNomeArquivo);
        if (!f.open(QIODevice::ReadOnly)) return false;
        const QByteArray dados = f.readAll();
        pugi::xml_document doc;
        if (!doc.load_buffer(dados.constData(), static_cast<size_t>(dados.size()))) return false;
        // The root's first three child elements, by position.
        QString textos[3];
        int i = 0;
        for (pugi::xml_node n = doc.document_element().first_child(); n && i < 3; n = n.next_sibling())
            if (n.type() == pugi::node_element) textos[i++] = QString::fromUtf8(n.child_value());
        // A notice with no code is treated as done: its file is deleted and no row is written.
        if (textos[0].trimmed().isEmpty()) return true;
        bool ok = false;
        int iCodigo = textos[0].trimmed().toInt(&ok);
        // A code that is not numeric becomes 0, so all such notices share row 0.
        if (!ok) iCodigo = 0;
        const QDateTime data = DataXML(textos[1]);
        const QVariant vData = data.isValid() ? QVariant(data) : QVariant();
        // When the code already exists its row is rewritten and LIDA is reset to "N", so a notice
        // sent again shows as unread once more.
        if (Lookup(QStringLiteral("MSG"), QStringLiteral("CODIGO"), {QStringLiteral("CODIGO")}, {iCodigo}, {tpNumeric})
                .toInt() > 0)
            UpdateTabela(QStringLiteral("MSG"), {QStringLiteral("DATA"), QStringLiteral("MSG"), QStringLiteral("LIDA")},
                         {vData.isNull() ? QVariant(QStringLiteral("NULL")) : QVariant(DataSQL(data)), textos[2],
                          QStringLiteral("N")},
                         {QStringLiteral("CODIGO")}, {iCodigo}, {});
        else
            InsertTabela(QStringLiteral("MSG"),
                         {QStringLiteral("CODIGO"), QStringLiteral("DATA"), QStringLiteral("MSG"), QStringLiteral("LIDA")},
                         {iCodigo, vData, textos[2], QStringLiteral("N")}, {tpNumeric, tpDate, tpString, tpString});
        // During a folder import the announcement is only recorded here and is sent after the
        // commit.
        if (tlAvisoAdiado)
            tlAvisoPendente = true;
        else
            emit avisosMensagens().alteradas();
        return true;
    } catch (const std::exception&) {
        // Any std::exception counts as a failure, so the file stays for a later try.
        return false;
    }
}

QString DataMensagemExibida(const QString& sData) {
    const QString t = sData.trimmed();
    // The first ten characters are read as yyyy-MM-dd and shown day/month/year; any other text is
    // shown trimmed and unchanged.
    const QDate d = QDate::fromString(t.left(10), QStringLiteral("yyyy-MM-dd"));
    return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : t;
}

ThRecebeMensagens::ThRecebeMensagens() {
    // Without DMPrincipal the defaults stay, and run does nothing but disconnect.
    if (!DMPrincipal) return;
    bConectado_ = DMPrincipal->FbConectadoInternet;
    iCodRepres_ = DMPrincipal->FiCodRepres;
    sCodDispositivo_ = DMPrincipal->FsCodDispositivo;
    sDiretorioDown_ = DMPrincipal->FsDiretorioDown;
}

void ThRecebeMensagens::run() {
    try {
        // Needs the same conditions as the version check: a connection, a representative and a
        // device code.
        if (bConectado_ && iCodRepres_ != 0 && !sCodDispositivo_.isEmpty()) {
            BuscaMensagensWS(sCodDispositivo_, sDiretorioDown_);
            // Closing the program abandons the fetch; what arrived is read next time.
            if (!isInterruptionRequested()) PercorreArquivosMensagens(sDiretorioDown_);
        }
    } catch (...) {
    }
    // Reached on every path, including after an exception that was swallowed.
    Desconectar();
}

// ---- Notice window's data module ----------------------------------------------------

TDMMensagem::TDMMensagem(QObject* parent) : TDMPADRAO001(parent) {
    FsNomeTabela = QStringLiteral("MSG");
    FsModulo = QStringLiteral("MENSAGEM");
    FsCampoChave = QStringLiteral("CODIGO");
    FsDescricaoLog = QStringLiteral("Mensagem lida");
    RecordSet& rs = cdsTABM1;
    // Every field except LIDA is marked notWritten, so posting a change writes back only the read
    // mark.
    rs.addField(FieldDef::integer(QStringLiteral("CODIGO")).asKey().notWritten());
    rs.addField(FieldDef::text(QStringLiteral("DATA"), 10).withLabel(QStringLiteral("Data")).notWritten());
    rs.addField(FieldDef::text(QStringLiteral("MSG"), 1000).withLabel(QStringLiteral("Mensagem")).notWritten());
    rs.addField(FieldDef::text(QStringLiteral("LIDA"), 1));
    // Dates are stored year first; they are shown dd/mm/yyyy.
    rs.onGetText(QStringLiteral("DATA"), [](Field f, bool) { return DataMensagemExibida(f.value().toString()); });
    // Without a number every notice is listed.
    rs.setCommandText(QStringLiteral("SELECT CODIGO, DATA, MSG, LIDA FROM MSG "
                                     "WHERE CODIGO = COALESCE(:PARCODIGO, CODIGO) ORDER BY CODIGO"));
    rs.setUpdateTable(QStringLiteral("MSG"));
    // A null parameter makes COALESCE match every row; setting it to a code lists only that
    // notice.
    rs.setParam(QStringLiteral("PARCODIGO"), QVariant());
    // Called after the fields, query and parameter are defined, so that creation sees them.
    Criar();
}

void TDMMensagem::MarcarLida() {
    RecordSet& rs = cdsTABM1;
    // An empty list or a notice already read causes no write and no announcement.
    if (rs.isEmpty() || rs.value(QStringLiteral("LIDA")).toString() == QLatin1String("S")) return;
    EditarCds(rs);
    rs.setValue(QStringLiteral("LIDA"), QStringLiteral("S"));
    rs.post();
    emit avisosMensagens().alteradas();
}

void TDMMensagem::ApagarTodas() {
    // Deletes the rows straight in the database, then reopens the data set so the window shows the
    // empty table.
    executarSQL(QStringLiteral("DELETE FROM MSG"));
    cdsTABM1.close();
    cdsTABM1.open();
    GravaLog(QStringLiteral("MSG"), QString(), QStringLiteral("E"),
             QStringLiteral("Deletou todas as mensagens em: ") + QLocale().toString(QDate::currentDate(), QLocale::ShortFormat),
             QStringLiteral("MENSAGEM"));
    emit avisosMensagens().alteradas();
}

} // namespace kivaro
