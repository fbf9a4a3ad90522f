// Threads that meet on the database, as the program runs them: the notice
// thread while a receive run imports, and the order window saving while the
// notice thread imports. Nothing may be lost, nothing may reach the user as
// "database is locked", and the race-detection build runs these too.
#include "app/UDMMensagem.h"
#include "common/AdaptadoresRecordSet.h"
#include "db/UBD.h"
#include "db/UDMPrincipal.h"
#include "orders/FAT0001DM.h"
#include "server/VendasDispositivoDM.h"
#include "sync/UDMSincronizar.h"
#include "tests/server/ServidorEmpresa.h"
#include "tests/support/BancoDeTeste.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <memory>
#include <vector>

using namespace kivaro;
using kivaro::teste::ServidorEmpresa;

namespace {

QByteArray aviso(int numero, const QString& texto) {
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><MENSAGEM><CODIGO>%1</CODIGO><DATA>2024-05-01</DATA>"
                          "<MSG>%2</MSG></MENSAGEM>")
        .arg(numero)
        .arg(texto)
        .toUtf8();
}

int contar(const char* sql) { return valorUnico(QString::fromLatin1(sql)).toInt(); }

class Concorrencia : public ::testing::Test {
protected:
    void SetUp() override {
        DMPrincipal = &principal;
        principal.Criar();
        executarSQL("INSERT INTO CONFIG (CODDISPOSITIVO, REPRES, AMBIENTEMOBILE) VALUES ('DEMO', '7', 'P')");
        executarSQL("UPDATE SIS0001 SET CODREPRES = 7");
        principal.CarregaDadosFilial();
        principal.FbConectadoInternet = true;
        DMVendasDispositivo = &vendas;
        TDMSincronizar::importarMensagens = [](const QString& pasta) { PercorreArquivosMensagens(pasta); };
        TDMSincronizar::encerrarAplicacao = [] {};
    }
    void TearDown() override {
        TDMSincronizar::importarMensagens = nullptr;
        TDMSincronizar::encerrarAplicacao = nullptr;
        DMVendasDispositivo = nullptr;
        DMPrincipal = nullptr;
    }
    void publicar(const QString& loja, const QStringList& arquivos, bool zip) {
        QStringList args{"publicar", "--dispositivo", "DEMO"};
        if (zip) args << "--zip";
        int codigo = -1;
        ServidorEmpresa::administrar(loja, args + arquivos, &codigo);
        ASSERT_EQ(codigo, 0);
    }
    // Notice files numbered from `de`, written into `pasta`; their paths.
    QStringList avisos(const QString& pasta, int de, int quantos) {
        QStringList r;
        for (int n = de; n < de + quantos; ++n) {
            QFile f(QDir(pasta).filePath(QStringLiteral("MSG%1.xml").arg(n)));
            EXPECT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(aviso(n, QStringLiteral("Aviso %1").arg(n)));
            r << f.fileName();
        }
        return r;
    }
    // Runs one notice fetch to its end on a thread of its own.
    static void buscarAvisos() {
        ThRecebeMensagens t;
        t.start();
        t.wait();
    }

    teste::BancoDeTeste banco;
    TDMPrincipal principal;
    TDMVendasDispositivo vendas;
    QTemporaryDir tmp;
};

} // namespace

TEST_F(Concorrencia, AvisosDuranteUmRecebimento) {
    // The demo company on the server, and notices of an earlier fetch waiting
    // in the download folder: the notice threads import them while the run
    // imports the company.
    const QString empresa = tmp.filePath("empresa"), loja = tmp.filePath("loja");
    QProcess gerador;
    gerador.start(KIVARO_DATA_GENERATOR, {"--preset", "demo", "--saida", empresa});
    ASSERT_TRUE(gerador.waitForFinished(120000));
    ASSERT_EQ(gerador.exitCode(), 0);
    QStringList dados;
    for (const char* n : {"SIS0001", "SIS0054", "CAD0038", "CAD0006", "CAD0030", "CAD0011", "CAD0028", "CAD0124", "CAD0125"})
        dados << QDir(empresa).filePath(QString::fromLatin1(n) + ".XML");
    publicar(loja, dados, true);
    QStringList doServidor;
    for (const QString& n : QDir(empresa).entryList({"MSG*.xml"})) doServidor << QDir(empresa).filePath(n);
    ASSERT_FALSE(doServidor.isEmpty());
    publicar(loja, doServidor, false);
    ServidorEmpresa servidor({}, loja);
    avisos(principal.FsDiretorioDown, 1000, 40);

    TDMSincronizar dm;
    QSignalSpy fim(&dm, &TDMSincronizar::fimAtualizarXMLDOWN);
    ASSERT_TRUE(dm.XMLDOWNAll());
    std::vector<std::unique_ptr<ThRecebeMensagens>> threads;
    while (fim.isEmpty() && !fim.wait(10)) {
        if (threads.size() < 200) {
            threads.push_back(std::make_unique<ThRecebeMensagens>());
            threads.back()->start();
        }
    }
    for (auto& t : threads) t->wait();
    const auto [linha, erro] = dm.ThAtualizarXMLDOWNTerminated();
    EXPECT_FALSE(erro) << linha.toStdString();
    EXPECT_EQ(linha, "Dados sincronizados com sucesso!");
    std::printf("%zu buscas de avisos durante o recebimento\n", threads.size());
    threads.clear();

    // The next tick fetches the server's notices; every notice is there once.
    buscarAvisos();
    EXPECT_EQ(contar("SELECT COUNT(*) FROM MSG"), 40 + doServidor.size());
    EXPECT_EQ(contar("SELECT COUNT(*) FROM MSG WHERE CODIGO >= 1000"), 40);
    EXPECT_EQ(contar("SELECT COUNT(*) FROM CAD0011 WHERE ATIVO = 'S'"), 40);
    EXPECT_EQ(contar("SELECT COUNT(*) FROM CAD0088"), 2 * 30 * 8);
    EXPECT_EQ(contar("SELECT COUNT(*) FROM CAD0125"), 25);
    EXPECT_EQ(QDir(principal.FsDiretorioDown).entryList(QDir::Files), QStringList{});
    EXPECT_EQ(banco.dialogos().textos(), QStringList{});
    EXPECT_FALSE(principal.FbSincronizando);
}

TEST_F(Concorrencia, PedidoGravadoEnquantoOsAvisosImportam) {
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    ligarFormatosRecordSet();
    executarSQL("UPDATE SIS0054 SET VALOR = 'N' WHERE CONFIG IN ('USACOR', 'USATAMANHO')");
    executarSQL("INSERT INTO CAD0038 (CODIGO, NOME, ATIVO, DESCMAXIMO) VALUES (1, 'A VISTA', 'S', NULL)");
    executarSQL("INSERT INTO CAD0011 (CODIGO, CLIENTE, NOME, NOMEFANTASIA) VALUES (3, 103, 'CLIENTE TRES', 'TRES')");
    executarSQL("INSERT INTO CAD0030 (CODIGO, PRODUTO, NOME, CODUNIDADE, PCOVENDA, DESCONTO, ATIVO) VALUES "
                "(10, 'P10', 'CAMISA', 'UN', 100, 0, 'S')");
    principal.CarregaDadosFilial();
    principal.FbConectadoInternet = true;
    // Many notices on the server: the notice thread fetches and imports them
    // in one write while the window saves orders.
    const QString loja = tmp.filePath("loja");
    QTemporaryDir pasta;
    publicar(loja, avisos(pasta.path(), 1, 300), false);
    ServidorEmpresa servidor({}, loja);

    constexpr int kPedidos = 12;
    ThRecebeMensagens avisosThread;
    avisosThread.start();
    QList<int> codigos;
    for (int p = 0; p < kPedidos; ++p) {
        TDMFAT0001 m;
        m.cdsTABM1.insert();
        m.cdsTABM1.setValue(QStringLiteral("CODPESSOA"), 3);
        m.cdsTABM1.setValue(QStringLiteral("CODPRAZO"), 1);
        m.cdsTABM1.post();
        for (int i = 1; i <= 3; ++i) {
            m.cdsTABD1.append();
            m.cdsTABD1.setValue(QStringLiteral("PRODUTO"), QStringLiteral("P10"));
            m.cdsTABD1.setValue(QStringLiteral("QTDE"), i);
            m.cdsTABD1.post();
        }
        // Saving the order writes header and items in one apply.
        m.cdsTABM1.edit();
        m.cdsTABM1.post();
        codigos << m.cdsTABM1.value(QStringLiteral("CODIGO")).toInt();
    }
    avisosThread.wait();
    // A notice import that found the window's write in the way left its files
    // for the next tick; the next tick takes them.
    buscarAvisos();

    EXPECT_EQ(contar("SELECT COUNT(*) FROM FAT0001"), kPedidos);
    EXPECT_EQ(contar("SELECT COUNT(*) FROM FAT0002"), 3 * kPedidos);
    EXPECT_EQ(contar("SELECT COUNT(DISTINCT CODPEDIDO) FROM FAT0002"), kPedidos);
    EXPECT_EQ(QSet<int>(codigos.begin(), codigos.end()).size(), kPedidos) << "every order numbered once";
    EXPECT_EQ(contar("SELECT COUNT(*) FROM MSG"), 300);
    EXPECT_EQ(QDir(principal.FsDiretorioDown).entryList(QDir::Files), QStringList{});
    EXPECT_EQ(banco.dialogos().textos(), QStringList{}) << "no \"database is locked\" reaches the user";
}
