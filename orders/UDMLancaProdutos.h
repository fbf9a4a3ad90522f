#pragma once

#include "common/UFuncoesNumeros.h"
#include "platform/dataset/RecordSet.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

namespace kivaro {

class TDMFAT0001;

// Data of the colour × size grid: one product at a time as a matrix with one
// row per active colour and one "QTDE_<size>" column per active size (in the
// sizes' ORDEM), pre-filled with what the open order already holds of the
// product, and written back into that order's items with F8.
//
// Suspended colour/size pairs are blank and read-only: storing a row empties
// them again, and typing into them is refused. Everything is written through
// the order module's item set, so every item rule applies.
class TdmLancaProdutos : public QObject {
    Q_OBJECT
public:
    // `pedido` is the order the matrix writes into; it must outlive this module.
    explicit TdmLancaProdutos(TDMFAT0001& pedido, QObject* parent = nullptr);
    ~TdmLancaProdutos() override;

    // The matrix: CODPRODUTO, PRODUTO, CODCOR (hidden), NOMECOR ("Cor"), then
    // one quantity field per size titled with the size code.
    RecordSet cdsTELA{QStringLiteral("cdsTELA")};

    static inline const QString sPrefixoQtde = QStringLiteral("QTDE_");
    static inline const QString sStatus =
        QStringLiteral("Quantidades em vermelho não podem ser vendidas pois estão inativas!");

    // Loads a product (code as typed) into the matrix and pre-fills it from
    // the order. An empty code does nothing and gives false. A product without
    // an active colour leaves an empty matrix, says so and gives false.
    bool CarregaGrid(const QString& sProduto);
    // Fills the matrix with the order's quantities of the loaded product.
    void CarregaQtdesInformadas(const QString& sProduto);

    // Adds 1 to (or takes 1 from, never below 0) every quantity of the
    // current row; suspended cells stay blank.
    void AddDelQtde(bool bAdd);

    // Writes the matrix into the order: existing items (product, colour, size)
    // take the cell's quantity (blank = 0), new ones are created for cells
    // above 0. A refused item check stops the walk (its message shown, the
    // refused item not left half-entered); the items stored before stay.
    bool AdicionaItenAoPedido();

    // The pair is suspended for sale (a CAD0049 row whose ATIVO is 'N').
    static bool ProdutoSuspensoVenda(qlonglong iCodProduto, const QString& sCodCor, const QString& sCodTamanho);

    // ---- What the window shows --------------------------------------------
    bool carregado() const { return cdsTELA.active() && !FsProduto.isEmpty(); }
    QString produto() const { return FsProduto; }
    qlonglong codProduto() const { return FiCodProduto; }
    QStringList tamanhos() const { return FsTamanhos; }
    // Field index of a size's quantity column (-1 when none).
    int campoTamanho(int iTamanho) const;
    bool campoQuantidade(int iCampo) const;
    // The cell (matrix row by position, field index) cannot take a quantity.
    bool CelulaSuspensa(int iLinha, int iCampo) const;
    // Unit price the order gives the colour and size of a cell (0 for a
    // non-quantity cell). Read once per cell while the product is loaded.
    Extended PrecoCelula(int iLinha, int iCampo);
    // "Preço: 75,15" for a quantity cell, empty otherwise.
    QString TextoPreco(int iLinha, int iCampo);
    // Quantity and value (quantity × unit price) of a row, and of the matrix.
    Extended QtdeLinha(int iLinha) const;
    Extended ValorLinha(int iLinha);
    Extended QtdeTotal() const;
    Extended ValorTotal();

private:
    QString chave(const QString& sCor, const QString& sTam) const { return sCor + QChar(0x1f) + sTam; }
    QString tamanhoDoCampo(int iCampo) const;
    void definirMatriz();
    void gravarLinha();

    TDMFAT0001& pedido_;
    QString FsProduto;
    qlonglong FiCodProduto = 0;
    QStringList FsTamanhos;
    QSet<QString> suspensos_;
    QHash<QString, Extended> precos_;
    int primeiroQtde_ = 4;
};

} // namespace kivaro
