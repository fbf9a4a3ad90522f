// Crash consistency of the receive and send runs: each run goes in a child
// process that is killed (SIGKILL) at seeded random moments.
// Receive: after each kill the database must be sound and exactly as some file
// boundary left it, no half-written file may wait in the download folder, and
// a re-run must end equal to an uninterrupted run.
// Send: after each kill every order marked sent is on the server with its
// final content, nothing else reached the server, and a re-run ends with every
// finished order on the server exactly once and marked.
// KIVARO_QUEDAS sets the number of kills of each run (10 by default),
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

    // A fresh installation and store for one run, copied from the suite's
    // base (`instalacao`: the installation's folder there; `loja`: the store's,
    // empty for none).
    struct Rodada {
        QTemporaryDir dir;
        QString programa() const { return dir.filePath(QStringLiteral("programa")); }
        QString banco() const { return programa() + QStringLiteral("/data/NAVELIS"); }
        QString loja() const { return dir.filePath(QStringLiteral("loja")); }
        explicit Rodada(const char* instalacao = "instalacao", const char* loja_ = "loja") {
            EXPECT_TRUE(copiarPasta(base->filePath(QString::fromLatin1(instalacao)), programa()));
            if (*loja_) {
                EXPECT_TRUE(copiarPasta(base->filePath(QString::fromLatin1(loja_)), loja()));
            }
        }
    };

    // The child programs: a receive run (optionally stopping after that many
    // imports) and a send run.
    static QString recebimento() { return executavelDe("KIVARO_RECEBIMENTO_FILHO", KIVARO_RECEBIMENTO_FILHO); }
    static QString envio() { return executavelDe("KIVARO_ENVIO_FILHO", KIVARO_ENVIO_FILHO); }

    static void iniciarFilho(QProcess& p, const QString& filho, const QString& programa, const QString& url,
                             int importacoes = -1) {
        QStringList args{programa, url};
        if (importacoes >= 0) args << QString::number(importacoes);
        p.setProgram(filho);
        p.setArguments(args);
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.start();
        ASSERT_TRUE(p.waitForStarted(10000));
    }
    // Runs the child to its end; its exit code.
    static int executarFilho(const QString& filho, const QString& programa, const QString& url, int importacoes = -1) {
        QProcess p;
        iniciarFilho(p, filho, programa, url, importacoes);
        EXPECT_TRUE(p.waitForFinished(300000));
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }
    // Starts the child and kills it (SIGKILL) after `espera` ms unless it ended.
    static void matarFilhoApos(const QString& filho, const QString& programa, const QString& url, int espera) {
        QProcess p;
        iniciarFilho(p, filho, programa, url);
        p.waitForFinished(espera);
        p.kill();
        p.waitForFinished(10000);
    }

    static int quedas() {
        return qEnvironmentVariableIsSet("KIVARO_QUEDAS") ? qEnvironmentVariableIntValue("KIVARO_QUEDAS") : 10;
    }
    static quint32 semente() {
        return qEnvironmentVariableIsSet("KIVARO_SEMENTE") ? static_cast<quint32>(qEnvironmentVariableIntValue("KIVARO_SEMENTE"))
                                                           : QRandomGenerator::global()->generate();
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
        ASSERT_EQ(executarFilho(recebimento(), r.programa(), servidor.url(), k), 0) << k;
        if (k == 9) duracaoMs = relogio.elapsed();
        fronteiras.push_back(lerEstado(r.banco()));
        ASSERT_EQ(fronteiras.back().integridade, "ok");
    }
    Estado completo;
    {
        Rodada r;
        ServidorEmpresa servidor({}, r.loja());
        ASSERT_EQ(executarFilho(recebimento(), r.programa(), servidor.url()), 0);
        completo = lerEstado(r.banco());
    }
    ASSERT_EQ(completo.tabelas, fronteiras.back().tabelas) << "a whole run ends as its nine imports";
    ASSERT_NE(fronteiras.front().tabelas, completo.tabelas);

    const int quedas = Quedas::quedas();
    const quint32 semente = Quedas::semente();
    std::printf("quedas: %d, semente: %u, execução inteira: %lld ms\n", quedas, semente, static_cast<long long>(duracaoMs));
    QRandomGenerator gerador(semente);
    std::map<int, int> porFronteira;  // boundary reached at the kill → kills
    int sobreviveu = 0;
    for (int i = 0; i < quedas; ++i) {
        SCOPED_TRACE(QStringLiteral("queda %1, semente %2").arg(i).arg(semente).toStdString());
        Rodada r;
        ServidorEmpresa servidor({}, r.loja());
        const int espera = gerador.bounded(static_cast<int>(duracaoMs + 200));
        matarFilhoApos(recebimento(), r.programa(), servidor.url(), espera);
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
        ASSERT_EQ(executarFilho(recebimento(), r.programa(), servidor.url()), 0) << espera << " ms";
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

// ---- The send run ----------------------------------------------------------------

namespace {

// name → how many times and with what content the files of the server's "DOWN"
// of DEMO are stored (read from the store's folders, taken or not).
struct NoServidor {
    std::map<QString, int> vezes;
    std::map<QString, QByteArray> conteudo;
};
NoServidor lerServidor(const QString& loja) {
    NoServidor r;
    const QString down = loja + QStringLiteral("/producao/dispositivos/DEMO/DOWN");
    for (const char* flag : {"N", "S"}) {
        const QDir d(down + QLatin1Char('/') + QLatin1String(flag));
        for (const QString& n : d.entryList(QDir::Files | QDir::Hidden)) {
            if (n.startsWith(QStringLiteral(".tmp-"))) continue;  // the server's own half-written file
            ++r.vezes[n];
            QFile f(d.filePath(n));
            if (f.open(QIODevice::ReadOnly)) r.conteudo[n] = f.readAll();
        }
    }
    return r;
}

// Codes of the orders marked sent, and the integrity check.
std::pair<QString, QList<int>> marcadosEIntegridade(const QString& banco) {
    std::pair<QString, QList<int>> r;
    const QString nome = QStringLiteral("quedas-envio");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), nome);
        db.setDatabaseName(banco);
        if (!db.open()) {
            r.first = db.lastError().text();
        } else {
            QSqlQuery q(db);
            q.exec(QStringLiteral("PRAGMA integrity_check"));
            r.first = q.next() ? q.value(0).toString() : QStringLiteral("sem resposta");
            q.exec(QStringLiteral("SELECT CODIGO FROM FAT0001 WHERE ENVIADOEMPRESA = 'S' ORDER BY CODIGO"));
            while (q.next()) r.second << q.value(0).toInt();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(nome);
    return r;
}

QString arquivoDoPedido(int codigo) { return QStringLiteral("P%1_DEMO.XML").arg(codigo); }

} // namespace

TEST_F(Quedas, EnviarMortoEmMomentosAleatoriosFicaConsistente) {
    const quint32 semente = Quedas::semente();
    QRandomGenerator gerador(semente);
    // The demo company received, then orders generated on it: finished ones,
    // drafts and orders without items (these two kinds are never sent).
    QList<int> finalizados, nuncaEnviados;
    {
        Rodada r;
        ServidorEmpresa servidor({}, r.loja());
        ASSERT_EQ(executarFilho(recebimento(), r.programa(), servidor.url()), 0);
        ASSERT_TRUE(copiarPasta(r.programa(), base->filePath(QStringLiteral("envio"))));
    }
    {
        const QString nome = QStringLiteral("quedas-pedidos");
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), nome);
            db.setDatabaseName(base->filePath(QStringLiteral("envio/data/NAVELIS")));
            ASSERT_TRUE(db.open());
            QSqlQuery q(db);
            auto lista = [&](const char* sql) {
                QList<QVariantList> l;
                EXPECT_TRUE(q.exec(QString::fromLatin1(sql))) << q.lastError().text().toStdString();
                while (q.next()) {
                    QVariantList v;
                    for (int i = 0; i < q.record().count(); ++i) v << q.value(i);
                    l << v;
                }
                return l;
            };
            const auto clientes = lista("SELECT CODIGO FROM CAD0011 ORDER BY CODIGO");
            const auto produtos = lista("SELECT P.CODIGO, P.CODUNIDADE, (SELECT MIN(CODCOR) FROM CAD0031 C WHERE C.CODPRODUTO = "
                                        "P.CODIGO), (SELECT MIN(CODTAMANHO) FROM CAD0007 T WHERE T.CODPRODUTO = P.CODIGO) "
                                        "FROM CAD0030 P ORDER BY P.CODIGO");
            ASSERT_FALSE(clientes.isEmpty());
            ASSERT_FALSE(produtos.isEmpty());
            ASSERT_TRUE(db.transaction());
            for (int codigo = 101; codigo <= 140; ++codigo) {
                const bool rascunho = codigo % 13 == 0;
                const bool semItens = codigo % 17 == 0;
                (rascunho || semItens ? nuncaEnviados : finalizados) << codigo;
                q.prepare(QStringLiteral("INSERT INTO FAT0001 (CODIGO, DATA, CODPESSOA, CODREPRES, TIPO, DESCONTO, VLRBRUTO, "
                                         "VLRLIQUIDO, OBS, ENVIADOEMPRESA, RASCUNHO) VALUES (?, '2024-05-02 10:00:00', ?, 7, "
                                         "'P', 0, ?, ?, ?, 'N', ?)"));
                const double total = gerador.bounded(1, 100000) / 100.0;
                q.addBindValue(codigo);
                q.addBindValue(clientes[gerador.bounded(static_cast<int>(clientes.size()))][0]);
                q.addBindValue(total);
                q.addBindValue(total);
                q.addBindValue(QStringLiteral("Pedido %1 & <cliente> \"urgente\"").arg(codigo));
                q.addBindValue(rascunho ? QStringLiteral("S") : QStringLiteral("N"));
                ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
                const int itens = semItens ? 0 : gerador.bounded(1, 8);
                for (int i = 1; i <= itens; ++i) {
                    const QVariantList& p = produtos[gerador.bounded(static_cast<int>(produtos.size()))];
                    q.prepare(QStringLiteral("INSERT INTO FAT0002 (CODPEDIDO, CODITEM, CODPRODUTO, QTDE, VLRUNIT, DESCONTO, "
                                             "UNIDADE, CODCOR, CODTAMANHO) VALUES (?, ?, ?, ?, ?, 0, ?, ?, ?)"));
                    for (const QVariant& v : {QVariant(codigo), QVariant(i), p[0], QVariant(gerador.bounded(1, 50)),
                                              QVariant(gerador.bounded(100, 99999) / 100.0), p[1], p[2], p[3]})
                        q.addBindValue(v);
                    ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
                }
            }
            ASSERT_TRUE(db.commit());
            db.close();
        }
        QSqlDatabase::removeDatabase(nome);
    }
    ASSERT_FALSE(nuncaEnviados.isEmpty());

    // Each upload waits a little on the server, so that kills land anywhere in the run.
    const QStringList lento{QStringLiteral("--falha"), QStringLiteral("lento"), QStringLiteral("--atraso-ms"),
                            QStringLiteral("15")};
    // An uninterrupted run: what the server must hold in the end.
    std::map<QString, QByteArray> esperado;
    qint64 duracaoMs = 0;
    {
        Rodada r("envio", "");
        ServidorEmpresa servidor(lento, r.loja());
        QElapsedTimer relogio;
        relogio.start();
        ASSERT_EQ(executarFilho(envio(), r.programa(), servidor.url()), 0);
        duracaoMs = relogio.elapsed();
        const NoServidor s = lerServidor(r.loja());
        esperado = s.conteudo;
        ASSERT_EQ(static_cast<int>(esperado.size()), finalizados.size());
        for (int c : finalizados) ASSERT_EQ(s.vezes.count(arquivoDoPedido(c)), 1u) << c;
        const auto [integridade, marcados] = marcadosEIntegridade(r.banco());
        ASSERT_EQ(integridade, "ok");
        ASSERT_EQ(marcados, finalizados);
    }

    const int quedas = Quedas::quedas();
    std::printf("envio: quedas: %d, semente: %u, %lld pedidos finalizados, execução inteira: %lld ms\n", quedas, semente,
                static_cast<long long>(finalizados.size()), static_cast<long long>(duracaoMs));
    std::map<int, int> porMarcados;  // orders marked sent at the kill (in tenths of the run) → kills
    int sobreviveu = 0;
    for (int i = 0; i < quedas; ++i) {
        SCOPED_TRACE(QStringLiteral("queda %1 do envio, semente %2").arg(i).arg(semente).toStdString());
        Rodada r("envio", "");
        ServidorEmpresa servidor(lento, r.loja());
        const int espera = gerador.bounded(static_cast<int>(duracaoMs + 200));
        matarFilhoApos(envio(), r.programa(), servidor.url(), espera);

        // Marked sent only when the server has it, with its final content;
        // nothing but finished orders on the server, each once.
        {
            const auto [integridade, marcados] = marcadosEIntegridade(r.banco());
            ASSERT_EQ(integridade, "ok");
            const NoServidor s = lerServidor(r.loja());
            for (int c : marcados) {
                const QString n = arquivoDoPedido(c);
                ASSERT_EQ(s.vezes.count(n), 1u) << "order " << c << " marked sent but not on the server (" << espera << " ms)";
                EXPECT_EQ(s.conteudo.at(n), esperado.at(n)) << n.toStdString();
            }
            for (const auto& [n, vezes] : s.vezes) {
                EXPECT_EQ(vezes, 1) << n.toStdString();
                EXPECT_EQ(esperado.count(n), 1u) << "not a finished order: " << n.toStdString();
            }
            ++porMarcados[static_cast<int>(marcados.size() * 10 / finalizados.size())];
        }
        // The next run completes: every finished order there once, all marked.
        ASSERT_EQ(executarFilho(envio(), r.programa(), servidor.url()), 0) << espera << " ms";
        const auto [integridade, marcados] = marcadosEIntegridade(r.banco());
        ASSERT_EQ(integridade, "ok");
        EXPECT_EQ(marcados, finalizados);
        const NoServidor s = lerServidor(r.loja());
        EXPECT_EQ(s.conteudo, esperado) << "re-run after a kill at " << espera << " ms";
        for (const auto& [n, vezes] : s.vezes) EXPECT_EQ(vezes, 1) << n.toStdString();
        EXPECT_EQ(QDir(r.programa() + QStringLiteral("/XML/UP")).entryList(QDir::Files), QStringList{});
        if (HasFailure()) break;
        ++sobreviveu;
    }
    std::printf("envio: quedas sobrevividas sem perda nem duplicação: %d de %d; por décimo enviado:", sobreviveu, quedas);
    for (const auto& [k, n] : porMarcados) std::printf(" %d→%d", k, n);
    std::printf("\n");
}
