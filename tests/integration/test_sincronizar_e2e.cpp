// The synchronisation window receives the demo company from the demo company
// server (on an ephemeral port) under the offscreen platform.
#include "app/UDMMensagem.h"
#include "db/UBD.h"
#include "db/UDMPrincipal.h"
#include "server/VendasDispositivoDM.h"
#include "sync/UDMSincronizar.h"
#include "sync/USincronizar.h"
#include "tests/server/ServidorEmpresa.h"
#include "tests/support/BancoDeTeste.h"

#include <QDir>
#include <QGroupBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlQuery>

using namespace kivaro;

TEST(SincronizarE2E, RecebeAEmpresaDeDemonstracao) {
    teste::BancoDeTeste banco;
    TDMPrincipal principal;
    // The global pointer lets window and sync code reach these settings; it is cleared before the
    // local is destroyed at the end.
    DMPrincipal = &principal;
    principal.Criar();
    // Device DEMO, representative 7 and the production environment are what the run reads; the 7
    // is checked again once it ends.
    executarSQL("INSERT INTO CONFIG (CODDISPOSITIVO, REPRES, AMBIENTEMOBILE) VALUES ('DEMO', '7', 'P')");
    TDMVendasDispositivo vendas;
    DMVendasDispositivo = &vendas;

    // The demo company, as run.sh publishes it.
    QTemporaryDir tmp;
    const QString empresa = tmp.filePath("empresa"), loja = tmp.filePath("loja");
    QProcess gerador;
    gerador.start(KIVARO_DATA_GENERATOR, {"--preset", "demo", "--saida", empresa, "--imagens", "3"});
    // The generator gets up to 60 s and must exit with code 0.
    ASSERT_TRUE(gerador.waitForFinished(60000));
    ASSERT_EQ(gerador.exitCode(), 0);
    QStringList dados{"publicar", "--dispositivo", "DEMO", "--zip"};
    for (const char* n : {"SIS0001", "SIS0054", "CAD0038", "CAD0006", "CAD0030", "CAD0011", "CAD0028", "CAD0124", "CAD0125"})
        dados << QDir(empresa).filePath(QString::fromLatin1(n) + ".XML");
    int codigo = -1;
    // Publishes straight into the store folder before any server runs; the server started below
    // serves the same folder.
    teste::ServidorEmpresa::administrar(loja, dados, &codigo);
    ASSERT_EQ(codigo, 0);
    QStringList avisos{"publicar", "--dispositivo", "DEMO"};
    // Notice files are published as plain files, without --zip.
    for (const QString& n : QDir(empresa).entryList({"MSG*.xml"})) avisos << QDir(empresa).filePath(n);
    teste::ServidorEmpresa::administrar(loja, avisos, &codigo);
    ASSERT_EQ(codigo, 0);
    // The generated pictures go into the catalogue under this CNPJ.
    QStringList imagens{"publicar-imagem", "--cnpj", "12345678000195"};
    for (const QString& n : QDir(empresa + "/imagens").entryList({"*.jpg"})) imagens << QDir(empresa + "/imagens").filePath(n);
    teste::ServidorEmpresa::administrar(loja, imagens, &codigo);
    ASSERT_EQ(codigo, 0);
    teste::ServidorEmpresa servidor({}, loja);

    int encerrou = 0;
    // Replaces program shutdown with a counter, so the end of the first sync does not end the test
    // process.
    TDMSincronizar::encerrarAplicacao = [&] { ++encerrou; };
    {
        TfrmSincronizar janela;
        janela.show();
        QSignalSpy fim(&janela, &TfrmSincronizar::execucaoTerminada);
        janela.btnLOCALTUDO->click();
        // The flag is set as soon as the run starts.
        EXPECT_TRUE(principal.FbSincronizando);
        // Closing is refused while the run goes on.
        janela.close();
        // Closing during the run only shows the wait notice and leaves the window open.
        EXPECT_TRUE(janela.isVisible());
        // The run may take up to 120 s; the signal carries the final line and a flag that must be
        // false here.
        ASSERT_TRUE(fim.wait(120000));
        const QString linha = fim.first().at(0).toString();
        EXPECT_FALSE(fim.first().at(1).toBool()) << linha.toStdString();
        EXPECT_EQ(linha, "Dados sincronizados com sucesso!");
        // A successful run shows its messages in blue.
        EXPECT_EQ(janela.mmMsg->palette().color(QPalette::Text), QColor(Qt::blue));
        EXPECT_TRUE(janela.mmMsg->toPlainText().contains("Atualizando clientes (CAD0011)..."));
        EXPECT_FALSE(principal.FbSincronizando);
        EXPECT_EQ(principal.FiCodRepres, 7) << "the settings record is reloaded at the end of the run";
    }
    // First use: the information box, then the program ends.
    EXPECT_EQ(encerrou, 1);
    const QStringList textos = banco.dialogos().textos();
    EXPECT_TRUE(textos.contains("Aguarde o término da sincronização para fechar a tela."));
    EXPECT_EQ(textos.last(), "Sincronizado com sucesso! O sistema será encerrado. Abra-o Novamente!");

    auto n = [](const char* sql) { return valorUnico(QString::fromLatin1(sql)).toInt(); };
    EXPECT_EQ(n("SELECT COUNT(*) FROM CAD0011 WHERE ATIVO = 'S'"), 40);
    EXPECT_EQ(n("SELECT COUNT(*) FROM CAD0030 WHERE ATIVO = 'S'"), 30);
    EXPECT_EQ(n("SELECT COUNT(*) FROM CAD0031"), 30 * 4);
    EXPECT_EQ(n("SELECT COUNT(*) FROM CAD0007"), 30 * 4);
    EXPECT_EQ(n("SELECT COUNT(*) FROM CAD0049"), 10);
    EXPECT_EQ(n("SELECT COUNT(*) FROM CAD0028"), 2);
    // The demo preset's sizes give these counts, for instance 2 × 30 × 8 = 480 rows here.
    EXPECT_EQ(n("SELECT COUNT(*) FROM CAD0088"), 2 * 30 * 8);
    EXPECT_EQ(n("SELECT COUNT(*) FROM CAD0038"), 4);
    EXPECT_EQ(n("SELECT COUNT(*) FROM CAD0124"), 6);
    EXPECT_EQ(n("SELECT COUNT(*) FROM CAD0125"), 25);
    EXPECT_EQ(n("SELECT COUNT(*) FROM CAD0012"), 60);
    // Notices come with the notice fetch (the main window's timer).
    EXPECT_EQ(n("SELECT COUNT(*) FROM MSG"), 0);
    BuscaMensagensWS("DEMO", principal.FsDiretorioDown);
    PercorreArquivosMensagens(principal.FsDiretorioDown);
    // The three published notices arrive unread.
    EXPECT_EQ(n("SELECT COUNT(*) FROM MSG WHERE LIDA = 'N'"), 3);
    // The order inserted below uses code 26, one above this stored value.
    EXPECT_EQ(n("SELECT VALOR FROM CAD0000 WHERE CODIGO = 'AI_FAT0001_CODIGO'"), 25);
    EXPECT_EQ(valorUnico("SELECT VALOR FROM SIS0054 WHERE CONFIG = 'USACOR'").toString(), "S");
    // Every downloaded file is consumed and removed from the download folder.
    EXPECT_TRUE(QDir(principal.FsDiretorioDown).entryList(QDir::Files).isEmpty());


    // The pictures: the catalogue key came with the settings.
    {
        TfrmSincronizar janela;
        janela.show();
        ASSERT_TRUE(janela.btnLOCALIMAGEM->isVisible());
        QSignalSpy fim(&janela, &TfrmSincronizar::execucaoTerminada);
        janela.btnLOCALIMAGEM->click();
        // Both panels are disabled at once when the picture run starts.
        EXPECT_FALSE(janela.pnlSuperior->isEnabled());
        EXPECT_FALSE(janela.pnlInferior->isEnabled()) << "no button can be used during the picture run";
        ASSERT_TRUE(fim.wait(120000));
        EXPECT_EQ(fim.first().at(0).toString(), "Imagens recebidas com sucesso.");
        EXPECT_TRUE(janela.pnlSuperior->isEnabled() && janela.pnlInferior->isEnabled());
        // The three generated pictures give 3 × 4 = 12 REF files locally.
        EXPECT_EQ(QDir(principal.FsCaminhoImagemLocal).entryList({"REF*.jpg"}).size(), 3 * 4);
    }
    // An order taken here goes to the company.
    executarSQL("INSERT INTO FAT0001 (CODIGO, DATA, CODPESSOA, TIPO, VLRBRUTO, VLRLIQUIDO, ENVIADOEMPRESA, RASCUNHO) "
                "SELECT 26, '2024-05-02 10:00:00', MIN(CODIGO), 'P', 59.8, 59.8, 'N', 'N' FROM CAD0011");
    executarSQL("INSERT INTO FAT0002 (CODPEDIDO, CODITEM, CODPRODUTO, QTDE, VLRUNIT, UNIDADE, CODCOR, CODTAMANHO) "
                "VALUES (26, 1, 1001, 2, 29.9, 'PC', '01', 'M')");
    {
        TfrmSincronizar janela;
        janela.show();
        QSignalSpy fim(&janela, &TfrmSincronizar::execucaoTerminada);
        janela.btnEMPRESATUDO->click();
        ASSERT_TRUE(fim.wait(120000));
        EXPECT_EQ(fim.first().at(0).toString(), "XMLs gerados com sucesso!");
        // The log names each order sent.
        EXPECT_TRUE(janela.mmMsg->toPlainText().contains("XML do pedido 26 enviado para a empresa."));
    }
    // A sent order is flagged as sent to the company.
    EXPECT_EQ(valorUnico("SELECT ENVIADOEMPRESA FROM FAT0001 WHERE CODIGO = 26").toString(), "S");
    const QByteArray arquivo = servidor.admin({"buscar", "--dispositivo", "DEMO", "--subpasta", "DOWN", "--nome", "P26_DEMO.XML"});
    // The order file is ISO-8859-1 XML with CR LF line ends.
    EXPECT_TRUE(arquivo.startsWith("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n"));
    // The colour element appears because the settings received include USACOR = S.
    EXPECT_TRUE(arquivo.contains("\t\t\t<codcor>01</codcor>\r\n")) << "the company uses colours";

    // Clears the hook and global pointers before the locals they point to go out of scope.
    TDMSincronizar::encerrarAplicacao = nullptr;
    DMVendasDispositivo = nullptr;
    DMPrincipal = nullptr;
}
