/*
 * Client of the server's picture catalogue: lists, sends and deletes pictures by CNPJ and an
 * optional name. Queries come from montarConsulta. Listar validates the whole JSON answer before
 * appending any record, and it reports failures as returned text that is also written to the log.
 * Cadastrar and Deletar hand the request to escrever, which fills the TJsonResposta.
 */
#include "server/API_CatalogoImagens.h"

#include <QUrl>

namespace kivaro {

namespace {
// Percent-encodes every character other than letters, digits and "-._~"; for example, a space
// becomes %20 and "/" becomes %2F.
QString codificar(const QString& v) { return QString::fromLatin1(QUrl::toPercentEncoding(v)); }
} // namespace

QString TJsonCatalogoImagens::GerarJson() const {
    JsonOrdenado j;
    j["cnpj"] = cnpj.toStdString();
    j["nome"] = nome.toStdString();
    j["imagem"] = CodificarString(imagem).toStdString();
    // Produces one line with no indentation. Non-ASCII characters are kept as they are, and
    // invalid UTF-8 is replaced instead of throwing.
    return QString::fromStdString(j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

QString TCatalogoImagens::montarConsulta(const QString& sCNPJ, const QString& sNomeImagem) {
    QString q = QStringLiteral("?cnpj=") + codificar(sCNPJ);
    // Example: CNPJ "A/B" and name "x y.jpg" give "?cnpj=A%2FB&nome=x%20y.jpg"; a blank name adds
    // nothing.
    if (!sNomeImagem.trimmed().isEmpty()) q += QStringLiteral("&nome=") + codificar(sNomeImagem);
    return q;
}

QString TCatalogoImagens::Listar(TabelaRegistros& cds, const QString& sCNPJ, const QString& sNomeImagem) const {
    // A blank CNPJ returns empty text, the success value, without sending a request.
    if (sCNPJ.trimmed().isEmpty()) return QString();
    try {
        const QString texto = chamar(TipoRequisicao::trGET, urlRecurso() + montarConsulta(sCNPJ, sNomeImagem));
        // An empty answer also counts as success, with nothing appended.
        if (texto.isEmpty()) return QString();
        const JsonOrdenado j = analisarJson(texto);
        if (!j.is_object() || !j.contains("catalogoimagens") || !j["catalogoimagens"].is_array())
            throw Erro(QStringLiteral("A resposta do servidor não tem a lista \"catalogoimagens\"."));
        std::vector<TabelaRegistros::Registro> registros;
        for (const auto& img : j["catalogoimagens"]) {
            if (!img.is_object()) throw Erro(QStringLiteral("Imagem da resposta não é um objeto JSON."));
            for (const char* membro : {"cnpj", "nome", "imagem"})
                if (!img.contains(membro))
                    throw Erro(QStringLiteral("Imagem da resposta sem o membro \"%1\".").arg(QLatin1String(membro)));
            registros.push_back({
                {QStringLiteral("cnpj"), QVariant(GetJsonValueStr(img["cnpj"]))},
                {QStringLiteral("nome"), QVariant(GetJsonValueStr(img["nome"]))},
                {QStringLiteral("imagem"), QVariant(DecodificarString(GetJsonValueStr(img["imagem"])))},
            });
        }
        // Records are appended only after every element has passed the checks, so a malformed
        // answer leaves cds unchanged.
        for (const auto& r : registros) cds.acrescentar(r);
        return QString();
    } catch (const std::exception& e) {
        const QString msg = QStringLiteral("Erro ao listar: ") + mensagemDe(e);
        GravarTextoArquivo(msg, ArquivoLog());
        // The message goes both to the log file and back to the caller, so no exception leaves
        // Listar.
        return msg;
    }
}

void TCatalogoImagens::Cadastrar(TJsonResposta& retorno, const TJsonCatalogoImagens& json) const {
    escrever(TipoRequisicao::trPOST, urlRecurso(), json.GerarJson(), retorno, QStringLiteral("Erro ao cadastrar: "));
}

void TCatalogoImagens::Deletar(TJsonResposta& retorno, const QString& sCNPJ, const QString& sNomeImagem) const {
    // With a blank CNPJ no request is sent and retorno is left as it was.
    if (sCNPJ.trimmed().isEmpty()) return;
    escrever(TipoRequisicao::trDEL, urlRecurso() + montarConsulta(sCNPJ, sNomeImagem), QString(), retorno,
             QStringLiteral("Erro ao deletar: "));
}

} // namespace kivaro
