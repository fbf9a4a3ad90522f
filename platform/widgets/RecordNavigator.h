#pragma once

#include "platform/dataset/RecordSet.h"

#include <QPointer>
#include <QToolButton>
#include <QWidget>
#include <functional>
#include <map>

namespace kivaro {

enum class NavButton { First, Prior, Next, Last, Insert, Delete, Edit, Post, Cancel, Refresh };

// The record navigator: buttons over a record set with the program's
// Portuguese hints, enabled by the record set's state. A delete asks the
// standard confirmation. `beforeAction` may refuse a button (silent abort).
class RecordNavigator : public QWidget {
    Q_OBJECT
public:
    explicit RecordNavigator(RecordSet* rs, QWidget* parent = nullptr);

    RecordSet* recordSet() const { return rs_; }
    void setRecordSet(RecordSet* rs);
    void setVisibleButtons(const std::vector<NavButton>& buttons);
    QToolButton* button(NavButton b) const;
    bool isEnabled(NavButton b) const;
    void setConfirmDelete(bool on) { confirmDelete_ = on; }

    // Presses a button as the user would (keys F5–F10, Esc); nothing when the
    // button is disabled. False when the action did not complete.
    bool click(NavButton b);

    std::function<void(NavButton)> beforeAction;

signals:
    void clicked(kivaro::NavButton button);

private:
    void updateButtons();

    QPointer<RecordSet> rs_;
    std::map<NavButton, QToolButton*> buttons_;
    bool confirmDelete_ = true;
    QMetaObject::Connection c1_, c2_, c3_;
};

} // namespace kivaro
