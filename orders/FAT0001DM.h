#pragma once

#include "common/UFuncoesNumeros.h"
#include "platform/dataset/RecordSet.h"

#include <QObject>
#include <QString>
#include <QVariant>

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
class TDMFAT0001 : public QObject {
    Q_OBJECT
public:
    explicit TDMFAT0001(QObject* parent = nullptr);
    ~TDMFAT0001() override;

    RecordSet cdsTABM1{QStringLiteral("cdsTABM1")};  // header
    RecordSet cdsTABD1{QStringLiteral("cdsTABD1")};  // items
    RecordSet cdsTABD2{QStringLiteral("cdsTABD2")};  // status history (read-only)

    // ---- Working values, set at creation ----
    int iCasasDecValor = 2;
    int iCasasDecQtde = 2;
    QString FsTipo = QStringLiteral("P");
    QString FsModulo = QStringLiteral("FAT0001");
    QString FsNomeTabela = QStringLiteral("FAT0001");
    QString FsCampoChave = QStringLiteral("CODIGO");
    QString FsDescricaoLog;
    QVariant FvCodigoChave;
    bool FbTemTabPreco = false;   // at least one active price table

    // Opens the order with that number (header, items, history); says
    // "Código não cadastrado" when there is none.
    void PesquisaRapida(const QVariant& vCodigo);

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

signals:
    // true after the header went into editing or inserting (the window's
    // record search off, field searches on); false after post and cancel.
    void edicaoAlterada(bool editando);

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

    void antesGravarCabecalho();
    void depoisGravarCabecalho();
    void antesExcluirCabecalho();
    void depoisExcluirCabecalho();
    void antesGravarItem();

    Extended valorTotalItemAtual(int iCasas);
    Extended numero(RecordSet& rs, const QString& campo) const;
    QString texto(RecordSet& rs, const QString& campo) const;

    int iCasasDecValorEmpresa() const;
    QString maskValor_, maskValorUnit_, maskQtde_;
    bool calculandoTotal_ = false;
};

} // namespace kivaro
