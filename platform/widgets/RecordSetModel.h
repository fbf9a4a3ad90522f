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

// How a column shows and takes its field's values.
//  Text: display text, typed through the field's set-text rules.
//  CheckBox: a tick box for a flag field ("S" ticked, "N" not, by default).
//  PickList: shows names and stores codes (a drop-down list in DataGrid).
enum class ColumnKind { Text, CheckBox, PickList };

// A table model over a record set for grids: one column per field (the visible
// fields unless set), values through the fields' display texts, edits through
// the record set's validation, colours per row and per cell, sort marks,
// tick-box selection of rows and footers.
//
// What the user may type is decided per cell: the model is not read-only, the
// field is editable by the user (FieldDef::editableByUser: not readOnly nor
// userReadOnly, stored or joined), the column is not switched off, and the
// screen's cell rule, when set, allows that cell. A screen declares:
//   m->setColumnEditable("NOMEPRODUTO", false);
//   m->setCheckBoxColumn("DEVOLVEU");                         // "S"/"N"
//   m->setPickListColumn("TIPO", {"T=Telefone", "C=Celular", "F=Fax"});
//   m->setCellEditable([&](int row, int col) { return !suspenso(row, col); });
// (search columns are declared on DataGrid, which owns the keys and buttons).
class RecordSetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // Colour of a cell (row, column) or of a whole row; no value: the default.
    using CellColor = std::function<std::optional<QColor>(int row, int column)>;
    using RowColor = std::function<std::optional<QColor>(int row)>;
    // Whether the user may change one cell (row, column of this model).
    using CellRule = std::function<bool(int row, int column)>;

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

    // Colours: a cell's own colour first, then its row's, then the alternate
    // colour of even rows (so a screen's row colour and the even-row colour
    // work together).
    void setRowBackground(RowColor f) { rowBackground_ = std::move(f); }
    void setAlternateRowBackground(RowColor f) { alternateBackground_ = std::move(f); }
    void setCellBackground(CellColor f) { cellBackground_ = std::move(f); }
    void setCellForeground(CellColor f) { cellForeground_ = std::move(f); }
    void setReadOnly(bool r) { readOnly_ = r; }
    bool readOnly() const { return readOnly_; }

    // ---- What the user may change ---------------------------------------------
    // A column the user may not change although its field could be.
    void setColumnEditable(const QString& field, bool on);
    void setCellEditable(CellRule f) { cellEditable_ = std::move(f); }
    // Whether the user may type into (or tick) the cell.
    bool isCellEditable(int row, int column) const;
    // Whether code acting for the user (a search) may set the cell: as above,
    // but a field only read-only for the user does not stop it.
    bool isCellSettable(int row, int column) const;

    // ---- Column kinds ---------------------------------------------------------
    void setCheckBoxColumn(const QString& field, const QString& checked = QStringLiteral("S"),
                           const QString& unchecked = QStringLiteral("N"));
    // `codeEqualsName`: "code=name" pairs in the order offered.
    void setPickListColumn(const QString& field, const QStringList& codeEqualsName);
    ColumnKind columnKind(int column) const;
    // PickList: the (code, name) pairs; the name of a code (the code itself when unknown).
    QList<std::pair<QString, QString>> pickList(int column) const;
    QString pickName(int column, const QString& code) const;

    // Sort marks: at most one column is marked. toggleSort orders the record
    // set by the column's field (then `extra`, "A;B"): ascending first, then
    // flipping on each further click of the same column.
    std::optional<Qt::SortOrder> sortMark(int column) const;
    int sortColumn() const { return sortColumn_; }
    void setSortMark(int column, Qt::SortOrder order);
    void clearSortMarks();
    void toggleSort(int column, const QString& extra = QString());

    // Tick-box selection (a check box in the tick column, the first unless
    // set: a window whose first column is hidden shows it in another). Ticks belong to the
    // rows: they stay across sorting and filtering and are forgotten only when
    // their row is gone.
    void setTickBoxes(bool on);
    bool tickBoxes() const { return tickBoxes_; }
    void setTickColumn(int column);
    int tickColumn() const { return tickColumn_; }
    // Every ticked row, hidden ones included, in the current order.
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
    struct ColumnSpec {
        ColumnKind kind = ColumnKind::Text;
        bool editable = true;
        QString checked, unchecked;
        QList<std::pair<QString, QString>> picks;
    };
    const ColumnSpec* spec(int column) const;
    bool fieldAndRuleAllow(int row, int column, bool forUser) const;
    void reset();
    void fieldDefsChanged(int field);

    QPointer<RecordSet> rs_;
    QStringList fields_;
    bool explicitColumns_ = false;
    RowColor rowBackground_, alternateBackground_;
    CellRule cellEditable_;
    QHash<QString, ColumnSpec> specs_;   // by upper-case field name
    CellColor cellBackground_, cellForeground_;
    bool readOnly_ = false;
    int sortColumn_ = -1;
    Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
    bool tickBoxes_ = false;
    int tickColumn_ = 0;
    QSet<Bookmark> ticked_;
    QHash<int, FooterKind> footers_;
    QHash<int, QString> footerTexts_;
};

} // namespace kivaro
