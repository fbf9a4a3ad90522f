/*
 * Wraps the image catalogue client for the picture run and turns its answers and exceptions into
 * text that is empty on success. Each call builds a new TCatalogoImagens from the current value of
 * FbAmbienteProducao, so a change to that flag applies to the next call. Listar and UploadImagem
 * refuse a blank CNPJ before any request is made, while Deletar passes its arguments through
 * unchecked.
 */
#include "server/CatalogoImagensDM.h"

#include "server/API_CatalogoImagens.h"

#include <QFile>
#include <QFileInfo>

namespace kivaro {

namespace {
const QString kCNPJNaoInformado = QStringLiteral("CNPJ não informado.");
}

// The rows already in `cds` are emptied before the client fills it, so the table holds only this
// listing. The client's text (empty, a notice or an error) is returned as it is.
QString TDMCatalogoImagens::Listar(TabelaRegistros& cds, const QString& sCNPJ, const QString& sNomeArquivo) const {
    if (sCNPJ.trimmed().isEmpty()) return kCNPJNaoInformado;
    cds.descartarPendentes();
    return TCatalogoImagens(FbAmbienteProducao).Listar(cds, sCNPJ, sNomeArquivo);
}

QString TDMCatalogoImagens::UploadImagem(const QString& sCNPJ, const QString& sCaminhoArquivoLocal) const {
    if (sCNPJ.trimmed().isEmpty()) return kCNPJNaoInformado;
    const QFileInfo info(sCaminhoArquivoLocal);
    // A path that is not a regular file returns empty text without any request being made.
    if (!info.isFile()) return QString();
    try {
        QFile f(sCaminhoArquivoLocal);
        if (!f.open(QIODevice::ReadOnly))
            throw Erro(QStringLiteral("Não foi possível ler o arquivo: ") + f.errorString());
        TJsonCatalogoImagens json;
        json.cnpj = sCNPJ;
        // Only the file name goes to the server, without its folder. The whole file is read into
        // memory as the picture's bytes.
        json.nome = info.fileName();
        json.imagem = f.readAll();
        TJsonResposta retorno;
        TCatalogoImagens(FbAmbienteProducao).Cadastrar(retorno, json);
        if (retorno.sucesso()) return QString();
        // A refused upload names the local path and adds the server's message.
        return QStringLiteral("Erro ao fazer o upload ") + sCaminhoArquivoLocal + QStringLiteral(". ") + retorno.mensagem;
    } catch (const std::exception& e) {
        return QStringLiteral("Erro ao fazer o upload do arquivo ") + sCaminhoArquivoLocal + QStringLiteral(". ") +
               mensagemDe(e);
    }
}

QString TDMCatalogoImagens::Deletar(const QString& sCNPJ, const QString& sNomeImagem) const {
    try {
        TJsonResposta retorno;
        TCatalogoImagens(FbAmbienteProducao).Deletar(retorno, sCNPJ, sNomeImagem);
        return retorno.sucesso() ? QString() : QStringLiteral("Erro ao deletar ") + retorno.mensagem;
    } catch (const std::exception& e) {
        return QStringLiteral("Erro ao deletar ") + mensagemDe(e);
    }
}

} // namespace kivaro
