#include "orders/UFuncoesPedido.h"

#include "common/UFuncoesSQL.h"
#include "db/UBD.h"
#include "db/UDMPrincipal.h"

#include <array>

namespace kivaro {

namespace {

// How one dimension (colour or size) takes part in a price query.
struct Dimensao {
    enum Modo { Qualquer, Igual, Nulo } modo = Qualquer;
    QString valor;
};

// Price of the table's row for the product matching both dimensions (0 when
// there is none or its price is null). A dimension not in use matches any row.
// The nine statement texts are fixed, so each stays prepared on the connection.
Extended precoTabela(const QString& sCodTabela, qlonglong iCodProduto, const Dimensao& tamanho,
                     const Dimensao& cor) {
    static const QString kTextos[3][3] = {
        {QStringLiteral(""), QStringLiteral(" AND CODCOR = ?"), QStringLiteral(" AND CODCOR IS NULL")},
        {QStringLiteral(" AND CODTAMANHO = ?"), QStringLiteral(" AND CODTAMANHO = ? AND CODCOR = ?"),
         QStringLiteral(" AND CODTAMANHO = ? AND CODCOR IS NULL")},
        {QStringLiteral(" AND CODTAMANHO IS NULL"), QStringLiteral(" AND CODTAMANHO IS NULL AND CODCOR = ?"),
         QStringLiteral(" AND CODTAMANHO IS NULL AND CODCOR IS NULL")}};
    static const auto kComandos = [] {
        std::array<std::array<QString, 3>, 3> c;
        for (int t = 0; t < 3; ++t)
            for (int k = 0; k < 3; ++k)
                c[t][k] = QStringLiteral("SELECT COALESCE(PRECO,0) FROM CAD0088 WHERE CODTABPRECO = ? AND CODPRODUTO = ?") +
                          kTextos[t][k];
        return c;
    }();
    QVariantList valores{sCodTabela, iCodProduto};
    if (tamanho.modo == Dimensao::Igual) valores << tamanho.valor;
    if (cor.modo == Dimensao::Igual) valores << cor.valor;
    Consulta q(kComandos[tamanho.modo][cor.modo], valores);
    return q.temLinha() ? static_cast<Extended>(q.real(0)) : 0;
}

// The first column of the single-row statement as a number (0 when none).
Extended numero(const QString& sql, const QVariant& chave) {
    Consulta q(sql, {chave});
    return q.temLinha() ? static_cast<Extended>(q.real(0)) : 0;
}

} // namespace

Extended ValorUnitario(bool, bool, const QString& sCodTabela, qlonglong iCodProduto, qlonglong, const QString& sCodCor,
                       const QString& sCodTamanho, qlonglong, RecordSet*) {
    const bool bPrecoDifCor = DMPrincipal && DMPrincipal->FbPrecoDifCor;
    const bool bPrecoDifTam = DMPrincipal && DMPrincipal->FbPrecoDifTam;
    const bool porCor = bPrecoDifCor && !sCodCor.isEmpty();
    const bool porTamanho = bPrecoDifTam;

    const Extended base = numero(QStringLiteral("SELECT COALESCE(PCOVENDA,0) FROM CAD0030 WHERE CODIGO = ?"), iCodProduto);
    Extended preco = base;
    if (!sCodTabela.isEmpty()) {
        const Extended fator = numero(QStringLiteral("SELECT COALESCE(FATOR,0) FROM CAD0028 WHERE CODIGO = ?"), sCodTabela);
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
