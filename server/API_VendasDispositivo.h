#pragma once

#include "server/api.h"

#include <vector>

namespace kivaro {

// One file entry of a write to the device file exchange.
class TJsonVendasDispositivoArquivos : public TAPI {
public:
    QString subpasta;
    QString nomearquivo;
    QByteArray arquivo;  // the file's bytes
    QString processado;
};

// The payload of a write: the device code and its file entries.
class TJsonVendasDispositivo : public TAPI {
public:
    QString dispositivo;
    std::vector<TJsonVendasDispositivoArquivos> ListArquivosDispositivo;

    // {"dispositivo":…, "arquivos":[{"subpasta","nomearquivo","arquivo","processado"}…]};
    // "arquivo" is the one-line Base64 of the bytes.
    QString GerarJson() const;
};

// Client of the resource "vendasdispositivo/".
class TVendasDispositivo : public TAPI {
public:
    using TAPI::TAPI;

    // Lists the device's files into `cds` (one record per file). Returns empty
    // text when files were listed, the notice "Nenhum arquivo localizado…" for
    // none, or the error text. A blank device code does nothing.
    QString Listar(TabelaRegistros& cds, const QString& sDispositivo, const QString& sSubPasta,
                   const QString& sNomeArquivo, const QString& sProcessado) const;
    void Cadastrar(TJsonResposta& retorno, const TJsonVendasDispositivo& json) const;
    void Atualizar(TJsonResposta& retorno, const TJsonVendasDispositivo& json) const;
    void DeletarArquivos(TJsonResposta& retorno, const QString& sDispositivo, const QString& sSubPasta,
                         const QString& sNomeArquivo, const QString& sProcessado) const;

    // "?dispositivo=…[&subpasta=…][&nomearquivo=…][&processado=…]", values percent-encoded.
    static QString montarConsulta(const QString& sDispositivo, const QString& sSubPasta,
                                  const QString& sNomeArquivo, const QString& sProcessado);
    QString urlRecurso() const { return urlBase() + QStringLiteral("vendasdispositivo/"); }
};

} // namespace kivaro
