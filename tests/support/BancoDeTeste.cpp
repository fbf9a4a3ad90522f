/*
 * Builds a throwaway program folder whose installation database, at data/NAVELIS, becomes the
 * current database, migrated on request; destruction disconnects and clears that database path
 * again.
 */
#include "tests/support/BancoDeTeste.h"

#include "db/Esquema.h"
#include "db/Migracoes.h"
#include "db/UBD.h"
#include "platform/os/PastaPrograma.h"

#include <QDir>

namespace kivaro::teste {

BancoDeTeste::BancoDeTeste(bool migrar) {
    definirPastaPrograma(dir_.path());
    criarBancoInstalacao(caminho());
    definirCaminhoBanco(caminho());
    if (migrar) AtualizaBanco();
}

BancoDeTeste::~BancoDeTeste() {
    Desconectar();
    definirCaminhoBanco(QString());
}

QString BancoDeTeste::caminho() const { return QDir(dir_.path()).filePath(QStringLiteral("data/NAVELIS")); }

} // namespace kivaro::teste
