#pragma once

#include "platform/dataset/RecordSet.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QPointer>
#include <QSet>
#include <functional>
#include <optional>

namespace kivaro {

enum class FooterKind { None, Sum, Min, Max, Count };

// A table model over a record set for grids: one column per field (the visible
// fields unless set), values through the fields' display texts, edits through
// the record set's validation, colours per row and per cell, sort marks,
// tick-box selection of rows and footers.
class RecordSetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // Colour of a cell (row, column) or of a whole row; no value: the default.
    using CellColor = std::function<std::optional<QColor>(int row, int column)>;
    using RowColor = std::function<std::optional<QColor>(int row)>;

    explicit RecordSetModel(RecordSet* rs, QObject* parent = nullptr);

    RecordSet* recordSet() const { return rs_; }
    void setColumns(const QStringList& fields);
    QStringList columns() const { return fields_; }
    int fieldOf(int column) const;
    int columnOf(const QString& field) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // Colours.
    void setRowBackground(RowColor f) { rowBackground_ = std::move(f); }
    void setCellBackground(CellColor f) { cellBackground_ = std::move(f); }
    void setCellForeground(CellColor f) { cellForeground_ = std::move(f); }
    void setReadOnly(bool r) { readOnly_ = r; }

    // Sort marks: at most one column is marked. toggleSort orders the record
    // set by the column's field (then `extra`, "A;B"): ascending first, then
    // flipping on each further click of the same column.
    std::optional<Qt::SortOrder> sortMark(int column) const;
    int sortColumn() const { return sortColumn_; }
    void setSortMark(int column, Qt::SortOrder order);
    void clearSortMarks();
    void toggleSort(int column, const QString& extra = QString());

    // Tick-box selection (a check box in the first column).
    void setTickBoxes(bool on);
    bool tickBoxes() const { return tickBoxes_; }
    QList<Bookmark> tickedBookmarks() const;
    bool ticked(int row) const;
    void setTicked(int row, bool on);
    void clearTicks();

    // Footers: computed over the visible rows, or a text set by the screen.
    void setFooter(int column, FooterKind kind);
    FooterKind footer(int column) const;
    QVariant footerValue(int column) const;
    QString footerText(int column) const;
    void setFooterText(int column, const QString& text);
    bool hasFooters() const;

signals:
    void footersChanged();
    void sortMarksChanged();

private:
    void reset();

    QPointer<RecordSet> rs_;
    QStringList fields_;
    bool explicitColumns_ = false;
    RowColor rowBackground_;
    CellColor cellBackground_, cellForeground_;
    bool readOnly_ = false;
    int sortColumn_ = -1;
    Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
    bool tickBoxes_ = false;
    QSet<Bookmark> ticked_;
    QHash<int, FooterKind> footers_;
    QHash<int, QString> footerTexts_;
};

} // namespace kivaro
