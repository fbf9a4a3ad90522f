#include "orders/UFuncoesPedido.h"

#include "common/UFuncoesSQL.h"
#include "db/UDMPrincipal.h"

namespace kivaro {

namespace {

// How one dimension (colour or size) takes part in a price query.
struct Dimensao {
    enum Modo { Qualquer, Igual, Nulo } modo = Qualquer;
    QString valor;
};

// Price of the table's row for the product matching both dimensions (0 when
// there is none or its price is null).
Extended precoTabela(const QString& sCodTabela, qlonglong iCodProduto, const Dimensao& tamanho,
                     const Dimensao& cor) {
    QStringList campos{QStringLiteral("CODTABPRECO"), QStringLiteral("CODPRODUTO")};
    QVariantList valores{sCodTabela, iCodProduto};
    TiposCampos tipos{tpString, tpNumeric};
    const auto condicao = [&](const QString& coluna, const Dimensao& d) {
        switch (d.modo) {
        case Dimensao::Qualquer:
            // A dimension not in use matches any row.
            campos << QStringLiteral("'1'");
            valores << QStringLiteral("1");
            tipos.push_back(tpString);
            break;
        case Dimensao::Igual:
            campos << coluna;
            valores << d.valor;
            tipos.push_back(tpString);
            break;
        case Dimensao::Nulo:
            campos << coluna;
            valores << QStringLiteral("IS NULL");
            tipos.push_back(tpIS);
            break;
        }
    };
    condicao(QStringLiteral("CODTAMANHO"), tamanho);
    condicao(QStringLiteral("CODCOR"), cor);
    return static_cast<Extended>(
        Lookup(QStringLiteral("CAD0088"), QStringLiteral("COALESCE(PRECO,0)"), campos, valores, tipos).toDouble());
}

} // namespace

Extended ValorUnitario(bool, bool, const QString& sCodTabela, qlonglong iCodProduto, qlonglong, const QString& sCodCor,
                       const QString& sCodTamanho, qlonglong, RecordSet*) {
    const bool bPrecoDifCor = DMPrincipal && DMPrincipal->FbPrecoDifCor;
    const bool bPrecoDifTam = DMPrincipal && DMPrincipal->FbPrecoDifTam;
    const bool porCor = bPrecoDifCor && !sCodCor.isEmpty();
    const bool porTamanho = bPrecoDifTam;

    const Extended base = static_cast<Extended>(Lookup(QStringLiteral("CAD0030"), QStringLiteral("COALESCE(PCOVENDA,0)"),
                                                       {QStringLiteral("CODIGO")}, {iCodProduto}, {tpNumeric})
                                                    .toDouble());
    Extended preco = base;
    if (!sCodTabela.isEmpty()) {
        const Extended fator = static_cast<Extended>(Lookup(QStringLiteral("CAD0028"), QStringLiteral("COALESCE(FATOR,0)"),
                                                            {QStringLiteral("CODIGO")}, {sCodTabela}, {tpString})
                                                         .toDouble());
        if (fator != 0) preco = base * fator;

        const Dimensao qualquer;
        const Dimensao nulo{Dimensao::Nulo, {}};
        const Dimensao tamanho = porTamanho ? Dimensao{Dimensao::Igual, sCodTamanho} : qualquer;
        const Dimensao cor = porCor ? Dimensao{Dimensao::Igual, sCodCor} : qualquer;

        Extended p = precoTabela(sCodTabela, iCodProduto, tamanho, cor);
        // The table's price for any colour.
        if (p == 0 && porCor) p = precoTabela(sCodTabela, iCodProduto, tamanho, nulo);
        // Its price for any size, of this colour.
        if (p == 0 && porTamanho) p = precoTabela(sCodTabela, iCodProduto, nulo, cor);
        // Its price for any size and colour.
        if (p == 0 && porTamanho && bPrecoDifCor) p = precoTabela(sCodTabela, iCodProduto, nulo, nulo);
        // A table price is never multiplied by the factor.
        if (p != 0) preco = p;
    }
    return ArredondaValor(preco, CasasDecVlrUnit());
}

Extended ValorTotalItem(Extended eQtde, Extended eVlrUnit, Extended eDesconto, int iCasasDecimais) {
    const Extended bruto = eQtde * eVlrUnit;
    if (DMPrincipal && DMPrincipal->FbUsaArredondamentoFinanceiroNaFatura)
        return ArredondaValor(bruto * (100 - eDesconto) / 100, iCasasDecimais);
    const Extended desconto = TruncaValorDecimal(eDesconto * bruto / 100, iCasasDecimais);
    return TruncaValorDecimal(TruncaValorDecimal(bruto, iCasasDecimais) - desconto, iCasasDecimais);
}

} // namespace kivaro
