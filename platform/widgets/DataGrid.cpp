#include "platform/widgets/DataGrid.h"

#include "platform/widgets/Protegido.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QScrollBar>
#include <QVBoxLayout>

namespace kivaro {

// One row: the footer texts of the grid's model.
class FooterModel : public QAbstractTableModel {
public:
    explicit FooterModel(RecordSetModel* m, QObject* parent) : QAbstractTableModel(parent), m_(m) {
        connect(m, &RecordSetModel::footersChanged, this, [this] {
            if (columnCount() > 0) emit dataChanged(index(0, 0), index(0, columnCount() - 1));
        });
        connect(m, &QAbstractItemModel::modelReset, this, [this] {
            beginResetModel();
            endResetModel();
        });
    }
    int rowCount(const QModelIndex& p = QModelIndex()) const override { return p.isValid() ? 0 : 1; }
    int columnCount(const QModelIndex& p = QModelIndex()) const override { return p.isValid() ? 0 : m_->columnCount(); }
    QVariant data(const QModelIndex& i, int role) const override {
        if (role == Qt::DisplayRole) return m_->footerText(i.column());
        if (role == Qt::TextAlignmentRole) return QVariant(Qt::AlignRight | Qt::AlignVCenter);
        return QVariant();
    }

private:
    RecordSetModel* m_;
};

DataGrid::DataGrid(RecordSet* rs, QWidget* parent)
    : QWidget(parent), rs_(rs), model_(new RecordSetModel(rs, this)), view_(new QTableView(this)),
      footer_(new QTableView(this)), footerModel_(new FooterModel(model_, this)) {
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    l->addWidget(view_);
    // The footer row starts where the columns start: after the row titles.
    auto* linhaRodape = new QHBoxLayout;
    linhaRodape->setContentsMargins(0, 0, 0, 0);
    linhaRodape->setSpacing(0);
    auto* margemRodape = new QWidget(this);
    margemRodape->setFixedWidth(0);
    linhaRodape->addWidget(margemRodape);
    linhaRodape->addWidget(footer_, 1);
    l->addLayout(linhaRodape);
    view_->setModel(model_);
    view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    view_->setSelectionMode(QAbstractItemView::SingleSelection);
    view_->horizontalHeader()->setSectionsClickable(true);
    view_->horizontalHeader()->setSortIndicatorShown(false);
    view_->verticalHeader()->setDefaultSectionSize(view_->fontMetrics().height() + 6);

    footer_->setModel(footerModel_);
    footer_->horizontalHeader()->hide();
    footer_->verticalHeader()->setFixedWidth(view_->verticalHeader()->width());
    footer_->verticalHeader()->hide();
    footer_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    footer_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    footer_->setFocusPolicy(Qt::NoFocus);
    footer_->setSelectionMode(QAbstractItemView::NoSelection);
    footer_->setFixedHeight(footer_->verticalHeader()->defaultSectionSize() + 2);
    footer_->setVisible(false);

    connect(view_->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int col) {
        if (sortOnClick_) widgets::executarAcao([&] { model_->toggleSort(col, extraSort_); });
        emit titleClicked(col);
    });
    connect(model_, &RecordSetModel::sortMarksChanged, this, [this] {
        auto* h = view_->horizontalHeader();
        if (model_->sortColumn() < 0) {
            h->setSortIndicatorShown(false);
            return;
        }
        h->setSortIndicatorShown(true);
        h->setSortIndicator(model_->sortColumn(), *model_->sortMark(model_->sortColumn()));
    });
    connect(view_->horizontalHeader(), &QHeaderView::sectionResized, this, [this](int i, int, int w) {
        footer_->setColumnWidth(i, w);
    });
    connect(view_->horizontalScrollBar(), &QScrollBar::valueChanged, footer_->horizontalScrollBar(), &QScrollBar::setValue);
    QHeaderView* titulosLinhas = view_->verticalHeader();
    connect(titulosLinhas, &QHeaderView::geometriesChanged, margemRodape, [titulosLinhas, margemRodape] {
        margemRodape->setFixedWidth(titulosLinhas->isVisible() ? titulosLinhas->width() : 0);
    });
    connect(model_, &RecordSetModel::footersChanged, this, &DataGrid::syncFooter);
    connect(model_, &QAbstractItemModel::modelReset, this, [this] {
        syncFooter();
        syncCurrent();
    });
    connect(rs, &RecordSet::currentChanged, this, &DataGrid::syncCurrent);
    connect(view_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& atual, const QModelIndex&) {
                if (moving_ || !atual.isValid() || !rs_->active()) return;
                if (rs_->recNo() == atual.row() + 1) return;
                if (!widgets::executarAcao([&] { rs_->setRecNo(atual.row() + 1); })) syncCurrent();
            });
    syncFooter();
    syncCurrent();
}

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
    footer_->setVisible(model_->hasFooters());
    for (int i = 0; i < model_->columnCount(); ++i) footer_->setColumnWidth(i, view_->columnWidth(i));
    footer_->viewport()->update();
}

} // namespace kivaro
