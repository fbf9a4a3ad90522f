/*
 * Builds a grid widget that keeps a table view, a one-row footer view and a record set's cursor in
 * step, with a delegate that handles the cell editors. The view's current row and the record set's
 * recNo follow each other through currentRowChanged and the record set's currentChanged, with
 * moving_ stopping the echo. Enter, whether pressed in the view or in an open editor, first writes
 * the cell through the delegate and then walks to the next editable cell. F3 or the painted button
 * on a search column calls the search handler behind executarAcao. Column widths are saved by
 * upper-case field name across model resets, and the footer copies the view's widths and
 * horizontal scroll.
 */
#include "platform/widgets/DataGrid.h"

#include "platform/widgets/Protegido.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace kivaro {

// Editors of the grid's cells: drop-down lists for PickList columns, a search
// button in search cells, and Enter/F3 taken in the editor itself so that the
// cell is written before the grid moves on.
class GradeDelegate : public QStyledItemDelegate {
public:
    // The grid is kept to ask it for its model, its search columns and its button rectangles. It
    // is also the delegate's QObject parent.
    explicit GradeDelegate(DataGrid* grade) : QStyledItemDelegate(grade), grade_(grade) {}

    // True when the last setModelData wrote its value. eventFilter sets it before emitting
    // commitData and reads it afterwards to decide whether to move on.
    bool lastWriteOk() const { return ok_; }

    // PickList columns get a combo whose items show the name and carry the code as item data, so
    // setEditorData and setModelData deal only in codes. Other columns get the default editor;
    // when that is a line edit on a search column, it gains a trailing action that runs pesquisar.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        RecordSetModel* m = grade_->model();
        if (m->columnKind(index.column()) == ColumnKind::PickList) {
            auto* combo = new QComboBox(parent);
            for (const auto& [codigo, nome] : m->pickList(index.column())) combo->addItem(nome, codigo);
            return combo;
        }
        QWidget* w = QStyledItemDelegate::createEditor(parent, option, index);
        if (auto* e = qobject_cast<QLineEdit*>(w); e && grade_->isSearchColumn(index.column())) {
            QAction* a = e->addAction(QApplication::style()->standardIcon(QStyle::SP_FileDialogContentsView),
                                      QLineEdit::TrailingPosition);
            a->setToolTip(QStringLiteral("Pesquisar (F3)"));
            // createEditor is const while pesquisar emits signals, hence the const_cast. The
            // connection's context is the editor, so it goes away with the editor.
            auto* self = const_cast<GradeDelegate*>(this);
            connect(a, &QAction::triggered, e, [self, e] { self->pesquisar(e); });
        }
        return w;
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        if (auto* combo = qobject_cast<QComboBox*>(editor)) {
            // findData gives -1 when the stored code is not among the items, which leaves the
            // combo with no selection.
            combo->setCurrentIndex(combo->findData(index.data(Qt::EditRole).toString()));
            return;
        }
        QStyledItemDelegate::setEditorData(editor, index);
    }

    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
        if (auto* combo = qobject_cast<QComboBox*>(editor)) {
            // A combo with no selection writes an empty string. The result of setData is kept so
            // that Enter can tell whether the write was refused.
            ok_ = model->setData(index, combo->currentIndex() < 0 ? QString() : combo->currentData().toString());
        } else if (auto* e = qobject_cast<QLineEdit*>(editor)) {
            // Written only when changed: Enter on an untouched cell moves on without editing the record.
            ok_ = e->text() == index.data(Qt::EditRole).toString() || model->setData(index, e->text());
        } else {
            // The default write reports no result, so these editors count as written.
            QStyledItemDelegate::setModelData(editor, model, index);
            ok_ = true;
        }
    }

    // The normal cell is drawn first, then a raised "…" push button over searchButtonRect. That
    // rectangle is null except on the current row of a settable search column.
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QStyledItemDelegate::paint(p, option, index);
        const QRect r = grade_->searchButtonRect(index);
        if (r.isNull()) return;
        QStyleOptionButton b;
        b.rect = r;
        b.text = QStringLiteral("…");
        b.state = QStyle::State_Enabled | QStyle::State_Raised;
        QApplication::style()->drawControl(QStyle::CE_PushButton, &b, p);
    }

    bool editorEvent(QEvent* e, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override {
        if (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonRelease ||
            e->type() == QEvent::MouseButtonDblClick) {
            const QRect r = grade_->searchButtonRect(index);
            // Every press, release or double click inside the button is swallowed so the view
            // neither selects nor starts editing under it.
            if (!r.isNull() && r.contains(static_cast<QMouseEvent*>(e)->position().toPoint())) {
                // On the press: the release may be taken by the view for an editor it just closed.
                if (e->type() == QEvent::MouseButtonPress) grade_->searchCurrent();
                return true;
            }
        }
        return QStyledItemDelegate::editorEvent(e, model, option, index);
    }

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        auto* editor = qobject_cast<QWidget*>(o);
        // Keys typed in an open editor arrive here before the editor sees them.
        if (editor && e->type() == QEvent::KeyPress) {
            auto* k = static_cast<QKeyEvent*>(e);
            if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
                auto* combo = qobject_cast<QComboBox*>(editor);
                // While the combo's popup is open, Enter goes on to the default handling so that
                // it picks the highlighted item.
                if (combo && combo->view()->isVisible()) return QStyledItemDelegate::eventFilter(o, e);
                ok_ = true;
                // commitData makes the view call setModelData, which may set ok_ to false. Only a
                // successful write moves on to the next cell.
                emit commitData(editor);
                emit closeEditor(editor, QAbstractItemDelegate::NoHint);
                if (ok_) grade_->enterPressed();
                return true;
            }
            // F3 is taken only when the view's current column is a search column; otherwise it
            // reaches the editor as usual.
            if (k->key() == Qt::Key_F3 && grade_->isSearchColumn(grade_->view()->currentIndex().column())) {
                pesquisar(editor);
                return true;
            }
        }
        return QStyledItemDelegate::eventFilter(o, e);
    }

private:
    // What was typed gives way to the search's choice.
    void pesquisar(QWidget* editor) {
        // The editor closes without commitData, so the typed text is never written.
        emit closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
        grade_->searchCurrent();
    }

    DataGrid* grade_;
    // mutable because setModelData is const but must report its result.
    mutable bool ok_ = true;
};

// One row: the footer texts of the grid's model.
class FooterModel : public QAbstractTableModel {
public:
    // Mirrors the grid model's columns. footersChanged repaints the single row, and a reset of the
    // source resets this model so that its column count follows.
    explicit FooterModel(RecordSetModel* m, QObject* parent) : QAbstractTableModel(parent), m_(m) {
        connect(m, &RecordSetModel::footersChanged, this, [this] {
            if (columnCount() > 0) emit dataChanged(index(0, 0), index(0, columnCount() - 1));
        });
        connect(m, &QAbstractItemModel::modelReset, this, [this] {
            beginResetModel();
            endResetModel();
        });
    }
    // A flat table: one top-level row and no children.
    int rowCount(const QModelIndex& p = QModelIndex()) const override { return p.isValid() ? 0 : 1; }
    int columnCount(const QModelIndex& p = QModelIndex()) const override { return p.isValid() ? 0 : m_->columnCount(); }
    QVariant data(const QModelIndex& i, int role) const override {
        // Footer texts are right-aligned; every other role gives an empty QVariant.
        if (role == Qt::DisplayRole) return m_->footerText(i.column());
        if (role == Qt::TextAlignmentRole) return QVariant(Qt::AlignRight | Qt::AlignVCenter);
        return QVariant();
    }

private:
    RecordSetModel* m_;
};

// The members are built in declaration order, so model_ exists before footerModel_ uses it. Each
// one has the grid as its parent.
DataGrid::DataGrid(RecordSet* rs, QWidget* parent)
    : QWidget(parent), rs_(rs), model_(new RecordSetModel(rs, this)), view_(new QTableView(this)),
      footer_(new QTableView(this)), footerModel_(new FooterModel(model_, this)), delegate_(new GradeDelegate(this)) {
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    l->addWidget(view_);
    l->addWidget(footer_);
    view_->setModel(model_);
    view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    view_->setSelectionMode(QAbstractItemView::SingleSelection);
    // Titles are clickable, but the indicator stays hidden until sortMarksChanged reports a sort
    // column.
    view_->horizontalHeader()->setSectionsClickable(true);
    view_->horizontalHeader()->setSortIndicatorShown(false);
    // Rows are the font height plus 6 pixels: a 14-pixel font gives 20-pixel rows.
    view_->verticalHeader()->setDefaultSectionSize(view_->fontMetrics().height() + 6);
    view_->setItemDelegate(delegate_);
    // AnyKeyPressed lets typing in a cell start editing it without a double click.
    view_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                           QAbstractItemView::AnyKeyPressed);
    // The grid watches the view's own key presses for Enter and F3 when no editor is open.
    view_->installEventFilter(this);

    footer_->setModel(footerModel_);
    footer_->horizontalHeader()->hide();
    footer_->verticalHeader()->setFixedWidth(view_->verticalHeader()->width());
    footer_->verticalHeader()->hide();
    // The footer has no scroll bars, focus or selection. It moves only by following the view's
    // horizontal scroll bar.
    footer_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    footer_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    footer_->setFocusPolicy(Qt::NoFocus);
    footer_->setSelectionMode(QAbstractItemView::NoSelection);
    // The footer is one row plus 2 pixels high and stays hidden until syncFooter finds footers.
    footer_->setFixedHeight(footer_->verticalHeader()->defaultSectionSize() + 2);
    footer_->setVisible(false);

    connect(view_->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int col) {
        // The sort runs behind executarAcao, so a refused sort shows its message. titleClicked is
        // emitted whether sorting is off, succeeded or failed.
        if (sortOnClick_) widgets::executarAcao([&] { model_->toggleSort(col, extraSort_); });
        emit titleClicked(col);
    });
    connect(model_, &RecordSetModel::sortMarksChanged, this, [this] {
        auto* h = view_->horizontalHeader();
        // A negative sortColumn means no sort, and the indicator is hidden.
        if (model_->sortColumn() < 0) {
            h->setSortIndicatorShown(false);
            return;
        }
        h->setSortIndicatorShown(true);
        h->setSortIndicator(model_->sortColumn(), *model_->sortMark(model_->sortColumn()));
    });
    connect(view_->horizontalHeader(), &QHeaderView::sectionResized, this, [this](int i, int, int w) {
        // The footer's columns take each width the view's columns are given.
        footer_->setColumnWidth(i, w);
    });
    connect(view_->horizontalScrollBar(), &QScrollBar::valueChanged, footer_->horizontalScrollBar(), &QScrollBar::setValue);
    connect(model_, &RecordSetModel::footersChanged, this, &DataGrid::syncFooter);
    // Widths follow the fields when columns come and go.
    connect(model_, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
        // Widths are keyed by upper-case field name, so a field keeps its width wherever it lands.
        // PRODUTO at column 2 with width 120 is stored, and after a reset that puts it at column
        // 0, column 0 gets 120.
        for (int c = 0; c < model_->columnCount(); ++c) savedWidths_[model_->columns().value(c).toUpper()] = view_->columnWidth(c);
    });
    connect(model_, &QAbstractItemModel::modelReset, this, [this] {
        for (int c = 0; c < model_->columnCount(); ++c) {
            const auto it = savedWidths_.constFind(model_->columns().value(c).toUpper());
            // Only differing widths are set. Each one fires sectionResized, which copies it to the
            // footer.
            if (it != savedWidths_.constEnd() && view_->columnWidth(c) != it.value()) view_->setColumnWidth(c, it.value());
        }
        // The new rows may no longer match the footer or the record set's position, so both are
        // synced again.
        syncFooter();
        syncCurrent();
    });
    // The search button follows the current row.
    connect(view_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this] { view_->viewport()->update(); });
    // When the record set moves, the view follows.
    connect(rs, &RecordSet::currentChanged, this, &DataGrid::syncCurrent);
    connect(view_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& atual, const QModelIndex&) {
                // moving_ marks moves made by syncCurrent, which must not be sent back to the
                // record set. Rows are zero-based and recNo is one-based, so row 4 is recNo 5.
                if (moving_ || !atual.isValid() || !rs_->active()) return;
                if (rs_->recNo() == atual.row() + 1) return;
                // When the record set does not move, the view is put back on the record set's row.
                if (!widgets::executarAcao([&] { rs_->setRecNo(atual.row() + 1); })) syncCurrent();
            });
    syncFooter();
    syncCurrent();
}

// The view is put on the record set's row, keeping its column (column 0 when there is none).
// Nothing happens for an inactive or empty record set, or when the row already matches. moving_
// keeps the currentRowChanged handler from moving the record set in reply.
void DataGrid::syncCurrent() {
    if (!rs_->active() || rs_->isEmpty()) return;
    const int row = rs_->recNo() - 1;
    const QModelIndex atual = view_->currentIndex();
    if (atual.isValid() && atual.row() == row) return;
    moving_ = true;
    const int col = atual.isValid() ? atual.column() : 0;
    view_->setCurrentIndex(model_->index(row, col));
    moving_ = false;
}

void DataGrid::syncFooter() {
    // Widths are copied from the view on every call, because sectionResized only carries later
    // changes.
    footer_->setVisible(model_->hasFooters());
    for (int i = 0; i < model_->columnCount(); ++i) footer_->setColumnWidth(i, view_->columnWidth(i));
    footer_->viewport()->update();
}

// ---- Search columns and Enter -----------------------------------------------

void DataGrid::setSearchColumn(const QString& field, bool on) {
    // Names are stored in upper case, so "produto" and "PRODUTO" name the same column;
    // isSearchColumn compares the same way.
    if (on) searchFields_.insert(field.toUpper());
    else searchFields_.remove(field.toUpper());
    // The repaint shows or removes the button on the current row.
    view_->viewport()->update();
}

bool DataGrid::isSearchColumn(int column) const {
    // Out-of-range columns, including -1 from an invalid index, are never search columns.
    return column >= 0 && column < model_->columnCount() && searchFields_.contains(model_->columns().value(column).toUpper());
}

QRect DataGrid::searchButtonRect(const QModelIndex& index) const {
    if (!index.isValid() || !isSearchColumn(index.column())) return QRect();
    // The button shows only on the current row, and only where the model lets code set the cell.
    if (index.row() != view_->currentIndex().row() || !model_->isCellSettable(index.row(), index.column())) return QRect();
    const QRect celula = view_->visualRect(index);
    const int largura = std::min(celula.height(), 20);
    // The button is square up to 20 pixels at the cell's right edge. A 24-pixel-high cell spanning
    // x 100–199 gets a button 20 wide at x 180–199.
    return QRect(celula.right() - largura + 1, celula.top(), largura, celula.height());
}

bool DataGrid::searchCurrent() {
    const QModelIndex atual = view_->currentIndex();
    // The search runs only with a handler set, on a search column whose cell is settable.
    if (!atual.isValid() || !isSearchColumn(atual.column()) || !search_) return false;
    if (!model_->isCellSettable(atual.row(), atual.column())) return false;
    const QString campo = model_->columns().value(atual.column());
    widgets::executarAcao([&] {
        // The record set is moved to the view's row first, so the handler works on the record
        // shown. A refused move or a handler error ends inside executarAcao, and true is still
        // returned.
        if (rs_->recNo() != atual.row() + 1) rs_->setRecNo(atual.row() + 1);
        search_(campo);
    });
    view_->viewport()->update();
    return true;
}

bool DataGrid::stopsEnter(int row, int column) const {
    // Enter stops only on visible cells the user may edit (isCellEditable), which is stricter than
    // the search's isCellSettable.
    return !view_->isColumnHidden(column) && model_->isCellEditable(row, column);
}

// The scan starts at the cell after the current one in visual column order, then goes to column 0
// of each following row. Without a current cell it starts at the record set's row (row 0 when
// recNo is 0). On row 2 at visual column 3 of 5, it tries visual 4 of row 2, then 0–4 of row 3.
bool DataGrid::moveToNextEditableCell() {
    QHeaderView* h = view_->horizontalHeader();
    const QModelIndex atual = view_->currentIndex();
    int linha = atual.isValid() ? atual.row() : std::max(rs_->recNo() - 1, 0);
    int visual = atual.isValid() ? h->visualIndex(atual.column()) + 1 : 0;
    for (; linha < model_->rowCount(); ++linha, visual = 0)
        for (; visual < h->count(); ++visual) {
            const int coluna = h->logicalIndex(visual);
            if (!stopsEnter(linha, coluna)) continue;
            // Only the first stop found is tried. Changing rows here moves the record set through
            // currentRowChanged, and that move may be refused.
            view_->setCurrentIndex(model_->index(linha, coluna));
            // A row that could not be left (its post refused) keeps the cursor.
            return view_->currentIndex().row() == linha && rs_->recNo() == linha + 1;
        }
    // No editable cell remains after the current one.
    return false;
}

void DataGrid::enterPressed() {
    if (!moveToNextEditableCell()) {
        // recNo must equal the row count, so enterPastEnd is emitted only on the last row. A move
        // refused in an earlier row emits nothing.
        if (rs_->active() && rs_->recNo() == model_->rowCount()) emit enterPastEnd();
    }
}

bool DataGrid::eventFilter(QObject* o, QEvent* e) {
    // Keys of an open editor are taken by the delegate; these reach the view itself.
    if (o == view_ && e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        // Modifiers other than the keypad flag, such as Shift+Enter, also leave Enter to the
        // window.
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            // A grid nobody types into leaves Enter to its window (a dialog's default button).
            if ((k->modifiers() & ~Qt::KeypadModifier) || model_->readOnly() ||
                view_->editTriggers() == QAbstractItemView::NoEditTriggers)
                return QWidget::eventFilter(o, e);
            enterPressed();
            return true;
        }
        // F3 is taken only without modifiers and on a search column; otherwise it reaches the
        // view.
        if (k->key() == Qt::Key_F3 && k->modifiers() == Qt::NoModifier && isSearchColumn(view_->currentIndex().column())) {
            searchCurrent();
            return true;
        }
    }
    return QWidget::eventFilter(o, e);
}

} // namespace kivaro
