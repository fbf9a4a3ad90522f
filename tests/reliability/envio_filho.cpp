// One send run in a process of its own, for the crash-consistency runner:
//   kivaro-envio-filho <program folder> <company server URL>
// Exit 0 when the run reported no error (every order sent, or none to send),
// 1 otherwise (the error text on stderr).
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
        std::fprintf(stderr, "uso: kivaro-envio-filho <pasta do programa> <url do servidor>\n");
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
        ok = dm.XMLUPPedido() || dm.FsMsgErro.trimmed().isEmpty();
        if (!ok) std::fprintf(stderr, "%s\n", qPrintable(dm.FsMsgErro.trimmed()));
    }
    DMVendasDispositivo = nullptr;
    DMPrincipal = nullptr;
    definirDialogs(nullptr);
    return ok ? 0 : 1;
}
