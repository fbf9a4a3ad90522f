// One receive run in a process of its own, for the crash-consistency runner:
//   kivaro-recebimento-filho <program folder> <server url> [imports]
// The installation's database is <program folder>/data/NAVELIS. With
// `imports` the run stops after that many of the nine imports (the runner
// records the states a file boundary leaves). Exit code 0 when the run
// reported no error; its error line goes to standard error.
#include "db/UDMPrincipal.h"
#include "platform/ValoresImplantacao.h"
#include "platform/os/PastaPrograma.h"
#include "server/VendasDispositivoDM.h"
#include "sync/UDMSincronizar.h"

#include <QCoreApplication>
#include <cstdio>

using namespace kivaro;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.size() < 3) {
        std::fprintf(stderr, "uso: %s <pasta do programa> <url do servidor> [importacoes]\n", argv[0]);
        return 2;
    }
    definirPastaPrograma(a[1]);
    ValoresImplantacao v = valoresImplantacao();
    v.urlSiteWS = a[2];
    teste::definirValoresImplantacao(v);
    const int ate = a.size() > 3 ? a[3].toInt() : -1;

    TDMPrincipal principal;
    DMPrincipal = &principal;
    principal.Criar();
    TDMVendasDispositivo vendas;
    DMVendasDispositivo = &vendas;
    TDMSincronizar dm;
    try {
        if (ate < 0) {
            dm.AtualizarXMLDOWN();
        } else if (dm.DownloadArquivosWS()) {
            bool (TDMSincronizar::*const passos[])() = {
                &TDMSincronizar::XMLDOWNLogin,    &TDMSincronizar::XMLDOWNConfig,   &TDMSincronizar::XMLDOWNPrazo,
                &TDMSincronizar::XMLDOWNCidades,  &TDMSincronizar::XMLDOWNProdutos, &TDMSincronizar::XMLDOWNClientes,
                &TDMSincronizar::XMLDOWNTabPreco, &TDMSincronizar::XMLDOWNStatusPedido,
                &TDMSincronizar::XMLDOWNHistoricoPedido};
            for (int i = 0; i < ate && i < 9; ++i) (dm.*passos[i])();
        }
    } catch (const std::exception& e) {
        dm.FsMsgErro += QLatin1Char(' ') + mensagemDe(e);
    }
    const QString erro = dm.FsMsgErro.trimmed();
    DMVendasDispositivo = nullptr;
    DMPrincipal = nullptr;
    if (!erro.isEmpty()) {
        std::fprintf(stderr, "%s\n", erro.toUtf8().constData());
        return 1;
    }
    return 0;
}
