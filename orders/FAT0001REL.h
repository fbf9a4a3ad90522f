#pragma once

#include "common/UFuncoesNumeros.h"
#include "platform/report/Report.h"

namespace kivaro {

class TDMFAT0001;

// The order printout: the order held by the order data module (saved or not),
// one Letter page per order with more pages when the items need them: the
// header lines, the item lines, the totals, the signature and the remarks.
// Visibility of the price-table, colour and size columns follows the company's
// settings when the printout is made. Names and descriptions stored with XML
// escapes print decoded.
class TfrmFAT0001_REL {
public:
    explicit TfrmFAT0001_REL(TDMFAT0001& dm);

    // Lays the pages out (the preview, the printer, the exports and the e-mail
    // all use these pages).
    report::PreparedReport Preparar();

    report::Report RLReport;
    // Running sum of the printed quantities; the summary shows it and resets it.
    Extended FeTotalQtde = 0;

private:
    void montarCabecalhoPagina();
    void montarDadosPedido();
    void montarItens();
    void montarTotais();
    void montarObservacao();
    QString textoProduto(int linha) const;

    TDMFAT0001& dm_;
    int linhaAtual_ = -1;
};

} // namespace kivaro
