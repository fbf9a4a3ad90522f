#pragma once

#include "server/TabelaRegistros.h"

#include <QString>
#include <atomic>

namespace kivaro {

// The image catalogue as the picture run uses it. Every operation returns
// text, empty on success.
class TDMCatalogoImagens {
public:
    std::atomic<bool> FbAmbienteProducao{true};
    TabelaMemoria cdsListar = tabelaImagens();

    QString Listar(TabelaRegistros& cds, const QString& sCNPJ, const QString& sNomeArquivo) const;
    // Sends the picture file under the CNPJ; a missing file sends nothing.
    QString UploadImagem(const QString& sCNPJ, const QString& sCaminhoArquivoLocal) const;
    QString Deletar(const QString& sCNPJ, const QString& sNomeImagem) const;
};

} // namespace kivaro
