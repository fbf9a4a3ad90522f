#pragma once

#include "orders/UDMLancaProdutos.h"

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace kivaro {

class DataGrid;
class TDMFAT0001;
class DelegadoMatriz;

// "Informe as quantidades ": one product as a matrix of colours × sizes, typed
// from the keyboard alone. Digits type into the cell, Enter and Tab move right
// and wrap to the next row's first cell that takes a quantity, arrows move,
// suspended cells (light red, blank) are skipped, F8 adds to the order, Esc
// closes. The status line shows the unit price of the focused cell and the
// totals of the row and of the matrix sit under it.
class TfrmLancaProdutos : public QWidget {
    Q_OBJECT
public:
    TfrmLancaProdutos(TDMFAT0001& pedido, const QString& sProduto, QWidget* parent = nullptr);
    ~TfrmLancaProdutos() override;

    TdmLancaProdutos& DM() { return dm_; }
    // Loads a product into the matrix (the product box shows it).
    void CarregaProduto(const QString& sProduto);
    // F8: the matrix into the order.
    bool Adicionar();
    // Moves to the next (or previous) cell that takes a quantity, wrapping rows.
    void Avancar(bool bFrente = true);
    void AvancarDe(int iLinha, int iColuna, bool bFrente);

    QLineEdit* edtProduto = nullptr;
    QLineEdit* edtNomeProduto = nullptr;
    QToolButton* spdbtnPesqProduto = nullptr;
    QToolButton* btnMais = nullptr;
    QToolButton* btnMenos = nullptr;
    DataGrid* grdMatriz = nullptr;
    QLabel* lblTotais = nullptr;
    QLabel* lblStatus = nullptr;
    QLabel* lblPreco = nullptr;
    QPushButton* btnAdicionar = nullptr;
    QPushButton* btnFechar = nullptr;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void formatarGrade();
    void atualizarRodape();
    bool editavel(int linha, int coluna) const;
    void mover(int dLinha, int dColuna);
    void saiuProduto();
    void pesquisarProduto();
    void concluirEdicao();

    TdmLancaProdutos dm_;
    DelegadoMatriz* delegado_ = nullptr;
    QString ultimoProduto_;
};

} // namespace kivaro
