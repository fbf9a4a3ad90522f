/*
 * Enters quantities of one product as a colour × size matrix and adds them to an order. Loading a
 * product asks the order data module to fill cdsTELA. The grid then shows the NOMECOR column plus
 * one quantity column per size from the module. editavel decides which cells take input, using the
 * module's quantity-field and suspension checks. Keys in the view move only between those cells,
 * and the delegate stores each edited cell at once. The footer and status bar recompute from the
 * module whenever the record, the data or the current cell changes. F8 commits any open editor and
 * asks the module to add the matrix to the order.
 */
#include "orders/ui/UFrmLancaProdutos.h"

#include "common/FormatoExibicao.h"
#include "common/UFuncoesNumeros.h"
#include "common/ui/UFuncPesquisa.h"
#include "common/ui/UFuncTela.h"
#include "orders/FAT0001DM.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/widgets/DataGrid.h"
#include "platform/widgets/Protegido.h"

#include <QApplication>
#include <QPointer>
#include <QDoubleValidator>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace kivaro {

// Editors of the matrix's cells: Enter and Tab in the editor store the cell
// and move on, F8 stores it and adds the matrix to the order.
class DelegadoMatriz : public QStyledItemDelegate {
public:
    explicit DelegadoMatriz(TfrmLancaProdutos* tela) : QStyledItemDelegate(tela), tela_(tela) {}

    // Only cells the model lets the user change get here.
    QWidget* createEditor(QWidget* pai, const QStyleOptionViewItem& opt, const QModelIndex& i) const override {
        // Falls back to a plain line edit when the default editor is of another kind; either way
        // numbers are right-aligned.
        auto* e = qobject_cast<QLineEdit*>(QStyledItemDelegate::createEditor(pai, opt, i));
        if (!e) e = new QLineEdit(pai);
        e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return e;
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& i) const override {
        QStyledItemDelegate::setModelData(editor, model, i);
        // Each cell is stored at once: suspended cells empty again, totals follow.
        RecordSet& rs = tela_->DM().cdsTELA;
        if (rs.editing()) widgets::executarAcao([&] { rs.post(); });
    }
    // Stores what the editor holds and closes it.
    void concluir(QWidget* editor) {
        // If committing the data deletes the editor, the QPointer turns null, so the check below
        // never touches a destroyed widget.
        QPointer<QWidget> vivo(editor);
        emit commitData(editor);
        // A stored row may have made the view drop its editors already.
        if (vivo && vivo->isVisible()) emit closeEditor(editor, QAbstractItemDelegate::NoHint);
    }

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::KeyPress) {
            auto* k = static_cast<QKeyEvent*>(e);
            auto* editor = qobject_cast<QWidget*>(o);
            switch (k->key()) {
            case Qt::Key_Return:
            case Qt::Key_Enter:
            case Qt::Key_Tab:
            case Qt::Key_Backtab: {
                // The cell is read before the editor is committed and closed, so the move starts
                // from the cell that was edited.
                const QModelIndex de = tela_->grdMatriz->view()->currentIndex();
                concluir(editor);
                // Shift+Tab moves backwards; Enter, Return and Tab move forwards.
                tela_->AvancarDe(de.row(), de.column(), k->key() != Qt::Key_Backtab);
                // Returning true keeps the key from reaching the editor and the view, so it does
                // not also trigger their own handling.
                return true;
            }
            case Qt::Key_F8:
                concluir(editor);
                // Adicionar runs only after the cell is stored, so the quantity just typed is
                // included in what is added.
                tela_->Adicionar();
                return true;
            default: break;
            }
        }
        return QStyledItemDelegate::eventFilter(o, e);
    }

private:
    TfrmLancaProdutos* tela_;
};

namespace {
// corColuna tints the colour-name column; corSuspensa marks cells that the module reports as
// suspended.
const QColor corColuna(192, 220, 192);
const QColor corSuspensa(253, 200, 200);
} // namespace

TfrmLancaProdutos::TfrmLancaProdutos(TDMFAT0001& pedido, const QString& sProduto, QWidget* parent)
    : QWidget(parent, Qt::Window), dm_(pedido) {
    setObjectName(QStringLiteral("frmLancaProdutos"));
    setWindowTitle(QStringLiteral("Informe as quantidades "));
    // The window deletes itself on close. Holders such as the order window keep it in a QPointer,
    // which then becomes null; dm_ refers to the order's module, which must outlive the window.
    setAttribute(Qt::WA_DeleteOnClose);
    resize(720, 420);

    auto* geral = new QVBoxLayout(this);
    auto* topo = new QHBoxLayout;
    topo->addWidget(new QLabel(QStringLiteral("Produto:"), this));
    edtProduto = new QLineEdit(this);
    edtProduto->setObjectName(QStringLiteral("edtProduto"));
    edtProduto->setToolTip(QStringLiteral("Código produto"));
    edtProduto->setMaximumWidth(140);
    spdbtnPesqProduto = new QToolButton(this);
    spdbtnPesqProduto->setObjectName(QStringLiteral("spdbtnPesqProduto"));
    spdbtnPesqProduto->setText(QStringLiteral("..."));
    spdbtnPesqProduto->setFocusPolicy(Qt::NoFocus);
    edtNomeProduto = new QLineEdit(this);
    edtNomeProduto->setReadOnly(true);
    edtNomeProduto->setFocusPolicy(Qt::NoFocus);
    edtNomeProduto->setStyleSheet(QStringLiteral("background: %1;").arg(CorCampoReadOnly().name()));
    btnMais = new QToolButton(this);
    btnMais->setText(QStringLiteral("+"));
    btnMais->setToolTip(QStringLiteral("Soma 1 nas quantidades no registro posicionado"));
    btnMais->setFocusPolicy(Qt::NoFocus);
    btnMenos = new QToolButton(this);
    btnMenos->setText(QStringLiteral("-"));
    btnMenos->setToolTip(QStringLiteral("Subtrai 1 nas quantidades no registro posicionado"));
    btnMenos->setFocusPolicy(Qt::NoFocus);
    topo->addWidget(edtProduto);
    topo->addWidget(spdbtnPesqProduto);
    topo->addWidget(edtNomeProduto, 1);
    topo->addWidget(btnMais);
    topo->addWidget(btnMenos);
    geral->addLayout(topo);

    grdMatriz = new DataGrid(&dm_.cdsTELA, this);
    grdMatriz->setObjectName(QStringLiteral("grdMatriz"));
    grdMatriz->setSortOnTitleClick(false);
    QTableView* v = grdMatriz->view();
    v->setSelectionBehavior(QAbstractItemView::SelectItems);
    // Typing any character opens the cell editor directly. The view's own Tab navigation is off
    // because the filter and the delegate handle Tab themselves.
    v->setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::DoubleClicked |
                       QAbstractItemView::EditKeyPressed);
    v->setTabKeyNavigation(false);
    // The window filters the view's keys; see eventFilter for how the cursor moves between
    // editable cells.
    v->installEventFilter(this);
    delegado_ = new DelegadoMatriz(this);
    v->setItemDelegate(delegado_);
    RecordSetModel* m = grdMatriz->model();
    // Only quantity cells that are not suspended take a quantity.
    m->setCellEditable([this](int linha, int coluna) { return editavel(linha, coluna); });
    // Colours are chosen in order: the colour-name column is always green, then suspended cells
    // are red, then rows at odd indexes (the 2nd, 4th and so on on screen) get the grid colour.
    // Other cells keep the default.
    m->setCellBackground([this](int linha, int coluna) -> std::optional<QColor> {
        const int f = grdMatriz->model()->fieldOf(coluna);
        if (f == dm_.cdsTELA.fieldIndex(QStringLiteral("NOMECOR"))) return corColuna;
        if (dm_.CelulaSuspensa(linha, f)) return corSuspensa;
        if ((linha + 1) % 2 == 0) return CorGrid();
        return std::nullopt;
    });
    geral->addWidget(grdMatriz, 1);

    lblTotais = new QLabel(this);
    lblTotais->setObjectName(QStringLiteral("lblTotais"));
    geral->addWidget(lblTotais);

    auto* botoes = new QHBoxLayout;
    btnAdicionar = new QPushButton(QStringLiteral("F8 - Adicionar no pedido"), this);
    btnAdicionar->setDefault(false);
    btnAdicionar->setAutoDefault(false);
    btnFechar = new QPushButton(QStringLiteral("Fechar"), this);
    btnFechar->setToolTip(QStringLiteral("Fechar tela"));
    btnFechar->setAutoDefault(false);
    botoes->addStretch();
    botoes->addWidget(btnAdicionar);
    botoes->addWidget(btnFechar);
    geral->addLayout(botoes);

    auto* status = new QStatusBar(this);
    status->setSizeGripEnabled(false);
    // The left side shows the module's fixed sStatus text; lblPreco on the right shows the current
    // cell's price.
    lblStatus = new QLabel(TdmLancaProdutos::sStatus, status);
    lblPreco = new QLabel(status);
    lblPreco->setObjectName(QStringLiteral("lblPreco"));
    status->addWidget(lblStatus, 1);
    status->addPermanentWidget(lblPreco);
    geral->addWidget(status);

    connect(btnAdicionar, &QPushButton::clicked, this, [this] { protegido([this] { Adicionar(); }); });
    connect(btnFechar, &QPushButton::clicked, this, &QWidget::close);
    connect(btnMais, &QToolButton::clicked, this, [this] { widgets::executarAcao([this] { dm_.AddDelQtde(true); }); });
    connect(btnMenos, &QToolButton::clicked, this, [this] { widgets::executarAcao([this] { dm_.AddDelQtde(false); }); });
    connect(spdbtnPesqProduto, &QToolButton::clicked, this, [this] { protegido([this] { pesquisarProduto(); }); });
    connect(edtProduto, &QLineEdit::editingFinished, this, [this] { protegido([this] { saiuProduto(); }); });
    // All three signals refresh the footer, so the totals follow edits, reloads and moves to
    // another cell.
    connect(&dm_.cdsTELA, &RecordSet::recordChanged, this, [this] { atualizarRodape(); });
    connect(&dm_.cdsTELA, &RecordSet::dataSetChanged, this, [this] { atualizarRodape(); });
    connect(v->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { atualizarRodape(); });

    // A product passed in by the caller loads at once; otherwise the user starts in the product
    // box.
    if (!sProduto.trimmed().isEmpty()) {
        edtProduto->setText(sProduto.trimmed());
        CarregaProduto(sProduto);
    } else {
        edtProduto->setFocus();
    }
}

TfrmLancaProdutos::~TfrmLancaProdutos() = default;

void TfrmLancaProdutos::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    ManterNaTela(this);
    // Again once the window manager has placed and framed it.
    QTimer::singleShot(0, this, [this] { ManterNaTela(this); });
}

bool TfrmLancaProdutos::editavel(int linha, int coluna) const {
    // An inactive record set or an out-of-range row never takes input, so callers may pass any
    // position.
    if (!dm_.cdsTELA.active() || linha < 0 || linha >= dm_.cdsTELA.recordCount()) return false;
    const int f = grdMatriz->model()->fieldOf(coluna);
    // The field decides, not the view column; fieldOf maps the visual column to cdsTELA's field.
    return dm_.campoQuantidade(f) && !dm_.CelulaSuspensa(linha, f);
}

void TfrmLancaProdutos::CarregaProduto(const QString& sProduto) {
    // ultimoProduto_ records the loaded code, so saiuProduto does not reload the matrix when the
    // box is left unchanged.
    ultimoProduto_ = sProduto.trimmed();
    // The name is looked up only among products whose ATIVO is 'S'.
    edtNomeProduto->setText(Lookup(QStringLiteral("CAD0030"), QStringLiteral("NOME"), {QStringLiteral("PRODUTO")},
                                   {ultimoProduto_}, {tpString}, QStringLiteral(" ATIVO = 'S' "))
                                .toString());
    const bool ok = dm_.CarregaGrid(sProduto);
    // The columns are rebuilt even when loading fails, so the grid matches whatever cdsTELA now
    // holds.
    formatarGrade();
    if (!ok) return;
    // The first row with the first quantity column.
    QTableView* v = grdMatriz->view();
    v->setFocus();
    // Starting on cell (0,0), the colour column, and moving forward lands on the first editable
    // cell. If none is found the cursor stays on (0,0), which is not editable, so (0,1) is used
    // instead.
    v->setCurrentIndex(grdMatriz->model()->index(0, 0));
    Avancar(true);
    if (!editavel(v->currentIndex().row(), v->currentIndex().column())) v->setCurrentIndex(grdMatriz->model()->index(0, 1));
    atualizarRodape();
}

void TfrmLancaProdutos::formatarGrade() {
    RecordSetModel* m = grdMatriz->model();
    QStringList colunas{QStringLiteral("NOMECOR")};
    // For example, sizes P, M and G give the columns NOMECOR, sPrefixoQtde+"P", sPrefixoQtde+"M"
    // and sPrefixoQtde+"G".
    for (const QString& t : dm_.tamanhos()) colunas << TdmLancaProdutos::sPrefixoQtde + t;
    m->setColumns(colunas);
    QTableView* v = grdMatriz->view();
    v->setColumnWidth(0, 150);
    for (int i = 1; i < colunas.size(); ++i) v->setColumnWidth(i, 50);
    v->horizontalHeader()->setStyleSheet(
        QStringLiteral("QHeaderView::section { color: black; font-weight: bold; background: palette(button); }"));
    m->setCellForeground([](int, int) -> std::optional<QColor> { return QColor(Qt::black); });
}

void TfrmLancaProdutos::atualizarRodape() {
    QTableView* v = grdMatriz->view();
    const QModelIndex i = v->currentIndex();
    const int f = i.isValid() ? grdMatriz->model()->fieldOf(i.column()) : -1;
    QString preco;
    protegido([&] { preco = i.isValid() ? dm_.TextoPreco(i.row(), f) : QString(); });
    lblPreco->setText(preco);
    // With no rows the totals line is cleared; the price label has already been set above.
    if (!dm_.cdsTELA.active() || dm_.cdsTELA.isEmpty()) {
        lblTotais->clear();
        return;
    }
    const QString mq = MaskQtde();
    const QString mv = MaskValor();
    QString texto;
    protegido([&] {
        if (i.isValid()) {
            const QString cor = dm_.cdsTELA.valueAt(i.row(), dm_.cdsTELA.fieldIndex(QStringLiteral("NOMECOR"))).toString();
            // The current row's colour, quantity and value come first, then the matrix totals, all
            // formatted with the quantity and value masks.
            texto = QStringLiteral("Linha %1: Qtde %2 — Valor %3     ")
                        .arg(cor, FormatFloat(mq, dm_.QtdeLinha(i.row())), FormatFloat(mv, dm_.ValorLinha(i.row())));
        }
        texto += QStringLiteral("Total: Qtde %1 — Valor %2")
                     .arg(FormatFloat(mq, dm_.QtdeTotal()), FormatFloat(mv, dm_.ValorTotal()));
    });
    lblTotais->setText(texto);
}

void TfrmLancaProdutos::Avancar(bool bFrente) {
    const QModelIndex atual = grdMatriz->view()->currentIndex();
    // With no current cell, the search starts just before cell (0,0), so a forward move picks the
    // first editable cell.
    if (atual.isValid()) AvancarDe(atual.row(), atual.column(), bFrente);
    else AvancarDe(0, -1, bFrente);
}

void TfrmLancaProdutos::AvancarDe(int iLinha, int iColuna, bool bFrente) {
    QTableView* v = grdMatriz->view();
    RecordSetModel* m = grdMatriz->model();
    const int linhas = m->rowCount();
    const int colunas = m->columnCount();
    if (linhas == 0 || colunas == 0) return;
    // Cells are numbered row by row. With 5 columns, row 2 column 3 is 2*5+3 = 13, and the loop
    // steps one position at a time from there.
    int pos = iLinha * colunas + iColuna;
    const int total = linhas * colunas;
    // destino starts at the starting cell, so the cursor stays put when no editable cell lies
    // ahead. Starting from column -1 there is no cell to keep, so nothing is set unless an
    // editable cell is found.
    int destino = iColuna >= 0 ? pos : -1;
    for (int n = 0; n < total; ++n) {
        pos = bFrente ? pos + 1 : pos - 1;
        // Past the last cell: stay on the last one that takes a quantity.
        if (pos >= total || pos < 0) break;
        if (editavel(pos / colunas, pos % colunas)) {
            destino = pos;
            break;
        }
    }
    if (destino >= 0) v->setCurrentIndex(m->index(destino / colunas, destino % colunas));
    // Focus returns to the view even when the cell does not change.
    v->setFocus();
}

void TfrmLancaProdutos::mover(int dLinha, int dColuna) {
    QTableView* v = grdMatriz->view();
    RecordSetModel* m = grdMatriz->model();
    QModelIndex i = v->currentIndex();
    if (!i.isValid()) return;
    int r = i.row(), c = i.column();
    // Steps in one direction and skips cells that take no quantity. For example, Right from column
    // 1 past a suspended column 2 lands on column 3. Reaching the edge leaves the current cell
    // unchanged.
    for (;;) {
        r += dLinha;
        c += dColuna;
        if (r < 0 || c < 0 || r >= m->rowCount() || c >= m->columnCount()) return;
        if (editavel(r, c)) {
            v->setCurrentIndex(m->index(r, c));
            return;
        }
    }
}

void TfrmLancaProdutos::concluirEdicao() {
    QTableView* v = grdMatriz->view();
    // An open cell editor holds the focus inside the viewport. It is committed first so its text
    // is not lost, and then any pending record change is posted.
    QWidget* foco = QApplication::focusWidget();
    if (foco && v->viewport()->isAncestorOf(foco))
        delegado_->concluir(foco);
    if (dm_.cdsTELA.active() && dm_.cdsTELA.editing()) dm_.cdsTELA.post();
}

bool TfrmLancaProdutos::Adicionar() {
    bool ok = false;
    widgets::executarAcao([&] {
        concluirEdicao();
        // ok stays false unless AdicionaItenAoPedido runs and returns true; in that case the
        // message and the clearing below are skipped.
        ok = dm_.AdicionaItenAoPedido();
    });
    if (!ok) return false;
    dialogs().mensagem(QStringLiteral("Quantidades adicionadas."), QStringLiteral("Informação"), Icone::Informacao, BotaoOk);
    // After a successful add the product box is cleared and ultimoProduto_ is reset, so entering
    // the same code again reloads the matrix.
    edtProduto->clear();
    edtNomeProduto->clear();
    ultimoProduto_.clear();
    edtProduto->setFocus();
    return true;
}

void TfrmLancaProdutos::saiuProduto() {
    const QString codigo = edtProduto->text().trimmed();
    // An empty code is not skipped here; it still goes through ValidaCampoExit, but no matrix is
    // loaded for it.
    if (codigo == ultimoProduto_ && !codigo.isEmpty()) return;
    if (!ValidaCampoExit(edtProduto, edtNomeProduto, QStringLiteral("CAD0030"), QStringLiteral("NOME"),
                          {QStringLiteral("PRODUTO")}, {codigo}, {tpString})) {
        // A failed code forgets the last product, so changing the box back to that product later
        // reloads it.
        ultimoProduto_.clear();
        return;
    }
    if (!codigo.isEmpty()) CarregaProduto(codigo);
}

void TfrmLancaProdutos::pesquisarProduto() {
    const QString codigo = PesquisaProduto(QStringLiteral("frmLancaProdutos"), QStringLiteral("PesquisaProduto"),
                                           QStringLiteral("PRODUTO"));
    // An empty search result clears both boxes, while the matrix keeps its last contents.
    if (codigo.isEmpty()) {
        edtProduto->clear();
        edtNomeProduto->clear();
        return;
    }
    edtProduto->setText(codigo);
    CarregaProduto(codigo);
}

bool TfrmLancaProdutos::eventFilter(QObject* o, QEvent* e) {
    // Only key presses on the view itself are handled here; keys typed inside a cell editor go to
    // DelegadoMatriz instead.
    if (o != grdMatriz->view() || e->type() != QEvent::KeyPress) return QWidget::eventFilter(o, e);
    auto* k = static_cast<QKeyEvent*>(e);
    switch (k->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    // Enter and Tab move the cursor instead of opening an editor; typing a character still opens
    // one through AnyKeyPressed.
    case Qt::Key_Tab: Avancar(true); return true;
    case Qt::Key_Backtab: Avancar(false); return true;
    case Qt::Key_Left: mover(0, -1); return true;
    case Qt::Key_Right: mover(0, 1); return true;
    case Qt::Key_Up: mover(-1, 0); return true;
    case Qt::Key_Down: mover(1, 0); return true;
    case Qt::Key_Delete:
    case Qt::Key_Backspace: {
        // Clears the cell.
        const QModelIndex i = grdMatriz->view()->currentIndex();
        if (i.isValid() && editavel(i.row(), i.column())) {
            // An empty string written to the cell and then posted empties the quantity. On a cell
            // that is not editable the key does nothing but is still consumed.
            grdMatriz->model()->setData(i, QString(), Qt::EditRole);
            widgets::executarAcao([this] {
                if (dm_.cdsTELA.editing()) dm_.cdsTELA.post();
            });
        }
        return true;
    }
    default: return QWidget::eventFilter(o, e);
    }
}

void TfrmLancaProdutos::keyPressEvent(QKeyEvent* e) {
    switch (e->key()) {
    case Qt::Key_F8: Adicionar(); return;
    case Qt::Key_Escape: close(); return;
    case Qt::Key_F3:
        // F3 searches only when the product box has focus, and the key is consumed either way.
        if (edtProduto->hasFocus()) protegido([this] { pesquisarProduto(); });
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter in the product box validates and loads the product at once, without waiting for
        // focus to leave the box.
        if (edtProduto->hasFocus()) {
            protegido([this] { saiuProduto(); });
            return;
        }
        break;
    default: break;
    }
    QWidget::keyPressEvent(e);
}

} // namespace kivaro
