// Crash consistency of the receive run: the run goes in a child process that
// is killed (SIGKILL) at seeded random moments; after each kill the database
// must be sound and exactly as some file boundary left it, no half-written
// file may wait in the download folder, and a re-run must end equal to an
// uninterrupted run. KIVARO_QUEDAS sets the number of kills (10 by default),
// KIVARO_SEMENTE the seed (printed, to replay a round).
#include "db/Esquema.h"
#include "db/Migracoes.h"
#include "db/UBD.h"
#include "sync/LeitorXML.h"
#include "tests/server/ServidorEmpresa.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kivaro;
using kivaro::teste::ServidorEmpresa;

namespace {

// The helper programs; the environment may point at copies (a long round runs
// from copies while the tree is rebuilt).
QString executavelDe(const char* variavel, const char* padrao) {
    return qEnvironmentVariableIsSet(variavel) ? qEnvironmentVariable(variavel) : QString::fromUtf8(padrao);
}

bool copiarPasta(const QString& de, const QString& para) {
    QDir().mkpath(para);
    QDirIterator it(de, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString origem = it.next();
        const QString destino = para + origem.mid(de.size());
        if (it.fileInfo().isDir()) {
            QDir().mkpath(destino);
        } else if (!QFile::copy(origem, destino)) {
            return false;
        }
    }
    return true;
}

// Tables left out of the comparison: the operation log, the installation's
// own settings (the time of the last receive) and the transient record of
// committed files.
const QStringList kFora{QStringLiteral("SIS0005"), QStringLiteral("CONFIG"), QStringLiteral("ARQUIVOIMPORTADO")};

struct Estado {
    QString integridade;
    QMap<QString, QByteArray> tabelas;  // table → hash of its rows
};

Estado lerEstado(const QString& banco) {
    Estado e;
    const QString nome = QStringLiteral("quedas");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), nome);
        db.setDatabaseName(banco);
        if (!db.open()) {
            e.integridade = db.lastError().text();
        } else {
            QSqlQuery q(db);
            q.exec(QStringLiteral("PRAGMA integrity_check"));
            e.integridade = q.next() ? q.value(0).toString() : QStringLiteral("sem resposta");
            q.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"));
            QStringList tabelas;
            while (q.next()) tabelas << q.value(0).toString();
            for (const QString& t : tabelas) {
                // Working tables of a file cut short are no table of the
                // program's: only the next run's start drops them.
                if (kFora.contains(t, Qt::CaseInsensitive) || t.endsWith(QStringLiteral("_NOVO"))) continue;
                QSqlQuery l(db);
                l.exec(QStringLiteral("SELECT * FROM ") + t);
                QStringList linhas;
                while (l.next()) {
                    QStringList v;
                    for (int i = 0; i < l.record().count(); ++i)
                        v << (l.isNull(i) ? QStringLiteral("~") : l.value(i).toString());
                    linhas << v.join(QLatin1Char('|'));
                }
                linhas.sort();
                e.tabelas[t] = QCryptographicHash::hash(linhas.join(QLatin1Char('\n')).toUtf8(), QCryptographicHash::Sha1);
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(nome);
    return e;
}

class Quedas : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        base = new QTemporaryDir;
        // The installation as the settings screen leaves it, migrated.
        const QString banco = base->filePath(QStringLiteral("instalacao/data/NAVELIS"));
        QDir().mkpath(QFileInfo(banco).path());
        criarBancoInstalacao(banco);
        definirCaminhoBanco(banco);
        AtualizaBanco();
        executarSQL(QStringLiteral("INSERT INTO CONFIG (CODDISPOSITIVO, REPRES, AMBIENTEMOBILE) VALUES ('DEMO', '7', 'P')"));
        Desconectar();
        definirCaminhoBanco(QString());
        // The demo company published (zipped) on a store of its own.
        const QString empresa = base->filePath(QStringLiteral("empresa"));
        QProcess gerador;
        gerador.start(executavelDe("KIVARO_DATA_GENERATOR", KIVARO_DATA_GENERATOR), {QStringLiteral("--preset"), QStringLiteral("demo"),
                                                               QStringLiteral("--saida"), empresa});
        ASSERT_TRUE(gerador.waitForFinished(60000));
        ASSERT_EQ(gerador.exitCode(), 0);
        QStringList dados{QStringLiteral("publicar"), QStringLiteral("--dispositivo"), QStringLiteral("DEMO"),
                          QStringLiteral("--zip")};
        for (const char* n : {"SIS0001", "SIS0054", "CAD0038", "CAD0006", "CAD0030", "CAD0011", "CAD0028", "CAD0124",
                              "CAD0125"})
            dados << QDir(empresa).filePath(QString::fromLatin1(n) + QStringLiteral(".XML"));
        int codigo = -1;
        ServidorEmpresa::administrar(base->filePath(QStringLiteral("loja")), dados, &codigo);
        ASSERT_EQ(codigo, 0);
    }
    static void TearDownTestSuite() {
        delete base;
        base = nullptr;
    }

    // A fresh installation and store for one run.
    struct Rodada {
        QTemporaryDir dir;
        QString programa() const { return dir.filePath(QStringLiteral("programa")); }
        QString banco() const { return programa() + QStringLiteral("/data/NAVELIS"); }
        QString loja() const { return dir.filePath(QStringLiteral("loja")); }
        Rodada() {
            EXPECT_TRUE(copiarPasta(base->filePath(QStringLiteral("instalacao")), programa()));
            EXPECT_TRUE(copiarPasta(base->filePath(QStringLiteral("loja")), loja()));
        }
    };

    static void iniciarFilho(QProcess& p, const QString& programa, const QString& url, int importacoes = -1) {
        QStringList args{programa, url};
        if (importacoes >= 0) args << QString::number(importacoes);
        p.setProgram(executavelDe("KIVARO_RECEBIMENTO_FILHO", KIVARO_RECEBIMENTO_FILHO));
        p.setArguments(args);
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.start();
        ASSERT_TRUE(p.waitForStarted(10000));
    }
    // Runs the child to its end; its exit code.
    static int executarFilho(const QString& programa, const QString& url, int importacoes = -1) {
        QProcess p;
        iniciarFilho(p, programa, url, importacoes);
        EXPECT_TRUE(p.waitForFinished(300000));
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }

    static QTemporaryDir* base;
};
QTemporaryDir* Quedas::base = nullptr;

} // namespace

TEST_F(Quedas, ReceberMortoEmMomentosAleatoriosFicaConsistente) {
    // The states each file boundary leaves: after 0, 1, … 9 imports.
    std::vector<Estado> fronteiras;
    qint64 duracaoMs = 0;
    for (int k = 0; k <= 9; ++k) {
        Rodada r;
        ServidorEmpresa servidor({}, r.loja());
        QElapsedTimer relogio;
        relogio.start();
        ASSERT_EQ(executarFilho(r.programa(), servidor.url(), k), 0) << k;
        if (k == 9) duracaoMs = relogio.elapsed();
        fronteiras.push_back(lerEstado(r.banco()));
        ASSERT_EQ(fronteiras.back().integridade, "ok");
    }
    Estado completo;
    {
        Rodada r;
        ServidorEmpresa servidor({}, r.loja());
        ASSERT_EQ(executarFilho(r.programa(), servidor.url()), 0);
        completo = lerEstado(r.banco());
    }
    ASSERT_EQ(completo.tabelas, fronteiras.back().tabelas) << "a whole run ends as its nine imports";
    ASSERT_NE(fronteiras.front().tabelas, completo.tabelas);

    const int quedas = qEnvironmentVariableIsSet("KIVARO_QUEDAS") ? qEnvironmentVariableIntValue("KIVARO_QUEDAS") : 10;
    const quint32 semente = qEnvironmentVariableIsSet("KIVARO_SEMENTE")
                                ? static_cast<quint32>(qEnvironmentVariableIntValue("KIVARO_SEMENTE"))
                                : QRandomGenerator::global()->generate();
    std::printf("quedas: %d, semente: %u, execução inteira: %lld ms\n", quedas, semente, static_cast<long long>(duracaoMs));
    QRandomGenerator gerador(semente);
    std::map<int, int> porFronteira;  // boundary reached at the kill → kills
    int sobreviveu = 0;
    for (int i = 0; i < quedas; ++i) {
        SCOPED_TRACE(QStringLiteral("queda %1, semente %2").arg(i).arg(semente).toStdString());
        Rodada r;
        ServidorEmpresa servidor({}, r.loja());
        const int espera = gerador.bounded(static_cast<int>(duracaoMs + 200));
        {
            QProcess filho;
            iniciarFilho(filho, r.programa(), servidor.url());
            filho.waitForFinished(espera);
            filho.kill();  // SIGKILL
            filho.waitForFinished(10000);
        }
        const Estado depois = lerEstado(r.banco());
        ASSERT_EQ(depois.integridade, "ok");
        int fronteira = -1;
        for (size_t k = 0; k < fronteiras.size(); ++k)
            if (fronteiras[k].tabelas == depois.tabelas) fronteira = static_cast<int>(k);
        ASSERT_GE(fronteira, 0) << "the database after the kill is not what any file boundary leaves (" << espera << " ms)";
        ++porFronteira[fronteira];
        // Whatever waits in the download folder under a final name is whole.
        const QString down = r.programa() + QStringLiteral("/XML/DOWN");
        for (const QString& n : QDir(down).entryList({QStringLiteral("*.XML"), QStringLiteral("*.xml")}, QDir::Files))
            EXPECT_EQ(VerificarXML(QDir(down).filePath(n)), QString()) << n.toStdString();
        // The next run ends as an uninterrupted one.
        ASSERT_EQ(executarFilho(r.programa(), servidor.url()), 0) << espera << " ms";
        const Estado fim = lerEstado(r.banco());
        ASSERT_EQ(fim.integridade, "ok");
        ASSERT_EQ(fim.tabelas, completo.tabelas) << "re-run after a kill at " << espera << " ms";
        EXPECT_EQ(QDir(down).entryList(QDir::Files), QStringList{});
        ++sobreviveu;
    }
    std::printf("quedas sobrevividas sem perda: %d de %d; por fronteira:", sobreviveu, quedas);
    for (const auto& [k, n] : porFronteira) std::printf(" %d→%d", k, n);
    std::printf("\n");
}
