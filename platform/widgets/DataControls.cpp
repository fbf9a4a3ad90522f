/*
 * Binds editing widgets to one field of a RecordSet. Each widget owns a FieldLink, which
 * redisplays the widget through its show callback when the record set signals a change. modified()
 * marks a pending change, putting the record set into edit first when it is not already editing,
 * and commit() writes the widget's text back through the read callback. The link's writing_ flag
 * stops its own edit() and setText() calls from redisplaying the widget mid-write. Each widget's
 * showing_ flag stops the widget's own display updates from counting as user edits.
 */
#include "platform/widgets/DataControls.h"

#include "platform/dataset/TextoExibido.h"

#include "platform/widgets/Protegido.h"

#include <QKeyEvent>
#include <QRegularExpressionValidator>

namespace kivaro {

using widgets::executarAcao;

// ---- FieldLink ----------------------------------------------------------------------

FieldLink::FieldLink(QWidget* owner, RecordSet* rs, const QString& field, std::function<void()> show,
                     std::function<QString()> read)
    : QObject(owner), rs_(rs), show_(std::move(show)), read_(std::move(read)) {
    // The field index is resolved once. An unknown field name throws, so no link is ever built
    // without a valid field.
    field_ = rs->fieldIndex(field);
    if (field_ < 0) throw Erro(QStringLiteral("Campo '%1' não encontrado").arg(field));
    // Refreshes are suppressed while writing_ is set. Without this, the edit() inside commit()
    // could redisplay the stored value before read_ takes what the user typed.
    auto mostrar = [this] {
        if (!writing_) refresh();
    };
    connect(rs, &RecordSet::currentChanged, this, mostrar);
    connect(rs, &RecordSet::dataSetChanged, this, mostrar);
    connect(rs, &RecordSet::stateChanged, this, mostrar);
    // Signals about a single field refresh the widget only when they concern this link's field
    // index.
    connect(rs, &RecordSet::fieldDefsChanged, this, [this](int f) {
        if (f == field_ && !writing_) refresh();
    });
    connect(rs, &RecordSet::fieldChanged, this, [this](int f) {
        if (f == field_ && !writing_) refresh();
    });
    // A post first takes what the widget holds; a refusal abandons the post.
    hook_ = rs->addUpdateRecordHook([this] {
        if (dirty_ && !commit()) Abort();
    });
}

// The hook is removed only when rs_ still refers to the record set.
FieldLink::~FieldLink() {
    if (rs_) rs_->removeUpdateRecordHook(hook_);
}

// When rs_ is null, this returns an empty Field.
Field FieldLink::field() const { return rs_ ? Field(rs_.data(), field_) : Field(); }

bool FieldLink::editable() const {
    if (!rs_ || !rs_->active()) return false;
    return rs_->fieldDef(field_).editableByUser();
}

// Called on each user change, and returns whether the change may stand. When the field is not
// editable, the widget is reset to the stored value and callers drop the change. When edit()
// fails, the pending flag is cleared and the widget is reset the same way.
bool FieldLink::modified() {
    if (!editable()) {
        refresh();
        return false;
    }
    if (!rs_->editing()) {
        writing_ = true;
        const bool ok = executarAcao([&] { rs_->edit(); });
        writing_ = false;
        if (!ok) {
            dirty_ = false;
            refresh();
            return false;
        }
    }
    dirty_ = true;
    return true;
}

bool FieldLink::commit() {
    // With nothing pending, commit succeeds at once. dirty_ is cleared before writing, so a failed
    // write is not retried by a later commit or post.
    if (!dirty_ || !rs_) return true;
    dirty_ = false;
    bool ok = false;
    writing_ = true;
    ok = executarAcao([&] {
        if (!rs_->editing()) rs_->edit();
        const QString novo = read_();
        // Writes only when the text or its null state differs. For example, an empty box over a
        // null field writes nothing, but an empty box over a non-null field is written.
        if (novo != field().editText() || field().isNull() != novo.isEmpty()) field().setText(novo);
    });
    writing_ = false;
    // The widget is redisplayed after every attempt, so it always ends showing what the field
    // holds.
    refresh();
    return ok;
}

void FieldLink::refresh() {
    if (show_) show_();
}

// ---- DBEdit -------------------------------------------------------------------------

DBEdit::DBEdit(RecordSet* rs, const QString& field, QWidget* parent) : QLineEdit(parent) {
    link_ = new FieldLink(this, rs, field, [this] { show(); }, [this] { return read(); });
    mask_ = link_->field().def().editMask;
    const FieldDef& d = link_->field().def();
    // Memo fields are not length-limited here.
    if (d.size > 0 && d.type != FieldType::Memo) setMaxLength(d.size);
    connect(this, &QLineEdit::textEdited, this, [this](const QString& t) {
        // The cursor position is saved and restored because setText moves the cursor to the end.
        if (upper_ && t != t.toUpper()) {
            const int p = cursorPosition();
            setText(t.toUpper());
            setCursorPosition(p);
        }
        link_->modified();
    });
    connect(this, &QLineEdit::returnPressed, this, [this] { link_->commit(); });
    show();
}

void DBEdit::setEditMask(const QString& mask) {
    mask_ = mask;
    show();
}

// A box is masked only when it has a mask and motorMascara().ligado() is true.
bool DBEdit::masked() const { return !mask_.isEmpty() && motorMascara().ligado(); }

void DBEdit::show() {
    const Field f = link_->field();
    const bool ativo = f.isValid() && f.recordSet().active();
    setReadOnly(!link_->editable());
    QString valor = ativo ? f.editText() : QString();
    // A box the user cannot type into shows stored texts as a reader sees them
    // (names received with XML escapes); an editable one keeps the stored text,
    // so that leaving it unchanged writes nothing back.
    if (!link_->editable() && ativo && (f.def().type == FieldType::Text || f.def().type == FieldType::FixedText || f.def().type == FieldType::Memo))
        valor = TextoExibido(valor);
    if (masked()) {
        // The length limit is lifted while masked, since the formatted text can be longer than the
        // field's size.
        setMaxLength(32767);
        setText(motorMascara().formatar(mask_, valor));
    } else {
        setText(valor);
    }
}

// A masked box returns its text passed through motorMascara().remover with the current mask, and
// an unmasked one returns the text as shown.
QString DBEdit::read() const { return masked() ? motorMascara().remover(mask_, text()) : text(); }

void DBEdit::keyPressEvent(QKeyEvent* e) {
    // In a masked, editable box, deletions and printable characters are handled by the mask
    // engine. Every other key goes to QLineEdit.
    if (!masked() || isReadOnly()) {
        QLineEdit::keyPressEvent(e);
        return;
    }
    const MotorMascara& m = motorMascara();
    QString s = text();
    int pos = cursorPosition();
    if (e->key() == Qt::Key_Backspace || e->key() == Qt::Key_Delete) {
        // Backspace targets the character before the cursor and Delete the one at it. For example,
        // Backspace at position 3 edits index 2 and leaves the cursor there, while Delete at the
        // end does nothing. link_->modified() must succeed before the text changes.
        const int alvo = e->key() == Qt::Key_Backspace ? pos - 1 : pos;
        if (alvo < 0 || alvo >= s.size() || !link_->modified()) return;
        m.apagar(mask_, s, alvo);
        setText(s);
        setCursorPosition(e->key() == Qt::Key_Backspace ? alvo : pos);
        return;
    }
    const QString t = e->text();
    // Keys with Ctrl or Alt go to QLineEdit, so shortcuts keep working.
    if (t.size() == 1 && t[0].isPrint() && !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        QChar c = upper_ ? t[0].toUpper() : t[0];
        QString tentativa = s;
        int p = pos;
        // The character is tried on a copy, and the box changes only when the mask accepts it and
        // the record set allows editing.
        if (m.digitar(mask_, tentativa, p, c) && link_->modified()) {
            setText(tentativa);
            setCursorPosition(p);
        }
        return;
    }
    QLineEdit::keyPressEvent(e);
}

void DBEdit::focusOutEvent(QFocusEvent* e) {
    QLineEdit::focusOutEvent(e);
    link_->commit();
}

DBMaskEdit::DBMaskEdit(RecordSet* rs, const QString& field, const QString& mask, QWidget* parent)
    : DBEdit(rs, field, parent) {
    // An empty mask keeps the one from the field definition.
    if (!mask.isEmpty()) setEditMask(mask);
}

// ---- DBNumberEdit ---------------------------------------------------------------------

DBNumberEdit::DBNumberEdit(RecordSet* rs, const QString& field, QWidget* parent) : QLineEdit(parent) {
    link_ = new FieldLink(this, rs, field, [this] { show(); }, [this] { return text(); });
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The pattern allows an optional minus followed by digits, dots and commas in any order. The
    // actual number format is checked when the text is written to the field.
    setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("^-?[0-9.,]*$")), this));
    connect(this, &QLineEdit::textEdited, this, [this] { link_->modified(); });
    connect(this, &QLineEdit::returnPressed, this, [this] { link_->commit(); });
    show();
}

void DBNumberEdit::show() {
    const Field f = link_->field();
    setReadOnly(!link_->editable());
    if (!f.recordSet().active()) {
        setText(QString());
        return;
    }
    // The box shows the edit text while it has focus and the display text otherwise. The focus
    // handlers redisplay it to switch between the two.
    setText(hasFocus() ? f.editText() : f.displayText());
}

void DBNumberEdit::focusInEvent(QFocusEvent* e) {
    QLineEdit::focusInEvent(e);
    show();
}

void DBNumberEdit::focusOutEvent(QFocusEvent* e) {
    QLineEdit::focusOutEvent(e);
    link_->commit();
    show();
}

// ---- DBDateEdit ------------------------------------------------------------------------

DBDateEdit::DBDateEdit(RecordSet* rs, const QString& field, QWidget* parent) : QDateEdit(parent) {
    // Setting the minimum date to the special value text makes the minimum date display as a
    // blank. show() and Delete use that date for "no date".
    setMinimumDate(QDate(1752, 9, 14));
    setSpecialValueText(QStringLiteral(" "));
    setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    setCalendarPopup(true);
    link_ = new FieldLink(this, rs, field, [this] { show(); }, [this] {
        return isNull() ? QString() : date().toString(QStringLiteral("dd/MM/yyyy"));
    });
    connect(this, &QDateEdit::dateChanged, this, [this] {
        // Without showing_, the setDate calls in show() would mark the record as changed.
        if (!showing_) link_->modified();
    });
    connect(this, &QDateEdit::editingFinished, this, [this] { link_->commit(); });
    show();
}

void DBDateEdit::show() {
    showing_ = true;
    const Field f = link_->field();
    setReadOnly(!link_->editable());
    const QDate d = f.recordSet().active() ? f.asDate() : QDate();
    // An inactive set, a null value or an invalid date is shown as the blank minimum date.
    setDate(d.isValid() ? d : minimumDate());
    showing_ = false;
}

void DBDateEdit::keyPressEvent(QKeyEvent* e) {
    // A plain Delete clears the date. Because showing_ is false here, the resulting dateChanged
    // marks the field as modified.
    if (e->key() == Qt::Key_Delete && !isReadOnly() && e->modifiers() == Qt::NoModifier) {
        setDate(minimumDate());
        return;
    }
    QDateEdit::keyPressEvent(e);
}

// ---- DBComboBox ------------------------------------------------------------------------

DBComboBox::DBComboBox(RecordSet* rs, const QString& field, QWidget* parent) : QComboBox(parent) {
    // The field stores the item's data, not its visible text.
    link_ = new FieldLink(this, rs, field, [this] { show(); }, [this] { return currentData().toString(); });
    connect(this, &QComboBox::activated, this, [this] {
        if (showing_) return;
        // A choice is committed at once, without waiting for focus to leave.
        if (link_->modified()) link_->commit();
    });
    show();
}

void DBComboBox::setItems(const QStringList& pares) {
    showing_ = true;
    clear();
    for (const QString& p : pares) {
        // "code=text" shows the text and stores the code, splitting at the first '=', so "A=B=C"
        // shows "B=C" and stores "A". An entry without '=' is used for both.
        const int i = p.indexOf(QLatin1Char('='));
        if (i < 0) addItem(p, p);
        else addItem(p.mid(i + 1), p.left(i));
    }
    showing_ = false;
    show();
}

void DBComboBox::show() {
    showing_ = true;
    const Field f = link_->field();
    setEnabled(link_->editable());
    // No item is selected when the set is inactive, the field is null, or the stored value matches
    // no item's data.
    setCurrentIndex(f.recordSet().active() && !f.isNull() ? findData(f.asString()) : -1);
    showing_ = false;
}

// ---- DBMemo -----------------------------------------------------------------------------

DBMemo::DBMemo(RecordSet* rs, const QString& field, QWidget* parent) : QPlainTextEdit(parent) {
    link_ = new FieldLink(this, rs, field, [this] { show(); }, [this] { return toPlainText(); });
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        if (!showing_) link_->modified();
    });
    show();
}

void DBMemo::show() {
    showing_ = true;
    const Field f = link_->field();
    setReadOnly(!link_->editable());
    const QString t = f.recordSet().active() ? f.asString() : QString();
    // setPlainText runs only when the text differs, since it resets the cursor and the undo
    // history.
    if (t != toPlainText()) setPlainText(t);
    showing_ = false;
}

void DBMemo::focusOutEvent(QFocusEvent* e) {
    QPlainTextEdit::focusOutEvent(e);
    link_->commit();
}

// ---- DBCheckBox --------------------------------------------------------------------------

DBCheckBox::DBCheckBox(RecordSet* rs, const QString& field, const QString& text, QWidget* parent) : QCheckBox(text, parent) {
    // The field receives checked_ or unchecked_, not a boolean.
    link_ = new FieldLink(this, rs, field, [this] { show(); }, [this] { return isChecked() ? checked_ : unchecked_; });
    connect(this, &QCheckBox::clicked, this, [this] {
        if (link_->modified()) link_->commit();
    });
    show();
}

void DBCheckBox::setValues(const QString& checked, const QString& unchecked) {
    checked_ = checked;
    unchecked_ = unchecked;
    show();
}

void DBCheckBox::show() {
    const Field f = link_->field();
    setEnabled(link_->editable());
    // The box is checked only when the stored text equals checked_ exactly. Any other value,
    // including one that is neither checked_ nor unchecked_, shows as unchecked.
    setChecked(f.recordSet().active() && f.asString() == checked_);
}

} // namespace kivaro
