#pragma once

#include "db/UDMPrincipal.h"
#include "orders/FAT0001DM.h"
#include "tests/support/BancoDeTeste.h"

#include <QStringList>
#include <memory>

namespace kivaro::teste {

// A small company and stored orders for the printout and its exports.
// Order 1: customer "Guimarães &amp; Filhos" (stored escaped), term "30 DIAS",
// quantities 2, 1,5 and 3 (one item with a long manual description, one
// returned), remarks. Quantities show one decimal.
class PedidoImpressao : public ComBanco {
protected:
    void SetUp() override;
    void TearDown() override;

    // Company settings (USACOR, USATAMANHO, TABPRECOITEM, DESCRVENDA ...), "S" or "N".
    void parametro(const QString& nome, const QString& valor);
    // Reloads the settings record after parameter changes.
    void recarregar();
    // An active price table makes "Tab. Preço:" appear.
    void ativarTabela();
    // Stores order `codigo` with `itens` items of quantity 1 (long descriptions
    // when `descricaoLonga`).
    void pedidoGrande(int codigo, int itens, bool descricaoLonga);
    // The order data module with order `codigo` open.
    TDMFAT0001& abrir(int codigo);

    // Text of a PDF page (all pages when 0) through pdftotext -layout.
    static QString textoPdf(const QString& arquivo, int pagina = 0);
    QString arquivo(const QString& nome) const;

    TDMPrincipal dm;
    std::unique_ptr<TDMFAT0001> pedido;
};

// Blanks squeezed, for comparing texts laid out by other programs.
QString compacto(const QString& s);

} // namespace kivaro::teste
