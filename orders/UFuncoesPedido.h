#pragma once

#include "common/UFuncoesNumeros.h"

#include <QString>

namespace kivaro {

class RecordSet;

// Unit price of a product in an order, rounded to the unit-price decimals.
// Precedence: the table's exact price (per colour and/or size as the company's
// PRECODIFCOR / PRECODIFTAM say); its price for any colour; for any size of
// this colour; for any size and colour; the base price times the table's
// factor; the base price. Only the table, product, colour, size and those two
// settings decide the price; the other arguments are kept for the callers.
// An empty text means "none". Nothing is cached: a price change is seen by
// the next call.
Extended ValorUnitario(bool bUsaCor, bool bUsaTam, const QString& sCodTabela, qlonglong iCodProduto,
                       qlonglong iCodCliente, const QString& sCodCor, const QString& sCodTamanho,
                       qlonglong iCodPrazo, RecordSet* cdsItem = nullptr);

// Total of one order line: quantity × unit price less the discount (percent).
// With the company's financial rounding (ARREDONDAAUTFAT) the discounted value
// is rounded; otherwise gross and discount are each cut to the decimals.
Extended ValorTotalItem(Extended eQtde, Extended eVlrUnit, Extended eDesconto, int iCasasDecimais);

} // namespace kivaro
