// The send run: 1,000 orders of 20 items to the demo company server on
// loopback (orders per second), next to the raw rate of the HTTP client alone
// posting 1,000 payloads of the same size in the same run.
#include "bench/BancoBench.h"
#include "db/Esquema.h"
#include "db/Migracoes.h"
#include "db/UBD.h"
#include "db/UDMPrincipal.h"
#include "platform/ValoresImplantacao.h"
#include "platform/dialogs/DialogsRoteirizados.h"
#include "platform/os/PastaPrograma.h"
#include "server/TarvoHTTP.h"
#include "server/VendasDispositivoDM.h"
#include "server/api.h"
#include "sync/UDMSincronizar.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>

using namespace kivaro;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // The first argument is the order count (default 1000); every order has 20 items.
    const int pedidos = argc > 1 ? std::atoi(argv[1]) : 1000;
    const int itens = 20;
    QTemporaryDir dir;
    bench::instalarBanco(dir);
    // Scripted dialogs are installed for the run and removed just before the normal return.
    DialogsRoteirizados dialogos;
    definirDialogs(&dialogos);

    // The demo company server on an ephemeral port.
    QProcess servidor;
    const QString arqPorta = dir.filePath(QStringLiteral("porta"));
    // The server is started with port 0 and a port file, and the chosen port is read back from
    // that file.
    servidor.start(QStringLiteral(KIVARO_COMPANY_SERVER), {QStringLiteral("servir"), QStringLiteral("--pasta"),
                                                           dir.filePath(QStringLiteral("loja")), QStringLiteral("--porta"),
                                                           QStringLiteral("0"), QStringLiteral("--arquivo-porta"), arqPorta});
    int porta = 0;
    // Polls the port file every 10 ms for up to 500 tries, about 5 seconds. A missing or
    // not-yet-written file reads as 0, and the loop keeps waiting.
    for (int i = 0; i < 500 && porta == 0; ++i) {
        QFile f(arqPorta);
        if (f.open(QIODevice::ReadOnly)) porta = f.readAll().trimmed().toInt();
        if (porta == 0) QThread::msleep(10);
    }
    if (porta == 0) {
        std::fprintf(stderr, "o servidor da empresa não iniciou\n");
        return 1;
    }
    // Points the deployment's web-service address at the local server, so the send goes over
    // loopback.
    ValoresImplantacao v = valoresImplantacao();
    v.urlSiteWS = QStringLiteral("http://127.0.0.1:%1/").arg(porta);
    teste::definirValoresImplantacao(v);

    {
        Transacao t;
        // DEMO is the device code the server is queried with further down.
        executarSQL(QStringLiteral("INSERT INTO CONFIG (CODDISPOSITIVO, REPRES, AMBIENTEMOBILE) VALUES ('DEMO', '7', 'P')"));
        executarSQL(QStringLiteral("UPDATE SIS0054 SET VALOR = 'S' WHERE CONFIG IN ('USACOR', 'USATAMANHO')"));
        executarSQL(QStringLiteral("INSERT INTO CAD0006 (CODIGO, NOME, UF) VALUES (3550308, 'São Paulo', 'SP')"));
        // Creates 50 customers, each with one phone and one address in the city inserted just
        // above.
        for (int c = 1; c <= 50; ++c) {
            executarSQL(QStringLiteral("INSERT INTO CAD0011 (CODIGO, CLIENTE, NOME, NOMEFANTASIA, CNPJ_CPF, TIPOPESSOA, EMAIL, "
                                       "ATIVO) VALUES (?, ?, ?, ?, '12.345.678/0001-95', 'J', 'loja@exemplo.com.br', 'S')"),
                        {c, c, QStringLiteral("Confecções Água Viva %1 Ltda").arg(c), QStringLiteral("Água Viva %1").arg(c)});
            executarSQL(QStringLiteral("INSERT INTO CAD0012 (CODPESSOA, CODINTERNO, TIPO, DDD, FONE, CONTATO) VALUES "
                                       "(?, 1, 'C', '11', '3333-4444', 'Maria')"),
                        {c});
            executarSQL(QStringLiteral("INSERT INTO CAD0013 (CODPESSOA, CODSEQ, TIPO, ENDERECO, NUMERO, CEP, CODCIDADE, BAIRRO) "
                                       "VALUES (?, ?, 'E', 'Rua das Flores', '120', '01310100', 3550308, 'Centro')"),
                        {c, c});
        }
        for (int p = 1; p <= 40; ++p)
            executarSQL(QStringLiteral("INSERT INTO CAD0030 (CODIGO, PRODUTO, NOME, CODUNIDADE, ATIVO) VALUES (?, ?, ?, 'PC', 'S')"),
                        {p, QStringLiteral("REF%1").arg(1000 + p), QStringLiteral("Camiseta %1").arg(p)});
        QSqlQuery cab(conexao());
        cab.prepare(QStringLiteral("INSERT INTO FAT0001 (CODIGO, DATA, CODPESSOA, CODREPRES, CODPRAZO, CODTABPRECO, DESCONTO, "
                                   "VLRBRUTO, VLRLIQUIDO, NUMTALAO, TIPO, OBS, ENVIADOEMPRESA, RASCUNHO) VALUES "
                                   "(?, '2024-05-02 10:00:00', ?, 7, 1, 'T1', 0, 1196, 1196, ?, 'P', 'Entregar pela manhã', "
                                   "'N', 'N')"));
        QSqlQuery item(conexao());
        item.prepare(QStringLiteral("INSERT INTO FAT0002 (CODPEDIDO, CODITEM, CODPRODUTO, QTDE, VLRUNIT, DESCONTO, UNIDADE, "
                                    "CODCOR, CODTABPRECO, CODTAMANHO, DEVOLVEU) VALUES (?, ?, ?, 2, 29.9, 0, 'PC', '01', 'T1', "
                                    "'M', 'N')"));
        // Order p goes to customer 1 + p % 50, and item i to product 1 + (p + i) % 40. With 1000
        // orders each customer gets 20, and order 1 item 1 takes customer 2 and product 3.
        for (int p = 1; p <= pedidos; ++p) {
            cab.addBindValue(p);
            cab.addBindValue(1 + p % 50);
            cab.addBindValue(QString::number(p));
            cab.exec();
            for (int i = 1; i <= itens; ++i) {
                item.addBindValue(p);
                item.addBindValue(i);
                item.addBindValue(1 + (p + i) % 40);
                item.exec();
            }
        }
        t.commit();
    }
    // The main and device-sales data modules are set as the globals before the send, and both are
    // cleared before the normal return.
    TDMPrincipal principal;
    DMPrincipal = &principal;
    principal.Criar();
    TDMVendasDispositivo vendas;
    DMVendasDispositivo = &vendas;

    // The run.
    qint64 bytesArquivo = 0;
    double segEnvio = 0;
    {
        TDMSincronizar dm;
        // Progress messages are received and discarded.
        QObject::connect(&dm, &TDMSincronizar::memo, [&](const QString&) {});
        QElapsedTimer r;
        r.start();
        // Only XMLUPPedido is timed. A failure ends with code 1 and prints its error text.
        const bool ok = dm.XMLUPPedido();
        segEnvio = static_cast<double>(r.nsecsElapsed()) / 1e9;
        if (!ok) {
            std::fprintf(stderr, "envio falhou: %s\n", qPrintable(dm.FsMsgErro));
            return 1;
        }
    }
    // The size of one file as the server holds it.
    {
        // Asks the server for P1_DEMO.XML in device DEMO's DOWN folder, waiting up to 30 s. The
        // byte count of its stdout is taken as the size of one order file.
        QProcess b;
        b.start(QStringLiteral(KIVARO_COMPANY_SERVER),
                {QStringLiteral("buscar"), QStringLiteral("--pasta"), dir.filePath(QStringLiteral("loja")), QStringLiteral("--dispositivo"),
                 QStringLiteral("DEMO"), QStringLiteral("--subpasta"), QStringLiteral("DOWN"), QStringLiteral("--nome"),
                 QStringLiteral("P1_DEMO.XML")});
        b.waitForFinished(30000);
        bytesArquivo = b.readAllStandardOutput().size();
    }

    // Raw: the HTTP client alone posting payloads of the same size.
    const QByteArray conteudo(bytesArquivo, 'x');
    double segBruto = 0;
    {
        const QString url = TAPI::FsUrlAPIWS() + QStringLiteral("vendasdispositivo/");
        QElapsedTimer r;
        r.start();
        for (int p = 1; p <= pedidos; ++p) {
            // Each post uses device BRUTO and its own file name B<p>.XML, keeping it apart from
            // DEMO's files. CodificarString runs inside the timing on every post.
            const QString json = QStringLiteral("{\"dispositivo\":\"BRUTO\",\"arquivos\":[{\"subpasta\":\"DOWN\",\"nomearquivo\":\"B%1.XML\","
                                                "\"arquivo\":\"%2\",\"processado\":\"N\"}]}")
                                     .arg(p)
                                     .arg(CodificarString(conteudo));
            // A new client is made for each post, and its result is not checked.
            TTarvoHTTP http;
            http.Requisitar(TipoRequisicao::trPOST, url, json, TAPI::FsUsuario(), TAPI::FsSenha(),
                            {TAPI::FsHeaderPadrao(), TAPI::FsHeaderTokenWS()}, false, true);
        }
        segBruto = static_cast<double>(r.nsecsElapsed()) / 1e9;
    }
    servidor.kill();
    servidor.waitForFinished(5000);

    // Rates are counts per second; for example, 1000 orders in 4 s gives 250 orders/s. A time
    // ratio above 1 means the send run is slower than raw posting.
    const double taxaEnvio = pedidos / segEnvio, taxaBruta = pedidos / segBruto;
    std::printf("Envio de %d pedidos de %d itens (arquivo de %lld bytes), servidor em loopback\n", pedidos, itens,
                static_cast<long long>(bytesArquivo));
    std::printf("  execução de envio (XMLUPPedido):  %8.2f s  %8.1f pedidos/s\n", segEnvio, taxaEnvio);
    std::printf("  bruto (só o cliente HTTP, POST):  %8.2f s  %8.1f envios/s\n", segBruto, taxaBruta);
    std::printf("  razão envio/bruto (tempo):        %8.2f\n", segEnvio / segBruto);
    DMVendasDispositivo = nullptr;
    DMPrincipal = nullptr;
    definirDialogs(nullptr);
    return 0;
}
