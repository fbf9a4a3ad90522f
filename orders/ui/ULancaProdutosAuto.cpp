/*
 * Adds order items one step at a time: a product, then a colour, then quantities per size, with
 * the data module's etapa() deciding which group box is shown. SaiProduto and SaiCor hand the
 * typed code to the data module and, when it moves on to a later step, clear the boxes and call
 * mostrarEtapa to show that step and focus it. Adicionar first commits any quantity still open in
 * an editor, then asks the data module to add the item, and on success clears every box and shows
 * the step the module reports. produtoAceito_ and corAceita_ hold the last accepted codes, so
 * repeated editingFinished signals for the same text are ignored.
 */
#include "orders/ui/ULancaProdutosAuto.h"

#include "common/ui/UFuncPesquisa.h"
#include "common/ui/UFuncTela.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/widgets/DataGrid.h"
#include "platform/widgets/Protegido.h"

#include <QApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace kivaro {

namespace {

QLineEdit* nomeSomenteLeitura(QWidget* pai) {
    auto* e = new QLineEdit(pai);
    e->setReadOnly(true);
    e->setFocusPolicy(Qt::NoFocus);
    // Uses the shared read-only field colour so name boxes look distinct from the typed code
    // boxes.
    e->setStyleSheet(QStringLiteral("background: %1;").arg(CorCampoReadOnly().name()));
    return e;
}

} // namespace

TfrmLancaProdutosAuto::TfrmLancaProdutosAuto(TDMFAT0001& pedido, QWidget* parent)
    : QWidget(parent, Qt::Window), dm_(pedido) {
    setObjectName(QStringLiteral("frmLancaProdutosAuto"));
    setWindowTitle(QStringLiteral("Lançar produtos"));
    setAttribute(Qt::WA_DeleteOnClose);
    auto* geral = new QVBoxLayout(this);

    gbProduto = new QGroupBox(QStringLiteral("Informe o produto:"), this);
    auto* lp = new QHBoxLayout(gbProduto);
    edtProduto = new QLineEdit(gbProduto);
    edtProduto->setObjectName(QStringLiteral("edtProduto"));
    edtProduto->setMaximumWidth(140);
    spdbtnPesqProduto = new QToolButton(gbProduto);
    spdbtnPesqProduto->setText(QStringLiteral("..."));
    spdbtnPesqProduto->setFocusPolicy(Qt::NoFocus);
    edtNomeProduto = nomeSomenteLeitura(gbProduto);
    lp->addWidget(edtProduto);
    lp->addWidget(spdbtnPesqProduto);
    lp->addWidget(edtNomeProduto, 1);
    geral->addWidget(gbProduto);

    gbCor = new QGroupBox(QStringLiteral("Informe a cor:"), this);
    auto* lc = new QHBoxLayout(gbCor);
    edtCor = new QLineEdit(gbCor);
    edtCor->setObjectName(QStringLiteral("edtCor"));
    edtCor->setMaximumWidth(140);
    spdbtnPesqCor = new QToolButton(gbCor);
    spdbtnPesqCor->setText(QStringLiteral("..."));
    spdbtnPesqCor->setFocusPolicy(Qt::NoFocus);
    edtNomeCor = nomeSomenteLeitura(gbCor);
    lc->addWidget(edtCor);
    lc->addWidget(spdbtnPesqCor);
    lc->addWidget(edtNomeCor, 1);
    geral->addWidget(gbCor);

    gbTamanhos = new QGroupBox(QStringLiteral("Informe os tamanhos:"), this);
    auto* lt = new QVBoxLayout(gbTamanhos);
    grdTamanhos = new DataGrid(&dm_.cdsTam, gbTamanhos);
    grdTamanhos->setObjectName(QStringLiteral("grdTamanhos"));
    // Title clicks do not reorder the size rows.
    grdTamanhos->setSortOnTitleClick(false);
    grdTamanhos->model()->setColumns({QStringLiteral("QTDE"), QStringLiteral("CODTAMANHO")});
    grdTamanhos->model()->setRowBackground([](int linha) -> std::optional<QColor> {
        // Colours every second row: row 0 keeps the default background and row 1 gets CorGrid().
        if ((linha + 1) % 2 == 0) return CorGrid();
        return std::nullopt;
    });
    // Only the quantity column of the size list is typed into.
    grdTamanhos->model()->setColumnEditable(QStringLiteral("CODTAMANHO"), false);
    QTableView* v = grdTamanhos->view();
    // Any key press opens the editor, so a digit typed on a cell starts the quantity with that
    // digit.
    v->setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::DoubleClicked |
                       QAbstractItemView::EditKeyPressed);
    v->installEventFilter(this);
    lblSemTamanho = new QLabel(TDMLancaProdutosAuto::sSemTamanho, gbTamanhos);
    lblSemTamanho->setToolTip(QStringLiteral("Clique no botão fechar"));
    lblSemTamanho->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
    lt->addWidget(grdTamanhos);
    lt->addWidget(lblSemTamanho);
    geral->addWidget(gbTamanhos, 1);

    auto* botoes = new QHBoxLayout;
    btnAdicionar = new QPushButton(QStringLiteral("F8 - Adicionar item"), this);
    btnAdicionar->setDefault(true);
    btnFechar = new QPushButton(QStringLiteral("Fechar"), this);
    btnFechar->setAutoDefault(false);
    botoes->addStretch();
    botoes->addWidget(btnAdicionar);
    botoes->addWidget(btnFechar);
    geral->addLayout(botoes);

    connect(btnAdicionar, &QPushButton::clicked, this, [this] { protegido([this] { Adicionar(); }); });
    connect(btnFechar, &QPushButton::clicked, this, &QWidget::close);
    connect(edtProduto, &QLineEdit::editingFinished, this, [this] { protegido([this] { SaiProduto(); }); });
    connect(edtCor, &QLineEdit::editingFinished, this, [this] { protegido([this] { SaiCor(); }); });
    connect(spdbtnPesqProduto, &QToolButton::clicked, this, [this] { protegido([this] { pesquisarProduto(); }); });
    connect(spdbtnPesqCor, &QToolButton::clicked, this, [this] { protegido([this] { pesquisarCor(); }); });

    // Shows and focuses the step the data module starts in.
    mostrarEtapa();
    edtProduto->setFocus();
}

void TfrmLancaProdutosAuto::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    ManterNaTela(this);
    // Called again after pending events run, once the window's final geometry is set.
    QTimer::singleShot(0, this, [this] { ManterNaTela(this); });
}

void TfrmLancaProdutosAuto::mostrarEtapa() {
    const auto etapa = dm_.etapa();
    gbProduto->setVisible(etapa == TDMLancaProdutosAuto::Etapa::Produto);
    gbCor->setVisible(etapa == TDMLancaProdutosAuto::Etapa::Cor);
    gbTamanhos->setVisible(etapa == TDMLancaProdutosAuto::Etapa::Tamanhos);
    lblSemTamanho->setVisible(etapa == TDMLancaProdutosAuto::Etapa::Tamanhos && dm_.SemTamanhos());
    // Width is fixed at 520; the size step is 250 high and the other steps use FiSizeTela.
    resize(520, etapa == TDMLancaProdutosAuto::Etapa::Tamanhos ? 250 : FiSizeTela);
    if (isVisible()) ManterNaTela(this);
    switch (etapa) {
    case TDMLancaProdutosAuto::Etapa::Produto: edtProduto->setFocus(); break;
    case TDMLancaProdutosAuto::Etapa::Cor: edtCor->setFocus(); break;
    case TDMLancaProdutosAuto::Etapa::Tamanhos:
        grdTamanhos->view()->setFocus();
        // Puts the cursor on the first row's quantity cell, if there are any sizes.
        if (grdTamanhos->model()->rowCount() > 0) grdTamanhos->view()->setCurrentIndex(grdTamanhos->model()->index(0, 0));
        break;
    }
}

void TfrmLancaProdutosAuto::SaiProduto() {
    const QString codigo = edtProduto->text().trimmed();
    // editingFinished fires on both Enter and focus loss, so an empty code or the code just
    // accepted is not looked up again.
    if (codigo.isEmpty() || codigo == produtoAceito_) return;
    if (!dm_.InformaProduto(codigo)) {
        edtProduto->clear();
        edtNomeProduto->clear();
        edtProduto->setFocus();
        return;
    }
    produtoAceito_ = codigo;
    edtNomeProduto->setText(dm_.nomeProduto());
    // The product box stays filled in this case, so F8 can add the product on its own.
    if (dm_.etapa() == TDMLancaProdutosAuto::Etapa::Produto) return;  // no colours nor sizes: F8 adds it
    edtProduto->clear();
    edtNomeProduto->clear();
    // Clearing the accepted codes lets the same product or colour be typed again for the next
    // item.
    produtoAceito_.clear();
    corAceita_.clear();
    mostrarEtapa();
    if (dm_.etapa() == TDMLancaProdutosAuto::Etapa::Cor && bAbrirPesquisaCor)
        QTimer::singleShot(0, this, [this] { protegido([this] { pesquisarCor(); }); });
}

void TfrmLancaProdutosAuto::SaiCor() {
    const QString codigo = edtCor->text().trimmed();
    if (codigo.isEmpty() || codigo == corAceita_) return;
    if (!dm_.InformaCor(codigo)) {
        edtCor->clear();
        edtNomeCor->clear();
        edtCor->setFocus();
        return;
    }
    corAceita_ = codigo;
    edtNomeCor->setText(dm_.nomeCor());
    // A colour with no sizes leaves its code shown, so F8 can add it as it stands.
    if (dm_.etapa() != TDMLancaProdutosAuto::Etapa::Tamanhos) return;  // colours without sizes: F8 adds it
    edtCor->clear();
    edtNomeCor->clear();
    corAceita_.clear();
    mostrarEtapa();
}

bool TfrmLancaProdutosAuto::Adicionar() {
    // A quantity still being typed counts.
    QTableView* v = grdTamanhos->view();
    // An editor that is open inside the size grid is committed and closed first, so the quantity
    // being typed reaches the record before the item is added.
    QWidget* editor = QApplication::focusWidget();
    if (editor && v->viewport()->isAncestorOf(editor)) {
        emit v->itemDelegate()->commitData(editor);
        emit v->itemDelegate()->closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
    bool ok = false;
    widgets::executarAcao([&] { ok = dm_.AdicionaItenAoPedido(); });
    // On failure every box and step is kept, so the entry can be corrected and added again.
    if (!ok) return false;
    edtProduto->clear();
    edtNomeProduto->clear();
    edtCor->clear();
    edtNomeCor->clear();
    produtoAceito_.clear();
    corAceita_.clear();
    mostrarEtapa();
    return true;
}

void TfrmLancaProdutosAuto::pesquisarProduto() {
    const QString codigo = PesquisaProduto(QStringLiteral("frmLancaProdutosAuto"), QStringLiteral("PesquisaProduto"),
                                           QStringLiteral("PRODUTO"));
    // An empty result means the search was cancelled, and the product box is left unchanged.
    if (codigo.isEmpty()) return;
    edtProduto->setText(codigo);
    SaiProduto();
}

void TfrmLancaProdutosAuto::pesquisarCor() {
    // The product comes from the current item record, or 0 when there are no items yet.
    const qlonglong produto = dm_.cdsItens.isEmpty() ? 0 : dm_.cdsItens.value(QStringLiteral("CODPRODUTO")).toLongLong();
    const QString codigo =
        PesquisaCorProduto(QStringLiteral("frmLancaProdutosAuto"), QStringLiteral("PesquisaCorProduto"), produto);
    if (codigo.isEmpty()) return;
    edtCor->setText(codigo);
    SaiCor();
}

bool TfrmLancaProdutosAuto::eventFilter(QObject* o, QEvent* e) {
    // Enter moves down the size list.
    if (o == grdTamanhos->view() && e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            QTableView* v = grdTamanhos->view();
            // With no current cell the row is -1, so Enter goes to row 0; on the last row the key
            // is still consumed but the cursor stays put.
            const int r = v->currentIndex().row() + 1;
            if (r < grdTamanhos->model()->rowCount()) v->setCurrentIndex(grdTamanhos->model()->index(r, 0));
            return true;
        }
    }
    return QWidget::eventFilter(o, e);
}

void TfrmLancaProdutosAuto::keyPressEvent(QKeyEvent* e) {
    switch (e->key()) {
    // F8 adds the item from any widget of the form.
    case Qt::Key_F8: protegido([this] { Adicionar(); }); return;
    case Qt::Key_Escape: close(); return;
    case Qt::Key_F3:
        if (edtProduto->hasFocus()) protegido([this] { pesquisarProduto(); });
        else if (edtCor->hasFocus()) protegido([this] { pesquisarCor(); });
        // F3 outside the two code boxes is swallowed and does nothing.
        return;
    default: QWidget::keyPressEvent(e);
    }
}

} // namespace kivaro
