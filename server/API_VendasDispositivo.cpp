/*
 * Client of the server's per-device sales files: lists, sends, updates and deletes files under a
 * device. Any of these can be narrowed by subfolder, file name and processed flag. GerarJson packs
 * the device and its file list, with each file's contents encoded. Listar walks the answer's
 * nested lists, decodes each file's contents and appends one record per file, but only after the
 * whole answer has been checked. Listar's failures come back as text that is also logged, while
 * the write calls go through escrever and report into the TJsonResposta.
 */
#include "server/API_VendasDispositivo.h"

#include "server/FuncSistema.h"

#include <QUrl>

namespace kivaro {

namespace {
// Percent-encodes everything other than letters, digits and "-._~", so spaces, "&" and "=" in a
// value cannot split the query.
QString codificar(const QString& v) { return QString::fromLatin1(QUrl::toPercentEncoding(v)); }
} // namespace

QString TJsonVendasDispositivo::GerarJson() const {
    JsonOrdenado j;
    j["dispositivo"] = dispositivo.toStdString();
    JsonOrdenado arquivos = JsonOrdenado::array();
    // Files keep their list order in the "arquivos" array; an empty list sends [].
    for (const auto& a : ListArquivosDispositivo) {
        JsonOrdenado o;
        o["subpasta"] = a.subpasta.toStdString();
        o["nomearquivo"] = a.nomearquivo.toStdString();
        // Only the contents are encoded; subfolder, name and processed flag are sent as plain
        // strings.
        o["arquivo"] = CodificarString(a.arquivo).toStdString();
        o["processado"] = a.processado.toStdString();
        arquivos.push_back(std::move(o));
    }
    j["arquivos"] = std::move(arquivos);
    // Produces one compact line. Non-ASCII is kept as it is, and invalid UTF-8 is replaced rather
    // than throwing.
    return QString::fromStdString(j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

QString TVendasDispositivo::montarConsulta(const QString& sDispositivo, const QString& sSubPasta,
                                           const QString& sNomeArquivo, const QString& sProcessado) {
    QString q = QStringLiteral("?dispositivo=") + codificar(sDispositivo);
    if (!sSubPasta.trimmed().isEmpty()) q += QStringLiteral("&subpasta=") + codificar(sSubPasta);
    if (!sNomeArquivo.trimmed().isEmpty()) q += QStringLiteral("&nomearquivo=") + codificar(sNomeArquivo);
    // Each blank filter is left out. Example: device "D1", a blank subfolder, name "a b.zip" and
    // processed "N" give "?dispositivo=D1&nomearquivo=a%20b.zip&processado=N".
    if (!sProcessado.trimmed().isEmpty()) q += QStringLiteral("&processado=") + codificar(sProcessado);
    return q;
}

QString TVendasDispositivo::Listar(TabelaRegistros& cds, const QString& sDispositivo, const QString& sSubPasta,
                                   const QString& sNomeArquivo, const QString& sProcessado) const {
    // A blank device returns empty text, the success value, and no request is sent.
    if (sDispositivo.trimmed().isEmpty()) return QString();
    try {
        const QString texto = chamar(TipoRequisicao::trGET,
                                     urlRecurso() + montarConsulta(sDispositivo, sSubPasta, sNomeArquivo, sProcessado));
        // Checked before parsing, because a bare "[]" would fail the object check below and be
        // logged as an error; here it returns a message and appends nothing.
        if (texto.trimmed() == QLatin1String("[]"))
            return QStringLiteral("Nenhum arquivo localizado para este dispositivo ") + sDispositivo;
        const JsonOrdenado j = analisarJson(texto);
        if (!j.is_object() || !j.contains("vendasdispositivo") || !j["vendasdispositivo"].is_array())
            throw Erro(QStringLiteral("A resposta do servidor não tem a lista \"vendasdispositivo\"."));
        // Everything is read before the first record is appended: a bad answer
        // leaves the listing untouched.
        std::vector<TabelaRegistros::Registro> registros;
        for (const auto& elemento : j["vendasdispositivo"]) {
            // Non-object elements of the outer list are skipped, whereas a non-object entry inside
            // "arquivos" throws.
            if (!elemento.is_object()) continue;
            if (!elemento.contains("arquivos") || !elemento["arquivos"].is_array())
                throw Erro(QStringLiteral("A resposta do servidor não tem a lista \"arquivos\"."));
            for (const auto& arq : elemento["arquivos"]) {
                if (!arq.is_object()) throw Erro(QStringLiteral("Arquivo da resposta não é um objeto JSON."));
                for (const char* membro : {"nomearquivo", "arquivo", "processado"})
                    if (!arq.contains(membro))
                        throw Erro(QStringLiteral("Arquivo da resposta sem o membro \"%1\".").arg(QLatin1String(membro)));
                const QString nome = GetJsonValueStr(arq["nomearquivo"]);
                const QString conteudo = GetJsonValueStr(arq["arquivo"]);
                // The test ignores case, so "venda.zip" and "VENDA.ZIP" both go through
                // DecodificarString; any other name's contents go through DecodeBase64Bytes.
                const bool zip = nome.toUpper().endsWith(QStringLiteral(".ZIP"));
                registros.push_back({
                    {QStringLiteral("dispositivo"), QVariant(sDispositivo)},
                    {QStringLiteral("subpasta"), QVariant(sSubPasta)},
                    {QStringLiteral("nomearquivo"), QVariant(nome)},
                    {QStringLiteral("arquivo"), QVariant(zip ? DecodificarString(conteudo) : DecodeBase64Bytes(conteudo))},
                    {QStringLiteral("processado"), QVariant(GetJsonValueStr(arq["processado"]))},
                });
            }
        }
        for (const auto& r : registros) cds.acrescentar(r);
        return QString();
    } catch (const std::exception& e) {
        const QString msg = QStringLiteral("Erro ao listar os arquivos do dispositivo ") + sDispositivo +
                            QStringLiteral(": ") + mensagemDe(e);
        // The message is both logged and returned, so no exception leaves Listar, and cds keeps
        // only what it held before the call.
        GravarTextoArquivo(msg, ArquivoLog());
        return msg;
    }
}

void TVendasDispositivo::Cadastrar(TJsonResposta& retorno, const TJsonVendasDispositivo& json) const {
    // POST sends the body built by GerarJson to the resource root; Atualizar sends the same body
    // with PUT.
    escrever(TipoRequisicao::trPOST, urlRecurso(), json.GerarJson(), retorno,
             QStringLiteral("Erro ao cadastrar arquivos no dispositivo: "));
}

void TVendasDispositivo::Atualizar(TJsonResposta& retorno, const TJsonVendasDispositivo& json) const {
    escrever(TipoRequisicao::trPUT, urlRecurso(), json.GerarJson(), retorno,
             QStringLiteral("Erro ao atualizado arquivos no dispositivo: "));
}

void TVendasDispositivo::DeletarArquivos(TJsonResposta& retorno, const QString& sDispositivo, const QString& sSubPasta,
                                         const QString& sNomeArquivo, const QString& sProcessado) const {
    // With a blank device no request is sent and retorno is left as it was, which keeps a delete
    // from ever going out without the device filter.
    if (sDispositivo.trimmed().isEmpty()) return;
    escrever(TipoRequisicao::trDEL, urlRecurso() + montarConsulta(sDispositivo, sSubPasta, sNomeArquivo, sProcessado),
             QString(), retorno, QStringLiteral("Erro ao atualizado arquivos no dispositivo: "));
}

} // namespace kivaro
