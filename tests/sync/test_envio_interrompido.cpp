// Exactly once: the send run, a process of its own, is killed at random
// moments against the demo company server and run again. Every order marked
// sent must be on the server with its final content; in the end every order
// is there once and marked.
#include "ImportacaoTeste.h"

#include "orders/FAT0001DM.h"
#include "registers/CAD0014DM.h"
#include "sync/PedidoXML.h"
#include "tests/server/ServidorEmpresa.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <map>

using namespace kivaro;
using kivaro::teste::ServidorEmpresa;

namespace {

// Each of the 30 orders is both the loop bound when seeding and the count the test expects, in the
// end, of marked orders and of files on the server.
constexpr int kPedidos = 30;

// Fills the database with unsent orders, then runs the separate send program against the test
// server and compares the database's sent marks with what the server holds.
class EnvioInterrompido : public teste::ComSincronizacao {
protected:
    void SetUp() override {
        ComSincronizacao::SetUp();
        executarSQL("INSERT INTO CONFIG (CODDISPOSITIVO, REPRES, AMBIENTEMOBILE) VALUES ('DEMO', '7', 'P')");
        executarSQL("INSERT INTO CAD0030 (CODIGO, PRODUTO, NOME, CODUNIDADE, ATIVO) VALUES (10, 'CAM-01', 'Camiseta', 'UN', 'S')");
        executarSQL("INSERT INTO CAD0011 (CODIGO, CLIENTE, NOME, CNPJ_CPF, TIPOPESSOA, ATIVO) VALUES "
                    "(8, 80, 'José da Silva', '529.982.247-25', 'F', 'S')");
        // All orders and their items go in one transaction: 30 orders of 5 items each, so 150 item
        // rows.
        Transacao t;
        for (int p = 1; p <= kPedidos; ++p) {
            executarSQL("INSERT INTO FAT0001 (CODIGO, DATA, CODPESSOA, TIPO, VLRBRUTO, VLRLIQUIDO, OBS, ENVIADOEMPRESA, "
                        "RASCUNHO) VALUES (?, '2024-04-01', 8, 'P', 100, 100, ?, 'N', 'N')",
                        {p, QStringLiteral("Pedido %1").arg(p)});
            // Item i gets quantity i at unit price 20, so each order's five items differ and any
            // mix-up would change the XML.
            for (int i = 1; i <= 5; ++i)
                executarSQL("INSERT INTO FAT0002 (CODPEDIDO, CODITEM, CODPRODUTO, QTDE, VLRUNIT, UNIDADE) VALUES "
                            "(?, ?, 10, ?, 20, 'UN')",
                            {p, i, i});
        }
        t.commit();
        Desconectar();  // the run's process has the database to itself
    }

    // Builds the bytes the server must hold for order codigo. It loads the order by parameter,
    // loads customer 8 and renders both through the same XML functions the send path uses. A
    // failed customer load is recorded but the content is still returned.
    QByteArray esperado(int codigo) {
        TDMFAT0001 pedido;
        // The set is closed before the parameter changes so that open runs with the new code.
        pedido.cdsTABM1.close();
        pedido.cdsTABM1.setParam("PARCODIGO", codigo);
        pedido.cdsTABM1.open();
        ClienteXML cliente;
        TDMCAD0014 clientes;
        EXPECT_TRUE(CarregarClienteXML(clientes, 8, cliente));
        return ConteudoArquivoXML(LinhasXMLPedido(pedido, cliente, {}));
    }
    // name → content of the files in the server's "DOWN" of DEMO.
    std::map<QString, QByteArray> noServidor(const ServidorEmpresa& s) {
        std::map<QString, QByteArray> r;
        // Only listing lines with exactly four tab-separated fields count, and the fourth is the
        // file name. Each name is then fetched with its own "buscar" call. A name listed twice
        // fails the test; the later fetch is the one kept.
        const QByteArray lista = s.admin({"listar", "--dispositivo", "DEMO", "--subpasta", "DOWN"});
        for (const QByteArray& l : lista.split('\n')) {
            const QList<QByteArray> c = l.split('\t');
            if (c.size() != 4) continue;
            const QString nome = QString::fromUtf8(c[3]);
            EXPECT_EQ(r.count(nome), 0u) << "listed twice: " << nome.toStdString();
            r[nome] = s.admin({"buscar", "--dispositivo", "DEMO", "--subpasta", "DOWN", "--nome", nome});
        }
        return r;
    }
    // The disconnect after reading lets the next run of the send program have the database alone.
    QList<int> marcados() {
        QList<int> r;
        QSqlQuery q = executarSQL("SELECT CODIGO FROM FAT0001 WHERE ENVIADOEMPRESA = 'S' ORDER BY CODIGO");
        while (q.next()) r << q.value(0).toInt();
        Desconectar();
        return r;
    }
    // Returns the program's exit code on a normal exit, and -1 when it was killed or crashed. A
    // negative matarAposMs waits up to 120 s with no kill. With 200, a run still going after 200
    // ms is killed and gives -1; one that ends sooner falls through and reports its code.
    int executar(const ServidorEmpresa& s, int matarAposMs) {
        QProcess p;
        p.setProgram(QStringLiteral(KIVARO_ENVIO_TESTE));
        p.setArguments({banco.pasta(), s.url()});
        // The program's error output appears in the test log.
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.start();
        EXPECT_TRUE(p.waitForStarted(10000));
        if (matarAposMs >= 0 && !p.waitForFinished(matarAposMs)) {
            p.kill();
            p.waitForFinished(10000);
            return -1;
        }
        p.waitForFinished(120000);
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }
};

} // namespace

TEST_F(EnvioInterrompido, NenhumPerdidoNenhumDuplicadoNenhumMarcadoSemEstarNoServidor) {
    // Each upload waits a little on the server, so that kills land anywhere in the run.
    ServidorEmpresa servidor({"--falha", "lento", "--atraso-ms", "15"});
    // The seed is printed and repeated in failure messages, so the kill times of a failing run can
    // be reproduced.
    const quint32 semente = QRandomGenerator::global()->generate();
    std::printf("semente %u\n", semente);
    QRandomGenerator aleatorio(semente);
    std::map<int, QByteArray> esperados;
    // Expected contents are computed once, before any run, from the untouched orders.
    for (int p = 1; p <= kPedidos; ++p) esperados[p] = esperado(p);
    Desconectar();

    int mortes = 0;
    // Up to 8 rounds, each killed after 50 to 499 ms. After every round, each marked order must
    // already be on the server with its final bytes. Unmarked orders may or may not be there yet.
    // The loop stops early once all 30 are marked.
    for (int rodada = 0; rodada < 8; ++rodada) {
        if (executar(servidor, static_cast<int>(aleatorio.bounded(50, 500))) == -1) ++mortes;
        const auto arquivos = noServidor(servidor);
        for (int p : marcados()) {
            const QString nome = QStringLiteral("P%1_DEMO.XML").arg(p);
            ASSERT_EQ(arquivos.count(nome), 1u) << "order " << p << " marked sent but not on the server (semente " << semente << ")";
            EXPECT_EQ(arquivos.at(nome), esperados[p]) << nome.toStdString();
        }
        if (marcados().size() == kPedidos) break;
    }
    std::printf("execuções interrompidas: %d\n", mortes);

    // The last run is never killed. A nonzero exit is accepted as long as every order ends up
    // marked.
    const int codigo = executar(servidor, -1);
    EXPECT_TRUE(codigo == 0 || marcados().size() == kPedidos) << "final run exit " << codigo;
    const QList<int> finais = marcados();
    EXPECT_EQ(finais.size(), kPedidos);
    const auto arquivos = noServidor(servidor);
    // Exactly 30 files on the server, together with the twice-listed check in noServidor, rules
    // out duplicate or stray uploads.
    EXPECT_EQ(arquivos.size(), static_cast<size_t>(kPedidos));
    for (const auto& [p, bytes] : esperados) {
        const QString nome = QStringLiteral("P%1_DEMO.XML").arg(p);
        ASSERT_EQ(arquivos.count(nome), 1u) << nome.toStdString();
        EXPECT_EQ(arquivos.at(nome), bytes) << nome.toStdString();
    }
}
