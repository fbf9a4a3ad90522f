#pragma once

#include "platform/dataset/RecordSet.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <functional>

namespace kivaro {

// Ties one widget to one field of a record set's current record: the widget
// shows the field whenever the record, the state or the field changes; typing
// puts the record set into edit state; what the widget holds is written through
// the field's validation when the widget is done (or before the record is
// posted). A refused value shows its message and the widget shows the field's
// value again.
class FieldLink : public QObject {
    Q_OBJECT
public:
    FieldLink(QWidget* owner, RecordSet* rs, const QString& field, std::function<void()> show,
              std::function<QString()> read);
    ~FieldLink() override;

    RecordSet* recordSet() const { return rs_; }
    Field field() const;
    bool editable() const;
    // The user changed the widget: edit state (false when the record set refused it).
    bool modified();
    bool dirty() const { return dirty_; }
    // Writes the widget's text into the field; false when refused.
    bool commit();
    void refresh();

private:
    QPointer<RecordSet> rs_;
    int field_ = -1;
    std::function<void()> show_;
    std::function<QString()> read_;
    bool dirty_ = false;
    bool writing_ = false;
    int hook_ = 0;
};

// Text edit bound to a field, with the field's edit mask (or one set here)
// when the mask engine is bound.
class DBEdit : public QLineEdit {
    Q_OBJECT
public:
    DBEdit(RecordSet* rs, const QString& field, QWidget* parent = nullptr);
    FieldLink* link() const { return link_; }
    void setEditMask(const QString& mask);
    QString editMask() const { return mask_; }
    // Letters typed become upper case.
    void setUpperCase(bool on) { upper_ = on; }

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    bool masked() const;
    void show();
    QString read() const;

    FieldLink* link_;
    QString mask_;
    bool upper_ = false;
};

// A masked edit: an edit whose mask is given (the field's own when empty).
class DBMaskEdit : public DBEdit {
    Q_OBJECT
public:
    DBMaskEdit(RecordSet* rs, const QString& field, const QString& mask = QString(), QWidget* parent = nullptr);
};

// Number edit: the display format while not focused, the plain number
// (decimal comma) while typing.
class DBNumberEdit : public QLineEdit {
    Q_OBJECT
public:
    DBNumberEdit(RecordSet* rs, const QString& field, QWidget* parent = nullptr);
    FieldLink* link() const { return link_; }

protected:
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    void show();
    FieldLink* link_;
};

// Date edit with an empty state for a null date (Delete clears it).
class DBDateEdit : public QDateEdit {
    Q_OBJECT
public:
    DBDateEdit(RecordSet* rs, const QString& field, QWidget* parent = nullptr);
    FieldLink* link() const { return link_; }
    bool isNull() const { return date() == minimumDate(); }

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    void show();
    FieldLink* link_;
    bool showing_ = false;
};

// Combo box of "code=label" pairs: shows the label, stores the code.
class DBComboBox : public QComboBox {
    Q_OBJECT
public:
    DBComboBox(RecordSet* rs, const QString& field, QWidget* parent = nullptr);
    FieldLink* link() const { return link_; }
    void setItems(const QStringList& codeEqualsLabel);

private:
    void show();
    FieldLink* link_;
    bool showing_ = false;
};

// Multi-line text bound to a field, written when the focus leaves.
class DBMemo : public QPlainTextEdit {
    Q_OBJECT
public:
    DBMemo(RecordSet* rs, const QString& field, QWidget* parent = nullptr);
    FieldLink* link() const { return link_; }

protected:
    void focusOutEvent(QFocusEvent* e) override;

private:
    void show();
    FieldLink* link_;
    bool showing_ = false;
};

// Check box storing one value when ticked and another when not ("S"/"N").
class DBCheckBox : public QCheckBox {
    Q_OBJECT
public:
    DBCheckBox(RecordSet* rs, const QString& field, const QString& text = QString(), QWidget* parent = nullptr);
    FieldLink* link() const { return link_; }
    void setValues(const QString& checked, const QString& unchecked);

private:
    void show();
    FieldLink* link_;
    QString checked_ = QStringLiteral("S");
    QString unchecked_ = QStringLiteral("N");
};

} // namespace kivaro
