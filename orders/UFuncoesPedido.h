#pragma once

#include "common/UFuncoesNumeros.h"

#include <QHash>
#include <QString>

namespace kivaro {

class RecordSet;

// Unit price of a product in an order, rounded to the unit-price decimals.
// Precedence: the table's exact price (per colour and/or size as the company's
// PRECODIFCOR / PRECODIFTAM say); its price for any colour; for any size of
// this colour; for any size and colour; the base price times the table's
// factor; the base price. Only the table, product, colour, size and those two
// settings decide the price; the other arguments are kept for the callers.
// An empty text means "none". Where several rows fit the same step, the first
// in CODSEQ order wins. Nothing is cached: a price change is seen by the next
// call.
Extended ValorUnitario(bool bUsaCor, bool bUsaTam, const QString& sCodTabela, qlonglong iCodProduto,
                       qlonglong iCodCliente, const QString& sCodCor, const QString& sCodTamanho,
                       qlonglong iCodPrazo, RecordSet* cdsItem = nullptr);

// What ValorUnitario reads for one product in one price table (base price,
// the table's factor and all its price rows), read at once, to price any
// colour and size of the product by the same rules without reading again.
// Only for work that keeps the database from changing meanwhile (a bulk entry
// inside its write transaction).
class PrecosProduto {
public:
    static PrecosProduto ler(const QString& sCodTabela, qlonglong iCodProduto);
    // ValorUnitario's price before the rounding.
    Extended preco(const QString& sCodCor, const QString& sCodTamanho, bool bPrecoDifCor, bool bPrecoDifTam) const;

private:
    // The key of a step's kind of row: size and colour each any (0), equal to
    // a key (1) or null (2); only the "equal" parts make the key.
    static QString chave(int iTamanho, int iCor, const QString& sCodTamanho, const QString& sCodCor);

    bool temTabela_ = false;
    Extended base_ = 0, comFator_ = 0;  // the base price, and times the factor
    // [size kind][colour kind]: the price of the first row of each key.
    QHash<QString, double> primeiras_[3][3];
};

// Total of one order line: quantity × unit price less the discount (percent).
// With the company's financial rounding (ARREDONDAAUTFAT) the discounted value
// is rounded; otherwise gross and discount are each cut to the decimals.
Extended ValorTotalItem(Extended eQtde, Extended eVlrUnit, Extended eDesconto, int iCasasDecimais);

} // namespace kivaro
