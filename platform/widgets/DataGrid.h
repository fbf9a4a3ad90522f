#pragma once

#include "platform/widgets/RecordSetModel.h"

#include <QHash>
#include <QSet>
#include <QTableView>
#include <QWidget>
#include <functional>

namespace kivaro {

// A grid over a record set: the table follows the record set's cursor and
// moves it, titles are clickable (sorting by default), and a footer row under
// the columns shows the model's footers.
//
// Entry by keys: Enter (in a cell or its editor) writes the cell and moves to
// the next cell the user may change, then to the first one of the next row
// (enterPastEnd is emitted after the last one); Space ticks a tick-box cell;
// a drop-down cell opens a list of names (PickList columns of the model);
// F3 or the cell's button on a search column calls the screen's search:
//   grade->setSearchColumn("PRODUTO");
//   grade->setSearchHandler([this](const QString& campo) {
//       if (campo == "PRODUTO") { cdsTABD1.edit(); ... setValue(PesquisaProduto(...)); }
//   });
// The handler runs behind the grid's guard (a silent abort ends it quietly);
// it is offered where the model lets code set the cell (isCellSettable), so a
// column only read-only for the user (UNIDADE) can still be searched.
class DataGrid : public QWidget {
    Q_OBJECT
public:
    using SearchHandler = std::function<void(const QString& field)>;

    explicit DataGrid(RecordSet* rs, QWidget* parent = nullptr);

    // ---- Search columns -------------------------------------------------------
    void setSearchColumn(const QString& field, bool on = true);
    bool isSearchColumn(int column) const;
    void setSearchHandler(SearchHandler h) { search_ = std::move(h); }
    // Runs the search of the current cell (what F3 and the cell button do);
    // false when the cell offers none.
    bool searchCurrent();
    // The rectangle of the search button of a cell, in viewport coordinates.
    QRect searchButtonRect(const QModelIndex& index) const;

    // ---- Moving by Enter ------------------------------------------------------
    // Moves to the next cell the user may change (visual column order, hidden
    // columns skipped), then to the next row; false when there is none.
    bool moveToNextEditableCell();

    RecordSetModel* model() const { return model_; }
    QTableView* view() const { return view_; }
    QTableView* footerView() const { return footer_; }

    // Clicking a title sorts by its column (OrdenaGrid's rule) unless turned off;
    // titleClicked is emitted either way.
    void setSortOnTitleClick(bool on) { sortOnClick_ = on; }
    void setExtraSortFields(const QString& fields) { extraSort_ = fields; }
    // Footer texts, as shown.
    QString footerText(int column) const { return model_->footerText(column); }

signals:
    void titleClicked(int column);
    // Enter on the last cell the user may change, in the last row.
    void enterPastEnd();

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    friend class GradeDelegate;
    void syncCurrent();
    void syncFooter();
    bool stopsEnter(int row, int column) const;
    // Enter pressed (in the view or an editor already written).
    void enterPressed();

    RecordSet* rs_;
    RecordSetModel* model_;
    QTableView* view_;
    QTableView* footer_;
    class FooterModel* footerModel_;
    class GradeDelegate* delegate_;
    QSet<QString> searchFields_;         // upper-case field names
    SearchHandler search_;
    QHash<QString, int> savedWidths_;    // column widths by field, kept across model resets
    bool sortOnClick_ = true;
    QString extraSort_;
    bool moving_ = false;
};

} // namespace kivaro
