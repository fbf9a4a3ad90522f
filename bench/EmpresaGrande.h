#pragma once

// The large sample company's database for benchmarks: the data generator's
// "grande" files imported as a receive run imports them, on a fresh
// installation with a device code. Made once and kept in a file given by the
// caller, so that later runs only copy it.
#include "db/Esquema.h"
#include "db/Migracoes.h"
#include "db/UBD.h"
#include "sync/UDMSincronizar.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace kivaro::bench {

// Writes the large company's database to `destino` unless it is already
// there. False (with a message on stderr) when the generator or an import fails.
inline bool prepararEmpresaGrande(const QString& destino, const QString& gerador) {
    if (QFileInfo::exists(destino)) return true;
    QElapsedTimer relogio;
    relogio.start();
    QTemporaryDir tmp;
    const QString arquivos = tmp.filePath(QStringLiteral("empresa"));
    QProcess p;
    p.start(gerador, {QStringLiteral("--preset"), QStringLiteral("grande"), QStringLiteral("--saida"), arquivos});
    p.waitForFinished(-1);
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        std::fprintf(stderr, "o gerador de dados falhou\n");
        return false;
    }
    const QString banco = tmp.filePath(QStringLiteral("NAVELIS"));
    criarBancoInstalacao(banco);
    definirCaminhoBanco(banco);
    AtualizaBanco();
    executarSQL(QStringLiteral("INSERT INTO CONFIG (CODDISPOSITIVO, REPRES) VALUES ('AB12', 'REPRES')"));
    const QString down = tmp.filePath(QStringLiteral("down/"));
    QDir().mkpath(down);
    TDMSincronizar dm;
    dm.FsDiretorioDown = down;
    struct Arquivo {
        const char* nome;
        bool (TDMSincronizar::*importar)();
    };
    const Arquivo lista[] = {
        {"SIS0001.XML", &TDMSincronizar::XMLDOWNLogin},     {"SIS0054.XML", &TDMSincronizar::XMLDOWNConfig},
        {"CAD0038.XML", &TDMSincronizar::XMLDOWNPrazo},     {"CAD0006.XML", &TDMSincronizar::XMLDOWNCidades},
        {"CAD0030.XML", &TDMSincronizar::XMLDOWNProdutos},  {"CAD0011.XML", &TDMSincronizar::XMLDOWNClientes},
        {"CAD0028.XML", &TDMSincronizar::XMLDOWNTabPreco},  {"CAD0124.XML", &TDMSincronizar::XMLDOWNStatusPedido},
        {"CAD0125.XML", &TDMSincronizar::XMLDOWNHistoricoPedido},
    };
    for (const Arquivo& a : lista) {
        const QString nome = QString::fromLatin1(a.nome);
        QFile::copy(QDir(arquivos).filePath(nome), QDir(down).filePath(nome));
        if (!(dm.*a.importar)()) {
            std::fprintf(stderr, "importação de %s falhou: %s\n", a.nome, qPrintable(dm.FsMsgErro));
            return false;
        }
    }
    Desconectar();
    QDir().mkpath(QFileInfo(destino).absolutePath());
    if (!QFile::copy(banco, destino)) {
        std::fprintf(stderr, "não foi possível gravar %s\n", qPrintable(destino));
        return false;
    }
    std::printf("empresa grande gerada e importada em %.1f s (%s)\n", relogio.elapsed() / 1000.0, qPrintable(destino));
    return true;
}

// "--banco FILE" keeps the large company's database between runs (a file in
// `dir` when absent); "--vezes N" sets the repetitions.
struct OpcoesEmpresaGrande {
    QString banco;
    int vezes;
};

inline OpcoesEmpresaGrande lerOpcoes(int argc, char** argv, int vezesPadrao, const QTemporaryDir& dir) {
    OpcoesEmpresaGrande o{QString(), vezesPadrao};
    for (int i = 1; i + 1 < argc; ++i) {
        if (qstrcmp(argv[i], "--banco") == 0) o.banco = QString::fromLocal8Bit(argv[++i]);
        else if (qstrcmp(argv[i], "--vezes") == 0) o.vezes = std::max(1, std::atoi(argv[++i]));
    }
    if (o.banco.isEmpty()) o.banco = dir.filePath(QStringLiteral("empresa-grande/NAVELIS"));
    return o;
}

} // namespace kivaro::bench
