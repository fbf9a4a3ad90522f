#pragma once

#include "common/UFuncoesNumeros.h"
#include "common/UPadrao001DM.h"
#include "platform/dataset/RecordSet.h"

#include <QObject>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>

namespace kivaro {

// The order data module: one sales order at a time, with its header
// (cdsTABM1 over FAT0001), its items nested in it (cdsTABD1 over FAT0002) and
// its read-only status history (cdsTABD2 over CAD0125). Every rule of the
// order lives here; the order window only binds to these record sets. Messages
// go through the dialogs interface and every refusal is the silent abort.
//
// Life of an order: insert (defaults, customer, term, price table), save once
// with the header only (numbering, NUMTALAO), then items (each item post puts
// the header into editing and recomputes the totals), then save again. A sent
// order (ENVIADOEMPRESA other than "N") refuses edits, item changes and delete.
//
// The save, cancel, delete and log steps are the standard data module's; this
// module adds the order's checks before them. PesquisaRapida (inherited) opens
// the order with that number, with its items and history.
class TDMFAT0001 : public TDMPADRAO002 {
    Q_OBJECT
public:
    explicit TDMFAT0001(QObject* parent = nullptr);
    ~TDMFAT0001() override;

    // cdsTABM1: header; cdsTABD1: items (both inherited).
    RecordSet cdsTABD2{QStringLiteral("cdsTABD2")};  // status history (read-only)

    // ---- Working values, set at creation ----
    int iCasasDecValor = 2;
    int iCasasDecQtde = 2;
    QString FsTipo = QStringLiteral("P");
    bool FbTemTabPreco = false;   // at least one active price table

    // Recomputes VLRBRUTO and VLRLIQUIDO from the items (returned items
    // subtract). An order without items has zero totals.
    void CalculaTotalPedido();
    // A nonzero percentage becomes the order's general discount (checked).
    void AplicarDescontoGeral(Extended eDesconto);
    // The larger of the company's DESCMAX and the order's price-table
    // discount; 0 means no limit (100).
    Extended DescontoMaximoPermitido();
    // The current item against the discount limits; says why when it fails.
    bool ValidaDesconto();
    // Walks every item; stops on the first failing one (the cursor stays on it).
    bool PercorreItensValidando(bool bValidaDesconto, bool bValidaQtdeZerada);
    bool PercorreItensValidandoDescontos();
    // Reprices every item of `cdsItem` from price table `sCodTabela`, posting
    // each; a failing item stops the walk.
    void TrocaTabelaPreco(const QString& sCodTabela, Extended eDescontoTabela, RecordSet& cdsItem, bool bUsaCor,
                          bool bUsaTam, qlonglong iCodPessoa, qlonglong iCodPrazo);
    // Reprices the current item from its own price table (not posted).
    void TrocaTabelaPrecoItem();
    // The current item's unit price from the price tables.
    Extended BuscaValorUnitarioItem();
    // The current item's product, colour and size are suspended for sale.
    bool ChecaSeProdutoSuspensoVenda();
    // Refuses a blocked customer: cancels the header edit and aborts.
    void VerificaLiberacao(qlonglong iCodPessoa);
    // Adds a quantity to every item, posting each.
    void AdicionaQtde(Extended iQtde);

    // Description written to the operation log for the current order.
    QString DescricaoLog();

    // A bulk entry of items (LancamentoItens) runs inside one write
    // transaction, so the products, colours, sizes, prices and settings its
    // items read cannot change while it runs: each is read once per entry
    // instead of once per item. The order's totals are recomputed once, when
    // the entry ends (also when an item was refused).
    void iniciarLote();
    void terminarLote();
    // Ends the entry without recomputing the totals (it is being abandoned).
    void cancelarLote() noexcept;
    bool emLote() const { return lote_ != nullptr; }

protected:
    // The order's checks, numbering and log description, then the standard log row.
    void cdsTABM1BeforePost(RecordSet& rs) override;
    // The standard apply; a refresh then re-reads the saved order.
    void cdsTABM1AfterPost(RecordSet& rs) override;
    // A sent order is not deleted; otherwise the description for the log row.
    void cdsTABM1BeforeDelete(RecordSet& rs) override;

private:
    // Display formats of the money, unit-price and quantity fields.
    void CarregaMascara();
    void definirCabecalho();
    void definirItens();
    void definirHistorico();
    void ligarEventosCabecalho();
    void ligarEventosItens();

    void validaCliente(Field f);
    void validaPrazo(Field f);
    void validaTabelaPreco(Field f);
    void validaDescontoGeral(Field f);
    void validaProduto(Field f);
    void validaCor(Field f);
    void validaTamanho(Field f);
    void validaTabelaPrecoItem(Field f);
    void validaQtde(Field f);
    void validaDescontoItem(Field f);

    void antesGravarItem();

    Extended valorTotalItemAtual(int iCasas);
    Extended numero(RecordSet& rs, const QString& campo) const;
    QString texto(RecordSet& rs, const QString& campo) const;

    int iCasasDecValorEmpresa() const;
    // ValorUnitario for the current order, from what the bulk entry read
    // when one runs.
    Extended valorUnitario(const QString& sCodTabela, qlonglong iCodProduto, const QString& sCodCor,
                           const QString& sCodTamanho);
    // The next item number (AI_FAT0002_CODITEM).
    qint64 numeroItem();
    struct Lote;
    std::unique_ptr<Lote> lote_;
    // The totals of the items (CalculaTotalPedido without storing the item
    // being entered); `bComoGravados`: the item a walk is editing counts with
    // the values it had before (guardarItemAtual).
    void somarTotais(bool bComoGravados = false);
    void guardarItemAtual();
    struct ItemEditado {
        int linha = -1;
        QVariant qtde, vlrUnit, desconto, devolveu;
    } itemEditado_;
    // After an item is stored or deleted: the totals now, or at the end of
    // the entry or walk that runs.
    void totalAposItem();
    // Runs a walk that stores every item with the totals added up once at its
    // end; when an item stops it, the totals of the items stored before.
    void totaisNoFim(const std::function<void()>& passeio);
    bool totaisNoFim_ = false, totaisPendentes_ = false;
    QString maskValor_, maskValorUnit_, maskQtde_;
    bool calculandoTotal_ = false;
};

} // namespace kivaro
