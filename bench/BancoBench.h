#pragma once

// A benchmark's installation: a temporary program folder holding a fresh
// database at its current schema, the same as the program opens.
#include "db/Esquema.h"
#include "db/Migracoes.h"
#include "db/UBD.h"
#include "platform/os/PastaPrograma.h"

#include <QDir>
#include <QString>
#include <QTemporaryDir>

namespace kivaro::bench {

inline QString instalarBanco(const QTemporaryDir& dir) {
    definirPastaPrograma(dir.path());
    const QString banco = QDir(dir.path()).filePath(QStringLiteral("data/NAVELIS"));
    criarBancoInstalacao(banco);
    definirCaminhoBanco(banco);
    AtualizaBanco();
    return banco;
}

} // namespace kivaro::bench
