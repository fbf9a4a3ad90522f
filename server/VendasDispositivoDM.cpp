/*
 * Handles the device's file exchange with the web service and sends a copy of the local SQLite
 * database to support. Each exchange method builds a fresh TVendasDispositivo client for the
 * current production/test flag. Upload and update wrap a single file entry in the request.
 * Failures, whether a failed service answer or a caught exception, come back as Portuguese message
 * text; success returns an empty string. The support path copies the database with SQLite's online
 * backup, uploads that copy, and lets EnviarBancoDeDadosSuporte handle the confirmation and
 * outcome dialogs.
 */
#include "server/VendasDispositivoDM.h"

#include "db/Identidade.h"
#include "db/UDMPrincipal.h"
#include "platform/dialogs/Dialogs.h"
#include "server/API_VendasDispositivo.h"
#include "server/api.h"

#include <QFile>
#include <QFileInfo>
#include <sqlite3.h>

namespace kivaro {

// Stays null until the program creates the module.
TDMVendasDispositivo* DMVendasDispositivo = nullptr;

namespace {

// Listing, upload and update return this before any request when the device code is empty or only
// whitespace.
const QString kDispositivoNaoInformado = QStringLiteral("Dispositivo não informado.");

// Reads the whole file into memory. A file that cannot be opened raises Erro with the path and
// Qt's reason.
QByteArray lerArquivo(const QString& caminho) {
    QFile f(caminho);
    if (!f.open(QIODevice::ReadOnly))
        throw Erro(QStringLiteral("Não foi possível ler o arquivo ") + caminho + QStringLiteral(": ") + f.errorString());
    return f.readAll();
}

// Builds a request with exactly one file entry. The content may be empty, as when an update has no
// local file.
TJsonVendasDispositivo umArquivo(const QString& sDispositivo, const QString& sSubPasta, const QString& sNome,
                                 const QByteArray& conteudo, const QString& sProcessado) {
    TJsonVendasDispositivo j;
    j.dispositivo = sDispositivo;
    TJsonVendasDispositivoArquivos a;
    a.subpasta = sSubPasta;
    a.nomearquivo = sNome;
    a.arquivo = conteudo;
    a.processado = sProcessado;
    j.ListArquivosDispositivo.push_back(std::move(a));
    return j;
}

} // namespace

QString TDMVendasDispositivo::ListarArquivos(TabelaRegistros& cds, const QString& sDispositivo,
                                             const QString& sSubPasta, const QString& sNomeArquivo,
                                             const QString& sProcessado) const {
    if (sDispositivo.trimmed().isEmpty()) return kDispositivoNaoInformado;
    // Drops the set's pending edits before it is handed to Listar.
    cds.descartarPendentes();
    return TVendasDispositivo(FbAmbienteProducao).Listar(cds, sDispositivo, sSubPasta, sNomeArquivo, sProcessado);
}

QString TDMVendasDispositivo::UploadArquivosDispositivo(const QString& sDispositivo, const QString& sCaminhoArquivoLocal,
                                                        const QString& sNomeArquivoWS, const QString& sSubPastaWS,
                                                        const QString& sProcessado) const {
    if (sDispositivo.trimmed().isEmpty()) return kDispositivoNaoInformado;
    // A missing local file returns empty, the same as success, so the caller cannot tell "nothing
    // sent" from "sent".
    if (!QFileInfo(sCaminhoArquivoLocal).isFile()) return QString();
    const QString prefixo = QStringLiteral("Erro ao fazer o upload do arquivo ") + sNomeArquivoWS + QStringLiteral(". ");
    try {
        const auto json = umArquivo(sDispositivo, sSubPastaWS, sNomeArquivoWS, lerArquivo(sCaminhoArquivoLocal), sProcessado);
        TJsonResposta retorno;
        TVendasDispositivo(FbAmbienteProducao).Cadastrar(retorno, json);
        // On failure, the service's own message follows the prefix naming the file.
        return retorno.sucesso() ? QString() : prefixo + retorno.mensagem;
    } catch (const std::exception& e) {
        return prefixo + mensagemDe(e);
    }
}

QString TDMVendasDispositivo::AtualizaArquivosDispositivo(const QString& sDispositivo,
                                                          const QString& sCaminhoArquivoLocal,
                                                          const QString& sNomeArquivoWS, const QString& sSubPastaWS,
                                                          const QString& sProcessado) const {
    if (sDispositivo.trimmed().isEmpty()) return kDispositivoNaoInformado;
    try {
        QByteArray conteudo;
        // With an empty path or a missing file, conteudo stays empty and the entry is sent with no
        // content.
        if (!sCaminhoArquivoLocal.isEmpty() && QFileInfo(sCaminhoArquivoLocal).isFile())
            conteudo = lerArquivo(sCaminhoArquivoLocal);
        TJsonResposta retorno;
        TVendasDispositivo(FbAmbienteProducao)
            .Atualizar(retorno, umArquivo(sDispositivo, sSubPastaWS, sNomeArquivoWS, conteudo, sProcessado));
        if (retorno.sucesso()) return QString();
        return QStringLiteral("Erro ao atualizar o arquivo ") + sNomeArquivoWS + QStringLiteral(". ") + retorno.mensagem;
    } catch (const std::exception& e) {
        return QStringLiteral("Erro ao atualizar arquivo ") + sNomeArquivoWS + QStringLiteral(". ") + mensagemDe(e);
    }
}

QString TDMVendasDispositivo::DeletarArquivos(const QString& sDispositivo, const QString& sSubPasta,
                                              const QString& sNomeArquivo, const QString& sProcessado) const {
    // Unlike the other operations, nothing checks the device code here, so a blank code still
    // reaches the service.
    const QString prefixo = QStringLiteral("Erro ao deletar os arquivos do dispositivo ") + sDispositivo + QLatin1Char('.');
    try {
        TJsonResposta retorno;
        TVendasDispositivo(FbAmbienteProducao).DeletarArquivos(retorno, sDispositivo, sSubPasta, sNomeArquivo, sProcessado);
        return retorno.sucesso() ? QString() : prefixo + retorno.mensagem;
    } catch (const std::exception& e) {
        return prefixo + mensagemDe(e);
    }
}

// ---- Database copy ------------------------------------------------------------------

QString CopiarBancoDeDados(const QString& sCaminhoBanco) {
    // The copy sits next to the source, for example "/dados/base.db" becomes
    // "/dados/base.db_copia".
    const QString destino = sCaminhoBanco + QStringLiteral("_copia");
    if (!QFileInfo(sCaminhoBanco).isFile()) return QStringLiteral("Banco de dados não encontrado: ") + sCaminhoBanco;
    // Removes any earlier copy so the backup writes into a newly created file.
    QFile::remove(destino);
    sqlite3* origem = nullptr;
    sqlite3* copia = nullptr;
    QString erro;
    // sqlite3_open_v2 can leave the handle null when it cannot allocate one, which is why "sem
    // memória" is used then.
    auto mensagemSqlite = [](sqlite3* db) { return db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("sem memória"); };
    if (sqlite3_open_v2(QFile::encodeName(sCaminhoBanco).constData(), &origem, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        erro = QStringLiteral("Erro ao abrir o banco de dados: ") + mensagemSqlite(origem);
    } else if (sqlite3_open_v2(QFile::encodeName(destino).constData(), &copia,
                               SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        erro = QStringLiteral("Erro ao criar a cópia do banco de dados: ") + mensagemSqlite(copia);
    } else {
        // Connections on the source wait up to 30 s on another writer's lock before reporting
        // busy.
        sqlite3_busy_timeout(origem, 30000);
        sqlite3_backup* b = sqlite3_backup_init(copia, "main", origem, "main");
        if (!b) {
            erro = QStringLiteral("Erro ao copiar o banco de dados: ") + mensagemSqlite(copia);
        } else {
            int rc;
            do {
                // Passing -1 copies every remaining page in one step. On BUSY or LOCKED it sleeps
                // 50 ms and retries; the loop stops on SQLITE_DONE or any other code.
                rc = sqlite3_backup_step(b, -1);
                if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) sqlite3_sleep(50);
            } while (rc == SQLITE_OK || rc == SQLITE_BUSY || rc == SQLITE_LOCKED);
            // Runs on every outcome to release the backup object, while the error check relies on
            // the saved rc.
            sqlite3_backup_finish(b);
            if (rc != SQLITE_DONE) erro = QStringLiteral("Erro ao copiar o banco de dados: ") + mensagemSqlite(copia);
            // The copy travels as one self-contained file.
            else sqlite3_exec(copia, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr);
        }
    }
    // sqlite3_close is a no-op on a null handle, so both handles are closed whichever branch
    // failed.
    sqlite3_close(copia);
    sqlite3_close(origem);
    // Deletes a partial or failed copy so no half-written file is left behind.
    if (!erro.isEmpty()) QFile::remove(destino);
    return erro;
}

QString CopiarEEnviarBancoSuporte(const TDMVendasDispositivo& dm, const QString& sCaminhoBanco,
                                  const QString& sCodDispositivo) {
    // Only copy errors are written to the log file here; upload errors are just returned.
    const QString erro = CopiarBancoDeDados(sCaminhoBanco);
    if (!erro.isEmpty()) {
        GravarTextoArquivo(erro, ArquivoLog());
        return erro;
    }
    // Uses the same "_copia" path that CopiarBancoDeDados wrote.
    return dm.UploadArquivosDispositivo(sCodDispositivo, sCaminhoBanco + QStringLiteral("_copia"),
                                        QStringLiteral("database.db"), QStringLiteral("DATABASE"), QStringLiteral("N"));
}

bool EnviarBancoDeDadosSuporte(const TDMVendasDispositivo& dm, const TDMPrincipal& principal) {
    // When the user declines, it returns false before any copy is made.
    if (!Pergunta(QStringLiteral("Tem certeza que deseja enviar o banco de dados para ") + NomeEmpresa + QLatin1Char('?')))
        return false;
    const QString erro = CopiarEEnviarBancoSuporte(dm, principal.FsDataBase, principal.FsCodDispositivo);
    if (!erro.isEmpty()) {
        // The user sees only a generic message; the detailed text is discarded here.
        MensagemErro(QStringLiteral("Erro ao enviar o banco de dados.. Tente novamente mais tarde."));
        return false;
    }
    MensagemAviso(QStringLiteral("Banco de dados enviado com sucesso."));
    return true;
}

} // namespace kivaro
