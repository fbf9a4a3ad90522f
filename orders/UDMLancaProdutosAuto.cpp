/*
 * Drives the step-by-step entry of one product into the open order. A product code fills the
 * single work row of cdsItens. A colour code is then added to that row, and cdsTam is filled with
 * the product's sizes left for that colour, where the user types quantities. bUsaCor and bUsaTam
 * decide which steps exist and which of them opens the sizes. AdicionaItenAoPedido sends the row
 * through LancamentoItens and, on success, Reiniciar empties everything for the next product.
 */
#include "orders/UDMLancaProdutosAuto.h"

#include "common/UFuncoesSQL.h"
#include "db/UBD.h"
#include "db/UDMPrincipal.h"
#include "orders/FAT0001DM.h"
#include "orders/LancamentoItens.h"
#include "platform/dialogs/Dialogs.h"

namespace kivaro {

TDMLancaProdutosAuto::TDMLancaProdutosAuto(TDMFAT0001& pedido, QObject* parent) : QObject(parent), pedido_(pedido) {
    // Without DMPrincipal both flags stay false, so the entry is the product alone.
    if (DMPrincipal) {
        bUsaCor = DMPrincipal->FbUsaCor;
        bUsaTam = DMPrincipal->FbUsaTam;
    }
    cdsItens.addField(FieldDef::decimal(QStringLiteral("CODPRODUTO")).withLabel(QStringLiteral("Produto")));
    cdsItens.addField(FieldDef::text(QStringLiteral("PRODUTO"), 50).withLabel(QStringLiteral("Produto")));
    cdsItens.addField(FieldDef::text(QStringLiteral("CODCOR"), 10).withLabel(QStringLiteral("Cor")));
    cdsItens.addField(FieldDef::text(QStringLiteral("CODTAMANHO"), 10));
    cdsItens.addField(FieldDef::decimal(QStringLiteral("QTDE")));
    // cdsTam gets only its fields here. It is created in AbreTamanhos, so SemTamanhos() stays
    // false until sizes have been opened.
    cdsItens.createDataSet();

    cdsTam.addField(FieldDef::text(QStringLiteral("CODTAMANHO"), 10).withLabel(QStringLiteral("Tamanho")));
    cdsTam.addField(FieldDef::decimal(QStringLiteral("QTDE")).withLabel(QStringLiteral("Quantidade")));
    cdsTam.addField(FieldDef::integer(QStringLiteral("ORDEM")).hidden());
    cdsTam.onValidate(QStringLiteral("QTDE"), [](Field f) {
        if (!f.isNull() && f.asFloat() < 0) {
            MensagemAtencao(QStringLiteral("Informe uma quantidade maior ou igual a zero."));
            Abort();
        }
    });
}

TDMLancaProdutosAuto::~TDMLancaProdutosAuto() = default;

bool TDMLancaProdutosAuto::InformaProduto(const QString& sProduto) {
    const QString produto = sProduto.trimmed();
    if (produto.isEmpty()) {
        nomeProduto_.clear();
        // A blank code leaves the step and the work row as they are.
        return true;
    }
    const QString nome = Lookup(QStringLiteral("CAD0030"), QStringLiteral("NOME"), {QStringLiteral("PRODUTO")}, {produto},
                                {tpString}, QStringLiteral(" ATIVO = 'S' "))
                             .toString();
    if (nome.trimmed().isEmpty()) {
        nomeProduto_.clear();
        MensagemAtencao(QStringLiteral("Código não cadastrado ou inativo."));
        return false;
    }
    nomeProduto_ = nome;
    FiCodProduto = Lookup(QStringLiteral("CAD0030"), QStringLiteral("CODIGO"), {QStringLiteral("PRODUTO")}, {produto},
                          {tpString}, QStringLiteral(" ATIVO = 'S' "))
                       .toLongLong();
    // A product whose name is found but whose code reads as 0 gives false with no message.
    if (FiCodProduto == 0) return false;
    AdicionaProduto(FiCodProduto, produto);
    // With neither colours nor sizes in use, the step stays Produto.
    if (bUsaCor) etapa_ = Etapa::Cor;
    else if (bUsaTam) etapa_ = Etapa::Tamanhos;
    return true;
}

bool TDMLancaProdutosAuto::InformaCor(const QString& sCodCor) {
    const QString cor = sCodCor.trimmed();
    if (cor.isEmpty()) {
        nomeCor_.clear();
        return true;
    }
    // Unlike the product lookup, the colour lookup has no ATIVO filter.
    const QString nome =
        Lookup(QStringLiteral("CAD0003"), QStringLiteral("NOME"), {QStringLiteral("CODIGO")}, {cor}, {tpString}).toString();
    if (nome.trimmed().isEmpty()) {
        nomeCor_.clear();
        MensagemAtencao(QStringLiteral("Código não cadastrado."));
        return false;
    }
    nomeCor_ = nome;
    AdicionaCor(cor);
    if (bUsaTam) etapa_ = Etapa::Tamanhos;
    return true;
}

void TDMLancaProdutosAuto::AdicionaProduto(qlonglong iCodProduto, const QString& sProduto) {
    // Emptying the set keeps cdsItens at exactly one row, the product just typed.
    cdsItens.emptyDataSet();
    cdsItens.append();
    cdsItens.setValue(QStringLiteral("CODPRODUTO"), static_cast<double>(iCodProduto));
    cdsItens.setValue(QStringLiteral("PRODUTO"), sProduto);
    cdsItens.post();
    // With sizes but no colours, the sizes open at once with no colour filter.
    if (bUsaTam && !bUsaCor) AbreTamanhos(iCodProduto, QString());
}

void TDMLancaProdutosAuto::AdicionaCor(const QString& sCodCor) {
    // The colour can only be added to the row of the current product. Without that row, Abort
    // stops the step.
    if (!cdsItens.locate(QStringLiteral("CODPRODUTO"), {static_cast<double>(FiCodProduto)})) Abort();
    cdsItens.edit();
    cdsItens.setValue(QStringLiteral("CODCOR"), sCodCor);
    cdsItens.post();
    if (bUsaCor) AbreTamanhos(FiCodProduto, sCodCor);
}

void TDMLancaProdutosAuto::AbreTamanhos(qlonglong iCodProduto, const QString& sCodCor) {
    // Recreating the set drops any quantities typed for an earlier product or colour.
    if (cdsTam.active()) cdsTam.close();
    cdsTam.createDataSet();
    QString sql = QStringLiteral(
        "SELECT A.CODTAMANHO,          A.ORDEM         FROM CAD0007 A         WHERE A.CODPRODUTO = ?  AND A.ATIVO = 'S'  ");
    QVariantList valores{iCodProduto};
    if (!sCodCor.isEmpty()) {
        sql += QStringLiteral(
            " AND NOT EXISTS ( SELECT 1                                               FROM CAD0049 SUSP          "
            "                            WHERE SUSP.CODPRODUTO = A.CODPRODUTO                     AND SUSP.CODTAMANHO = "
            "A.CODTAMANHO                     AND SUSP.CODCOR = ?                    AND COALESCE(SUSP.ATIVO, 'N') = 'N' ) ");
        valores << sCodCor;
    }
    sql += QStringLiteral("ORDER BY A.ORDEM");
    QSqlQuery q = executarSQL(sql, valores);
    cdsTam.disableControls();
    while (q.next()) {
        cdsTam.append();
        cdsTam.setValue(QStringLiteral("CODTAMANHO"), q.value(0));
        cdsTam.setValue(QStringLiteral("ORDEM"), q.value(1));
        cdsTam.post();
    }
    cdsTam.first();
    cdsTam.enableControls();
}

bool TDMLancaProdutosAuto::AdicionaItenAoPedido() {
    // The product code is cleared even when the call returns false.
    FiCodProduto = 0;
    if (cdsTam.active()) cdsTam.checkBrowseMode();
    if (cdsItens.isEmpty()) return false;
    cdsItens.first();
    const QString produto = cdsItens.value(QStringLiteral("PRODUTO")).toString();
    const QString cor = cdsItens.value(QStringLiteral("CODCOR")).toString();
    if (produto.isEmpty()) return false;
    if (bUsaCor && cor.isEmpty()) return false;

    struct Tamanho {
        QString codigo;
        double qtde;
    };
    std::vector<Tamanho> tamanhos;
    if (bUsaTam) {
        if (!cdsTam.active()) return false;
        const int fTam = cdsTam.fieldIndex(QStringLiteral("CODTAMANHO"));
        const int fQtde = cdsTam.fieldIndex(QStringLiteral("QTDE"));
        for (int i = 0; i < cdsTam.recordCount(); ++i) {
            const double q = cdsTam.valueAt(i, fQtde).toDouble();
            // Only positive quantities become items. With P = 2, M = 0 and G blank, only P = 2 is
            // sent.
            if (q > 0) tamanhos.push_back({cdsTam.valueAt(i, fTam).toString(), q});
        }
        if (tamanhos.empty()) return false;
    }

    LancamentoItens lancamento(pedido_);
    if (!lancamento.iniciar()) return false;
    const bool ok = lancamento.executar([&] {
        // Without sizes, one item of quantity 1 is added with an empty size.
        if (!bUsaTam) {
            lancamento.quantidade(produto, cor, QString(), 1, true);
            return;
        }
        for (const Tamanho& t : tamanhos) lancamento.quantidade(produto, cor, t.codigo, t.qtde, true);
    });
    // Only a success resets the entry, so after a refusal the steps and quantities stay for
    // correction.
    if (ok) Reiniciar();
    return ok;
}

void TDMLancaProdutosAuto::Reiniciar() {
    cdsItens.emptyDataSet();
    if (cdsTam.active()) cdsTam.close();
    FiCodProduto = 0;
    nomeProduto_.clear();
    nomeCor_.clear();
    etapa_ = Etapa::Produto;
}

} // namespace kivaro
