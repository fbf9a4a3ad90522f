#pragma once

#include "registers/CAD0030DM.h"

#include <QPixmap>
#include <QPointer>
#include <QWidget>

class QLabel;
class QToolButton;

namespace kivaro {

// "Visualização de imagens": the picture of the product list's current line
// from the local picture folder, scaled to the window with its proportions
// kept, and buttons that step through the list.
class TfrmImagem : public QWidget {
    Q_OBJECT
public:
    TfrmImagem(QWidget* parent, TDMCAD0030* dm);

    // Labels and picture of the current line.
    void AtualizaTela();
    // The picture only. A file that cannot be read raises an error.
    void CarregaImagem();
    void Proxima();
    void Anterior();

    // The file shown (tests).
    QString arquivoAtual() const { return arquivo_; }
    QSize sizeHint() const override { return testAttribute(Qt::WA_Resized) ? size() : QWidget::sizeHint(); }

    QLabel* lblProduto = nullptr;
    QLabel* lblCorTamanho = nullptr;
    QLabel* imgProduto = nullptr;
    QToolButton* spAnterior = nullptr;
    QToolButton* spProxima = nullptr;
    QToolButton* spFechar = nullptr;

protected:
    void resizeEvent(QResizeEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void mostrar();
    QPointer<TDMCAD0030> dm_;
    QPixmap original_;
    QString arquivo_;
};

} // namespace kivaro
