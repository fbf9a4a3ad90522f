// A send run in a process of its own, for the test that kills it midway:
//   kivaro-envio-teste <program folder> <company server URL>
// Exit 0 when every order was sent, 1 otherwise (the error text on stderr).
#include "db/UDMPrincipal.h"
#include "platform/ValoresImplantacao.h"
#include "platform/dialogs/DialogsRoteirizados.h"
#include "platform/os/PastaPrograma.h"
#include "server/VendasDispositivoDM.h"
#include "sync/UDMSincronizar.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv) {
    using namespace kivaro;
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "uso: kivaro-envio-teste <pasta do programa> <url do servidor>\n");
        return 2;
    }
    definirPastaPrograma(QString::fromLocal8Bit(argv[1]));
    ValoresImplantacao v = valoresImplantacao();
    v.urlSiteWS = QString::fromLocal8Bit(argv[2]);
    teste::definirValoresImplantacao(v);
    DialogsRoteirizados dialogos;
    definirDialogs(&dialogos);
    TDMPrincipal principal;
    DMPrincipal = &principal;
    principal.Criar();
    TDMVendasDispositivo vendas;
    DMVendasDispositivo = &vendas;
    bool ok = false;
    {
        TDMSincronizar dm;
        ok = dm.XMLUPPedido();
        if (!ok) std::fprintf(stderr, "%s\n", qPrintable(dm.FsMsgErro + dm.FsMsgAvisos));
    }
    DMVendasDispositivo = nullptr;
    DMPrincipal = nullptr;
    definirDialogs(nullptr);
    return ok ? 0 : 1;
}
