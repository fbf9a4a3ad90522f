// The send run: the order file byte for byte against files written by hand
// from the file layout, and the run against the demo company server.
#include "ImportacaoTeste.h"

#include "orders/FAT0001DM.h"
#include "registers/CAD0014DM.h"
#include "server/VendasDispositivoDM.h"
#include "sync/PedidoXML.h"
#include "tests/server/ServidorEmpresa.h"

#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <functional>

using namespace kivaro;
using kivaro::teste::ServidorEmpresa;

namespace {

// Empty when the file cannot be opened; callers assert non-empty so a missing expected file fails
// plainly.
QByteArray lerArquivo(const QString& caminho) {
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The folder comes from the KIVARO_PEDIDOS_ESPERADOS macro, joined to the name by a slash.
QString pedidosEsperados(const QString& nome) { return QStringLiteral(KIVARO_PEDIDOS_ESPERADOS "/") + nome; }

// Where the two byte strings part, for a readable failure.
std::string diferenca(const QByteArray& a, const QByteArray& b) {
    // i ends at the first differing byte or at the shorter length; each side is shown 80 bytes
    // long from 40 bytes before it, so a difference at byte 100 prints bytes 60 to 139.
    qsizetype i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
    return "differ at byte " + std::to_string(i) + ": got [" + a.mid(std::max<qsizetype>(0, i - 40), 80).toStdString() +
           "] expected [" + b.mid(std::max<qsizetype>(0, i - 40), 80).toStdString() + "]";
}

// Reads the whole text with QXmlStreamReader; any parse error makes the result false.
bool bemFormado(const QByteArray& xml) {
    QXmlStreamReader r(xml);
    while (!r.atEnd()) r.readNext();
    return !r.hasError();
}

// Fixture for send runs: the DEMO device row, two products, a city and two customers, with orders
// added by each test through the helpers below.
class Envio : public teste::ComSincronizacao {
protected:
    void SetUp() override {
        ComSincronizacao::SetUp();
        executarSQL("INSERT INTO CONFIG (CODDISPOSITIVO, REPRES, AMBIENTEMOBILE) VALUES ('DEMO', '7', 'P')");
        // Replaces the base fixture's data module with one constructed after the CONFIG row
        // exists.
        dm = std::make_unique<TDMSincronizar>();
        DMVendasDispositivo = &vendas;
        // Two products, a city, two customers: one with phones and an address.
        executarSQL("INSERT INTO CAD0030 (CODIGO, PRODUTO, NOME, CODUNIDADE, ATIVO) VALUES (10, 'CAM-01', 'Camiseta', 'UN', 'S'),"
                    " (11, 'CAL.02', 'Calça', 'UN', 'S')");
        executarSQL("INSERT INTO CAD0006 (CODIGO, NOME, UF) VALUES (3550308, 'São Paulo', 'SP')");
        // Customer 7 carries text that needs escaping or re-encoding: a quote (doubled here for
        // SQL), an ampersand, a comma, an em dash and accents; it is also marked inactive.
        executarSQL("INSERT INTO CAD0011 (CODIGO, CLIENTE, NOME, NOMEFANTASIA, CNPJ_CPF, IE_RG, TIPOPESSOA, EMAIL, OBS, ATIVO) "
                    "VALUES (7, 70, 'D''Água & Cia, Ltda', 'Água Viva', '12.345.678/0001-95', '110.042.490.114', 'J', '', "
                    "'Cliente desde 2010 — ótimo', 'N')");
        executarSQL("INSERT INTO CAD0012 (CODPESSOA, CODINTERNO, TIPO, DDD, FONE, CONTATO) VALUES "
                    "(7, 2, 'F', '11', '99999-0000', NULL), (7, 1, 'C', '11', '3333-4444', 'Maria')");
        executarSQL("INSERT INTO CAD0013 (CODPESSOA, CODSEQ, TIPO, ENDERECO, NUMERO, CEP, CODCIDADE, BAIRRO, COMPLEMENTO) "
                    "VALUES (7, 1, 'E', 'Rua das Flores', '120', '01310100', 3550308, 'Centro', NULL)");
        // Customer 8 has no phone or address rows, giving order 102 the sparse form of the
        // customer data.
        executarSQL("INSERT INTO CAD0011 (CODIGO, CLIENTE, NOME, NOMEFANTASIA, CNPJ_CPF, IE_RG, TIPOPESSOA, EMAIL, OBS, ATIVO) "
                    "VALUES (8, 80, 'José da Silva', NULL, '529.982.247-25', NULL, 'F', 'jose@exemplo.com.br', NULL, 'S')");
    }
    void TearDown() override {
        DMVendasDispositivo = nullptr;
        ComSincronizacao::TearDown();
    }

    // Order 101: customer 7, two items (one with a manual description holding
    // "&" and "<", one without colour, table or description).
    void pedido101() {
        // The remark mixes double quotes, an accent and a euro sign, which ISO-8859-1 cannot hold.
        executarSQL("INSERT INTO FAT0001 (CODIGO, CODEMPRESA, DATA, CODPESSOA, CODREPRES, CODPRAZO, CODTABPRECO, DESCONTO, "
                    "VLRBRUTO, VLRLIQUIDO, NUMTALAO, DTENTREGA, TIPO, OBS, ENVIADOEMPRESA, RASCUNHO) VALUES (101, 1, "
                    "'2024-03-15 10:30:00', 7, 3, 2, '1', 5, 1234.5, 1172.78, 'T-55', '2024-03-30', 'P', "
                    "'Entregar após 14h, portão \"B\" (€ 2)', 'N', 'N')");
        // Item 2 is inserted before item 1 and has NULL colour, table, returned flag and
        // description.
        executarSQL("INSERT INTO FAT0002 (CODPEDIDO, CODITEM, CODPRODUTO, QTDE, VLRUNIT, DESCONTO, UNIDADE, CODCOR, CODTABPRECO, "
                    "CODTAMANHO, DEVOLVEU, DESCRICAO) VALUES (101, 2, 11, 2, 120, 2.5, 'UN', NULL, NULL, '42', NULL, NULL), "
                    "(101, 1, 10, 3, 45.9, 0, 'UN', '02', '1', 'M', 'N', 'Bordado P&B <logo>')");
    }
    // Order 102: customer 8 (no phones, no address), one item, no remarks.
    void pedido102() {
        executarSQL("INSERT INTO FAT0001 (CODIGO, CODEMPRESA, DATA, CODPESSOA, CODREPRES, CODPRAZO, CODTABPRECO, DESCONTO, "
                    "VLRBRUTO, VLRLIQUIDO, NUMTALAO, TIPO, OBS, ENVIADOEMPRESA, RASCUNHO) VALUES (102, 1, '2024-03-16', 8, 3, "
                    "NULL, NULL, NULL, 91.8, 91.8, 'T-56', 'P', NULL, 'N', 'N')");
        executarSQL("INSERT INTO FAT0002 (CODPEDIDO, CODITEM, CODPRODUTO, QTDE, VLRUNIT, DESCONTO, UNIDADE, CODCOR, CODTABPRECO, "
                    "CODTAMANHO, DEVOLVEU, DESCRICAO) VALUES (102, 1, 10, 2, 45.9, 0, 'UN', '02', '1', 'M', 'N', "
                    "'Camiseta branca')");
    }
    // A plain order of one item for customer 8.
    void pedidoSimples(int codigo, const char* extra = "") {
        // Finished and not sent; its single item of 1 at 10 matches the totals of 10.
        executarSQL(QStringLiteral("INSERT INTO FAT0001 (CODIGO, DATA, CODPESSOA, TIPO, VLRBRUTO, VLRLIQUIDO, ENVIADOEMPRESA, "
                                   "RASCUNHO) VALUES (%1, '2024-04-01', 8, 'P', 10, 10, 'N', 'N')")
                        .arg(codigo));
        executarSQL(QStringLiteral("INSERT INTO FAT0002 (CODPEDIDO, CODITEM, CODPRODUTO, QTDE, VLRUNIT, UNIDADE) VALUES "
                                   "(%1, 1, 10, 1, 10, 'UN')")
                        .arg(codigo));
        // extra is spliced into the SET clause as raw SQL, so RASCUNHO = 'S' turns the order into
        // a draft.
        if (*extra) executarSQL(QStringLiteral("UPDATE FAT0001 SET %1 WHERE CODIGO = %2").arg(QLatin1String(extra)).arg(codigo));
    }

    // The file of one order as the run writes it.
    QByteArray arquivo(int codigo, const ParametrosXMLPedido& p) {
        // Opens the order's master dataset for this one code, loads its customer, then builds the
        // lines with the given options and joins them into the file bytes.
        TDMFAT0001 pedido;
        pedido.cdsTABM1.close();
        pedido.cdsTABM1.setParam("PARCODIGO", codigo);
        pedido.cdsTABM1.open();
        ClienteXML cliente;
        TDMCAD0014 clientes;
        EXPECT_TRUE(CarregarClienteXML(clientes, pedido.cdsTABM1.field("CODPESSOA").asInteger(), cliente));
        return ConteudoArquivoXML(LinhasXMLPedido(pedido, cliente, p));
    }

    QString loja() const { return tmp.filePath(QStringLiteral("loja")); }
    // Names of the files of DEMO in the server's "DOWN".
    QStringList noServidor() const {
        // Lists the DEMO device's DOWN subfolder, where sent orders land, keeping the fourth
        // tab-separated column of each four-column line.
        const QByteArray saida = ServidorEmpresa::administrar(
            loja(), {"listar", "--dispositivo", "DEMO", "--subpasta", "DOWN"});
        QStringList r;
        for (const QByteArray& l : saida.split('\n')) {
            const QList<QByteArray> c = l.split('\t');
            if (c.size() == 4) r << QString::fromUtf8(c[3]);
        }
        r.sort();
        return r;
    }
    QByteArray doServidor(const QString& nome) const {
        return ServidorEmpresa::administrar(loja(), {"buscar", "--dispositivo", "DEMO", "--subpasta", "DOWN", "--nome", nome});
    }
    // Codes of the orders marked as sent, in code order.
    QStringList enviados() const { return linhas("SELECT CODIGO FROM FAT0001 WHERE ENVIADOEMPRESA = 'S' ORDER BY CODIGO"); }

    QTemporaryDir tmp;
    TDMVendasDispositivo vendas;
};

} // namespace

TEST_F(Envio, ArquivoDoPedidoByteAByte) {
    pedido101();
    pedido102();
    struct {
        int codigo;
        ParametrosXMLPedido parametros;
        const char* esperado;
    } casos[] = {
        {101, {true, true, true}, "P101_DEMO.XML"},   // colour, size and receipt number lines
        {102, {false, false, false}, "P102_DEMO.XML"}, // none of them; numtalao carries the code
    };
    for (const auto& c : casos) {
        // A missing expected file stops the test rather than comparing against empty bytes.
        const QByteArray esperado = lerArquivo(pedidosEsperados(c.esperado));
        ASSERT_FALSE(esperado.isEmpty()) << c.esperado;
        const QByteArray obtido = arquivo(c.codigo, c.parametros);
        EXPECT_EQ(obtido, esperado) << c.esperado << ": " << diferenca(obtido, esperado);
        EXPECT_TRUE(bemFormado(obtido)) << c.esperado;
    }
}

TEST_F(Envio, TextosLongosCortadosSemQuebrarOArquivo) {
    pedido102();
    // The first case shows the cut at 3000 characters; with 2998 x's only two more fit, so ab
    // stays and a five-character &amp; starting at 2998 or 3000 is dropped.
    const QString x2998(2998, QLatin1Char('x'));
    struct {
        QString obs;
        QString linhaEsperada;
    } casos[] = {
        {QString(4000, QLatin1Char('a')), "<obs>" + QString(3000, QLatin1Char('a')) + "</obs>"},
        // 1000 "<" become 4000 characters; the cut keeps 750 whole entities.
        {QString(1000, QLatin1Char('<')), "<obs>" + QString("&lt;").repeated(750) + "</obs>"},
        // An entity the cut would split is left out whole.
        {x2998 + "&yz", "<obs>" + x2998 + "</obs>"},
        {x2998 + "ab&", "<obs>" + x2998 + "ab</obs>"},
    };
    for (const auto& c : casos) {
        // The remark is bound as a parameter, so its raw characters reach the table unchanged.
        executarSQL("UPDATE FAT0001 SET OBS = ? WHERE CODIGO = 102", {c.obs});
        const QByteArray xml = arquivo(102, {});
        // The expected line must stand alone between CRLF endings, which also shows the cut kept
        // the closing tag.
        EXPECT_TRUE(xml.contains("\r\n" + c.linhaEsperada.toLatin1() + "\r\n")) << c.obs.left(40).toStdString();
        EXPECT_TRUE(bemFormado(xml)) << c.obs.left(40).toStdString();
    }
}

TEST_F(Envio, CodificacaoISO88591) {
    struct {
        QString texto;
        QByteArray bytes;
    } casos[] = {
        {"ação", "a\xE7\xE3o"},
        {"€ ‰", "? ?"},          // in Windows-1252, not in ISO-8859-1
        {"a😀b", "a?b"},         // one mark for one character
        {"\u00FF", "\xFF"},
    };
    // Each character outside ISO-8859-1 becomes a single question mark, even one outside the basic
    // plane such as the emoji.
    for (const auto& c : casos) EXPECT_EQ(ParaISO88591(c.texto), c.bytes) << c.texto.toStdString();
}

TEST_F(Envio, EnviaMarcaEApagaOArquivoLocal) {
    pedido101();
    // Turns on colour, size and receipt number; the data module is rebuilt after reloading so the
    // run sees these options.
    executarSQL("UPDATE SIS0054 SET VALOR = 'S' WHERE CONFIG IN ('USACOR', 'USATAMANHO', 'NUMTALAOPED')");
    principal.CarregaDadosFilial();
    dm = std::make_unique<TDMSincronizar>();
    ASSERT_TRUE(dm->FbUsaCor && dm->FbUsaTam && dm->fbNumTalaoPed);
    ServidorEmpresa servidor({}, loja());
    QStringList memo;
    QObject::connect(dm.get(), &TDMSincronizar::memo, [&](const QString& l) { memo << l; });

    EXPECT_TRUE(dm->XMLUPPedido()) << dm->FsMsgErro.toStdString();
    EXPECT_TRUE(dm->FsMsgErro.isEmpty()) << dm->FsMsgErro.toStdString();
    // Exactly two progress lines for the one order, in this order.
    EXPECT_EQ(memo, (QStringList{"Montando XML do pedido 101", "XML do pedido 101 enviado para a empresa."}));
    EXPECT_EQ(noServidor(), QStringList{"P101_DEMO.XML"});
    const QByteArray noServ = doServidor("P101_DEMO.XML");
    const QByteArray esperado = lerArquivo(pedidosEsperados("P101_DEMO.XML"));
    // The server holds the same bytes as the hand-written expected file.
    EXPECT_EQ(noServ, esperado) << diferenca(noServ, esperado);
    EXPECT_EQ(enviados(), QStringList{"101"});
    // The local copy in the upload folder is deleted after the accepted send.
    EXPECT_TRUE(QDir(dm->FsDiretorioUP).entryList(QDir::Files).isEmpty());
    const QString log = um("SELECT OPERACAO || '|' || MODULO || '|' || VALORCHAVE || '|' || DESCRICAO FROM SIS0005");
    // One log row: insert operation, UPSINCRONIZAR module, the order code with its receipt number,
    // and the local path of the generated file.
    EXPECT_EQ(log, "I|UPSINCRONIZAR|101, T-55|Gerou arquivo: " + QDir(dm->FsDiretorioUP).filePath("P101_DEMO.XML"));

    // Nothing left: the next run has nothing to send.
    EXPECT_FALSE(dm->XMLUPPedido());
    EXPECT_EQ(dm->FsMsgAvisos, "Não há pedidos para enviar para a empresa.");
}

TEST_F(Envio, SoPedidosFinalizadosNaoEnviadosComItens) {
    // Orders 1 (a draft), 2 (already sent) and 4 (no items) are skipped, so only order 3 is sent;
    // order 2 still appears in enviados because it was marked beforehand.
    pedidoSimples(1, "RASCUNHO = 'S'");
    pedidoSimples(2, "ENVIADOEMPRESA = 'S'");
    pedidoSimples(3);
    pedidoSimples(4);
    executarSQL("DELETE FROM FAT0002 WHERE CODPEDIDO = 4");  // no items
    ServidorEmpresa servidor({}, loja());
    EXPECT_TRUE(dm->XMLUPPedido()) << dm->FsMsgErro.toStdString();
    EXPECT_EQ(noServidor(), QStringList{"P3_DEMO.XML"});
    EXPECT_EQ(enviados(), (QStringList{"2", "3"}));
}

TEST_F(Envio, RecusaDoSegundoDeTres) {
    for (int i = 1; i <= 3; ++i) pedidoSimples(i);
    ServidorEmpresa servidor({"--recusar", "P2_DEMO.XML"}, loja());
    QStringList memo;
    QObject::connect(dm.get(), &TDMSincronizar::memo, [&](const QString& l) { memo << l; });

    // The run stops at the refused order: order 1 stays sent, 2 and 3 stay unmarked, and 3 is
    // never built.
    EXPECT_FALSE(dm->XMLUPPedido());
    EXPECT_EQ(enviados(), QStringList{"1"}) << "accepted order marked, the refused and the next not";
    EXPECT_EQ(noServidor(), QStringList{"P1_DEMO.XML"});
    EXPECT_TRUE(dm->FsMsgErro.startsWith("Erro ao enviar o pedido: 2 Erro ao gerar: ")) << dm->FsMsgErro.toStdString();
    EXPECT_TRUE(dm->FsMsgErro.contains("recusado pela empresa")) << dm->FsMsgErro.toStdString();
    EXPECT_TRUE(memo.contains("Erro ao fazer upload do pedido 2"));
    EXPECT_FALSE(memo.contains("Montando XML do pedido 3"));
    EXPECT_EQ(QDir(dm->FsDiretorioUP).entryList(QDir::Files), QStringList{"P2_DEMO.XML"}) << "the refused file stays";
    // After the refusal the connection is left outside any transaction.
    EXPECT_FALSE(emTransacao()) << "no transaction left open";
    // Order 1 has no receipt number, so its key ends in a comma and a space.
    EXPECT_EQ(linhas("SELECT VALORCHAVE FROM SIS0005 WHERE MODULO = 'UPSINCRONIZAR'"), QStringList{"1, "})
        << "the log row goes with the mark of an accepted order";

    // The next run, with the server accepting, sends the other two.
    dm->FsMsgErro.clear();
    // A second server on the same store, accepting everything; the refused file still in the
    // upload folder does not stop this run from succeeding.
    ServidorEmpresa outro({}, loja());
    EXPECT_TRUE(dm->XMLUPPedido()) << dm->FsMsgErro.toStdString();
    EXPECT_EQ(enviados(), (QStringList{"1", "2", "3"}));
}

TEST_F(Envio, FalhasNaoMarcamNada) {
    struct {
        const char* nome;
        std::function<void()> preparar;
        QStringList opcoes;
        bool pararServidor;
        QString erroContem;
    } casos[] = {
        {"server down", [] {}, {}, true, "Erro ao enviar o pedido: 1 Erro ao gerar: Erro ao fazer o upload do arquivo P1_DEMO.XML"},
        {"server error", [] {}, {"--falha", "500"}, false, "Erro ao enviar o pedido: 1 Erro ao gerar: "},
        {"customer deleted", [] { executarSQL("DELETE FROM CAD0011 WHERE CODIGO = 8"); }, {}, false,
         " Erro ao gerar: Pedido 1: cliente 8 não cadastrado neste computador."},
    };
    // Each case starts from the same two plain orders of customer 8.
    for (const auto& c : casos) {
        executarSQL("DELETE FROM FAT0002");
        executarSQL("DELETE FROM FAT0001");
        pedidoSimples(1);
        pedidoSimples(2);
        c.preparar();
        dm->FsMsgErro.clear();
        ServidorEmpresa servidor(c.opcoes, loja());
        // Stopped right after starting, so the upload finds no server listening.
        if (c.pararServidor) servidor.parar();
        EXPECT_FALSE(dm->XMLUPPedido()) << c.nome;
        EXPECT_TRUE(dm->FsMsgErro.contains(c.erroContem)) << c.nome << ": " << dm->FsMsgErro.toStdString();
        // In every case no order is marked and nothing reaches the server's DOWN folder.
        EXPECT_TRUE(enviados().isEmpty()) << c.nome;
        EXPECT_TRUE(noServidor().isEmpty()) << c.nome;
    }
}
