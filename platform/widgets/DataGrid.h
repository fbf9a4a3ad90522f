#pragma once

#include "platform/widgets/RecordSetModel.h"

#include <QTableView>
#include <QWidget>

namespace kivaro {

// A grid over a record set: the table follows the record set's cursor and
// moves it, titles are clickable (sorting by default), and a footer row under
// the columns shows the model's footers.
class DataGrid : public QWidget {
    Q_OBJECT
public:
    explicit DataGrid(RecordSet* rs, QWidget* parent = nullptr);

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

private:
    void syncCurrent();
    void syncFooter();

    RecordSet* rs_;
    RecordSetModel* model_;
    QTableView* view_;
    QTableView* footer_;
    class FooterModel* footerModel_;
    bool sortOnClick_ = true;
    QString extraSort_;
    bool moving_ = false;
};

} // namespace kivaro
