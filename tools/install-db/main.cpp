// Installation step: writes the installation's database file beside the
// program (<bin>/data/NAVELIS), unless one is already there. The program itself
// never creates the base tables.
#include "db/Esquema.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString pasta = args.size() > 1 ? args.at(1) : QCoreApplication::applicationDirPath();
    const QString caminho = QDir(pasta).filePath(QStringLiteral("data/NAVELIS"));
    if (QFileInfo::exists(caminho)) {
        std::printf("Banco de dados já instalado: %s\n", qPrintable(QDir::toNativeSeparators(caminho)));
        return 0;
    }
    try {
        kivaro::criarBancoInstalacao(caminho);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    std::printf("Banco de dados instalado: %s\n", qPrintable(QDir::toNativeSeparators(caminho)));
    return 0;
}
