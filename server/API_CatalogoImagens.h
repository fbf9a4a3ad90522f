#pragma once

#include "server/api.h"

namespace kivaro {

// The payload of a picture sent to the catalogue.
class TJsonCatalogoImagens : public TAPI {
public:
    QString cnpj;
    QString nome;        // file name without folder
    QByteArray imagem;   // the picture's bytes

    // {"cnpj":…, "nome":…, "imagem": one-line Base64 of the bytes}
    QString GerarJson() const;
};

// Client of the resource "catalogoimagens/".
class TCatalogoImagens : public TAPI {
public:
    using TAPI::TAPI;

    // Appends the catalogue's pictures to `cds`; error text, empty on success.
    QString Listar(TabelaRegistros& cds, const QString& sCNPJ, const QString& sNomeImagem) const;
    void Cadastrar(TJsonResposta& retorno, const TJsonCatalogoImagens& json) const;
    void Deletar(TJsonResposta& retorno, const QString& sCNPJ, const QString& sNomeImagem) const;

    // "?cnpj=…[&nome=…]", values percent-encoded.
    static QString montarConsulta(const QString& sCNPJ, const QString& sNomeImagem);
    QString urlRecurso() const { return urlBase() + QStringLiteral("catalogoimagens/"); }
};

} // namespace kivaro
