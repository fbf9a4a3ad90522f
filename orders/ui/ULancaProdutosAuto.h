#pragma once

#include "orders/UDMLancaProdutosAuto.h"

#include <QWidget>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace kivaro {

class DataGrid;
class TDMFAT0001;

// "Lançar produtos": the product, then its colour (the colour search opens by
// itself), then a quantity beside each size offered; F8 adds one item per
// size with a quantity to the open order and the window returns to the product.
class TfrmLancaProdutosAuto : public QWidget {
    Q_OBJECT
public:
    explicit TfrmLancaProdutosAuto(TDMFAT0001& pedido, QWidget* parent = nullptr);

    TDMLancaProdutosAuto& DM() { return dm_; }
    // The steps, as leaving each box does.
    void SaiProduto();
    void SaiCor();
    bool Adicionar();

    // Base height of the window, 250 while sizes are shown.
    int FiSizeTela = 150;

    QGroupBox* gbProduto = nullptr;
    QLineEdit* edtProduto = nullptr;
    QLineEdit* edtNomeProduto = nullptr;
    QToolButton* spdbtnPesqProduto = nullptr;
    QGroupBox* gbCor = nullptr;
    QLineEdit* edtCor = nullptr;
    QLineEdit* edtNomeCor = nullptr;
    QToolButton* spdbtnPesqCor = nullptr;
    QGroupBox* gbTamanhos = nullptr;
    DataGrid* grdTamanhos = nullptr;
    QLabel* lblSemTamanho = nullptr;
    QPushButton* btnAdicionar = nullptr;
    QPushButton* btnFechar = nullptr;

    // Whether the colour step opens the colour search by itself (off in tests).
    static inline bool bAbrirPesquisaCor = true;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void mostrarEtapa();
    void pesquisarProduto();
    void pesquisarCor();

    TDMLancaProdutosAuto dm_;
    QString produtoAceito_, corAceita_;
};

} // namespace kivaro
