#pragma once

#include "server/TabelaRegistros.h"

#include <QString>
#include <atomic>

namespace kivaro {

class TDMPrincipal;

// The device file exchange as the rest of the program uses it. Created once at
// start-up; safe to call from any thread (each call builds its own clients).
// Every operation returns text, empty on success.
class TDMVendasDispositivo {
public:
    TDMVendasDispositivo() = default;

    // Production (true) or test service; copied from the settings record.
    std::atomic<bool> FbAmbienteProducao{true};

    // The module's own listing set.
    TabelaMemoria cdsArquivosDispositivoWS = tabelaArquivosDispositivo();

    QString ListarArquivos(TabelaRegistros& cds, const QString& sDispositivo, const QString& sSubPasta,
                           const QString& sNomeArquivo, const QString& sProcessado) const;
    // Sends the local file as one entry; a missing file sends nothing.
    QString UploadArquivosDispositivo(const QString& sDispositivo, const QString& sCaminhoArquivoLocal,
                                      const QString& sNomeArquivoWS, const QString& sSubPastaWS,
                                      const QString& sProcessado) const;
    // Updates one entry (its flag; its content when a local file is given).
    QString AtualizaArquivosDispositivo(const QString& sDispositivo, const QString& sCaminhoArquivoLocal,
                                        const QString& sNomeArquivoWS, const QString& sSubPastaWS,
                                        const QString& sProcessado) const;
    QString DeletarArquivos(const QString& sDispositivo, const QString& sSubPasta, const QString& sNomeArquivo,
                            const QString& sProcessado) const;
};

// The process's module (null until the program creates it).
extern TDMVendasDispositivo* DMVendasDispositivo;

// ---- Database copy for the company's support -----------------------------------
// Copies the database `sCaminhoBanco` with SQLite's online backup (consistent
// even while other connections write) to `sCaminhoBanco + "_copia"`,
// overwriting an earlier copy. Returns the error text, empty on success.
QString CopiarBancoDeDados(const QString& sCaminhoBanco);

// Copies the database and uploads the copy as "database.db" to the subfolder
// "DATABASE" of the device, processed "N". Returns the error text, empty on success.
QString CopiarEEnviarBancoSuporte(const TDMVendasDispositivo& dm, const QString& sCaminhoBanco,
                                  const QString& sCodDispositivo);

// The settings screen's "Enviar banco de dados (Suporte)": asks for
// confirmation, copies and uploads FsDataBase for FsCodDispositivo and shows the
// outcome, all through the program's dialogs. Returns true when it was sent.
bool EnviarBancoDeDadosSuporte(const TDMVendasDispositivo& dm, const TDMPrincipal& principal);

} // namespace kivaro
