/*
 * Builds the order printout's pages from an order data module and shows them in the report
 * preview, whose send command opens the e-mail options with no recipient. With bEnviaEmail set,
 * the e-mail options open again with the same pages once the preview closes. The overloads that
 * take a number first read the order into a local module.
 */
#include "orders/ui/ImpressaoPedido.h"

#include "orders/FAT0001DM.h"
#include "orders/FAT0001REL.h"
#include "orders/ui/SendMailOptions.h"
#include "platform/report/ReportPreview.h"

namespace kivaro {

void RLPreviewSetupSend(const report::PreparedReport& pages, QWidget* parent) {
    TFormSendMailOptions::CreateShowAndFree(pages, QString(), parent);
}

void ImprimirPedido(TDMFAT0001& dm, QWidget* parent, bool bEnviaEmail, const QString& sEmail) {
    report::PreparedReport paginas;
    {
        // The report object lives only in this block; the pages it prepares are kept in paginas,
        // which both the preview and the e-mail options use afterwards.
        TfrmFAT0001_REL rel(dm);
        paginas = rel.Preparar();
    }
    {
        report::ReportPreview preview(paginas, parent);
        preview.setSendHandler(RLPreviewSetupSend);
        preview.exec();
    }
    if (bEnviaEmail) TFormSendMailOptions::CreateShowAndFree(paginas, sEmail, parent);
}

void ImprimirPedido(qlonglong iCodPedido, QWidget* parent, bool bEnviaEmail, const QString& sEmail) {
    TDMFAT0001 dm;
    dm.PesquisaRapida(iCodPedido);
    // When the number matches no order, nothing is previewed or sent.
    if (dm.cdsTABM1.isEmpty()) return;  // "Código não cadastrado" already said
    ImprimirPedido(dm, parent, bEnviaEmail, sEmail);
}

void EnviarPedidoEmail(qlonglong iCodPedido, QWidget* parent, const QString& sEmail) {
    ImprimirPedido(iCodPedido, parent, true, sEmail);
}

} // namespace kivaro
