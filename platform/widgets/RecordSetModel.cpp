/*
 * Adapts a record set to a Qt table model for grids. The constructor subscribes to the set's
 * signals, so data changes, field-definition changes and single-record changes become model
 * resets, header or data change notices, and footer refreshes. Columns are field names held in
 * fields_, and fieldOf resolves each one to a field index on every call. Per-field column settings
 * live in specs_, keyed by upper-case name. Reads go through data(), and writes go through
 * setData, which moves the set to the row, opens it for edit and sets the field inside
 * executarAcao. Ticks are kept as bookmarks, and footers are computed by scanning every record of
 * a field.
 */
#include "platform/widgets/RecordSetModel.h"

#include "platform/widgets/Protegido.h"

#include <QBrush>

namespace kivaro {

using widgets::executarAcao;

// rs_ is a QPointer, so the later null checks on rs_ cover the set being destroyed while the model
// still lives.
RecordSetModel::RecordSetModel(RecordSet* rs, QObject* parent) : QAbstractTableModel(parent), rs_(rs) {
    connect(rs, &RecordSet::dataSetChanged, this, &RecordSetModel::reset);
    connect(rs, &RecordSet::fieldDefsChanged, this, &RecordSetModel::fieldDefsChanged);
    // A one-record change repaints every column of that row and refreshes the footers, since a
    // footer total may include the row. A row outside the model's range, such as -1, is ignored.
    connect(rs, &RecordSet::recordChanged, this, [this](int row) {
        if (row >= 0 && row < rowCount() && columnCount() > 0) {
            emit dataChanged(index(row, 0), index(row, columnCount() - 1));
            emit footersChanged();
        }
    });
    // Builds the column list and prunes ticks at once, so the model is consistent before any view
    // asks for data.
    reset();
}

// Full reset, run when the set's data changes or columns are set. Inside begin/endResetModel the
// column list is rebuilt, but only when setColumns has not fixed it, and ticks of vanished rows
// are dropped.
void RecordSetModel::reset() {
    beginResetModel();
    if (!explicitColumns_ && rs_) {
        fields_.clear();
        // The default columns are the visible, non-aggregate fields in definition order. For
        // example, A (visible), B (hidden), C (aggregate) and D (visible) give the columns A and
        // D.
        for (int i = 0; i < rs_->fieldCount(); ++i)
            if (rs_->fieldDef(i).visible && rs_->fieldDef(i).kind != FieldKind::Aggregate) fields_ << rs_->fieldDef(i).name;
    }
    // Ticks of rows that are gone are forgotten; rows only hidden keep theirs.
    if (rs_ && !ticked_.isEmpty()) {
        QSet<Bookmark> vivas;
        for (Bookmark b : rs_->allBookmarks())
            if (ticked_.contains(b)) vivas.insert(b);
        ticked_ = std::move(vivas);
    }
    endResetModel();
    // Footers depend on every row, so they are refreshed after each reset.
    emit footersChanged();
}

// Reacts to one field's definition changing. If the field enters or leaves the default columns,
// the model needs a full reset; any other change only repaints that column's header, cells and
// footer.
void RecordSetModel::fieldDefsChanged(int field) {
    if (!rs_ || field < 0 || field >= rs_->fieldCount()) return;
    const QString nome = rs_->fieldDef(field).name;
    // A field shown or hidden changes the columns; other properties only the texts.
    const bool entraOuSai = !explicitColumns_ && rs_->fieldDef(field).kind != FieldKind::Aggregate &&
                            (columnOf(nome) >= 0) != rs_->fieldDef(field).visible;
    // Visibility is compared with the field's current presence among the columns, so a shown field
    // that stays visible does not reset. With explicit columns, or for aggregate fields, this
    // branch is never taken.
    if (entraOuSai) {
        reset();
        return;
    }
    const int col = columnOf(nome);
    // A field with no column, because it is hidden or not in the explicit list, has nothing to
    // repaint.
    if (col < 0) return;
    emit headerDataChanged(Qt::Horizontal, col, col);
    if (rowCount() > 0) emit dataChanged(index(0, col), index(rowCount() - 1, col));
    emit footersChanged();
}

// Returns nullptr for an out-of-range column and for a field that was never configured. Callers
// treat nullptr as a plain, editable text column.
const RecordSetModel::ColumnSpec* RecordSetModel::spec(int column) const {
    if (column < 0 || column >= fields_.size()) return nullptr;
    const auto it = specs_.constFind(fields_[column].toUpper());
    return it == specs_.constEnd() ? nullptr : &it.value();
}

// operator[] creates a default spec (Text, editable) when the field has none, so switching editing
// off leaves the column's kind as it was. No change signal is emitted here.
void RecordSetModel::setColumnEditable(const QString& field, bool on) {
    specs_[field.toUpper()].editable = on;
}

// The spec is keyed by field name, not by column position. It therefore applies before the field
// becomes a column and survives column rebuilds. Cells already shown for that field are repainted.
void RecordSetModel::setCheckBoxColumn(const QString& field, const QString& checked, const QString& unchecked) {
    ColumnSpec& c = specs_[field.toUpper()];
    c.kind = ColumnKind::CheckBox;
    c.checked = checked;
    c.unchecked = unchecked;
    if (const int col = columnOf(field); col >= 0 && rowCount() > 0) emit dataChanged(index(0, col), index(rowCount() - 1, col));
}

// Each entry is split at its first '='. For example, "T=Telefone" gives ("T","Telefone"), and "X"
// with no '=' gives ("X","X"). A second call replaces the earlier pairs.
void RecordSetModel::setPickListColumn(const QString& field, const QStringList& codeEqualsName) {
    ColumnSpec& c = specs_[field.toUpper()];
    c.kind = ColumnKind::PickList;
    c.picks.clear();
    for (const QString& par : codeEqualsName) {
        const qsizetype i = par.indexOf(QLatin1Char('='));
        c.picks.append(i < 0 ? std::pair{par, par} : std::pair{par.left(i), par.mid(i + 1)});
    }
    if (const int col = columnOf(field); col >= 0 && rowCount() > 0) emit dataChanged(index(0, col), index(rowCount() - 1, col));
}

ColumnKind RecordSetModel::columnKind(int column) const {
    const ColumnSpec* c = spec(column);
    return c ? c->kind : ColumnKind::Text;
}

QList<std::pair<QString, QString>> RecordSetModel::pickList(int column) const {
    const ColumnSpec* c = spec(column);
    return c ? c->picks : QList<std::pair<QString, QString>>();
}

// Searches the pairs in their given order, so with duplicate codes the first name wins. An unknown
// or empty code is returned unchanged.
QString RecordSetModel::pickName(int column, const QString& code) const {
    if (const ColumnSpec* c = spec(column))
        for (const auto& [codigo, nome] : c->picks)
            if (codigo == code) return nome;
    return code;
}

// Shared check behind isCellEditable and isCellSettable. The checks run from the whole model down
// to the single cell, and the screen's cell rule is consulted only after all the others pass.
// forUser adds the userReadOnly test, so code filling a cell for the user can write where typing
// is refused.
bool RecordSetModel::fieldAndRuleAllow(int row, int column, bool forUser) const {
    if (readOnly_ || !rs_ || !rs_->active()) return false;
    const int f = fieldOf(column);
    if (f < 0 || row < 0 || row >= rowCount()) return false;
    const FieldDef& d = rs_->fieldDef(f);
    // Only stored and joined fields are writable; any other kind is refused whatever its flags
    // say.
    if (d.readOnly || (d.kind != FieldKind::Stored && d.kind != FieldKind::Joined)) return false;
    if (forUser && d.userReadOnly) return false;
    if (const ColumnSpec* c = spec(column); c && !c->editable) return false;
    // With no cell rule set, every cell that passed the checks above is allowed.
    return !cellEditable_ || cellEditable_(row, column);
}

bool RecordSetModel::isCellEditable(int row, int column) const { return fieldAndRuleAllow(row, column, true); }

bool RecordSetModel::isCellSettable(int row, int column) const { return fieldAndRuleAllow(row, column, false); }

// An empty list returns to the default columns. A non-empty list is used exactly as given,
// including names the set does not know; such columns then show no value.
void RecordSetModel::setColumns(const QStringList& fields) {
    explicitColumns_ = !fields.isEmpty();
    fields_ = fields;
    reset();
}

// Resolves the name on each call, so a column keeps pointing at the right field if the set's field
// order changes. Returns -1 for an out-of-range column or an unknown name.
int RecordSetModel::fieldOf(int column) const {
    if (!rs_ || column < 0 || column >= fields_.size()) return -1;
    return rs_->fieldIndex(fields_[column]);
}

// Case-insensitive, in line with the upper-cased keys of specs_.
int RecordSetModel::columnOf(const QString& field) const {
    for (int i = 0; i < fields_.size(); ++i)
        if (fields_[i].compare(field, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

// A closed set shows as empty instead of showing stale rows.
int RecordSetModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid() || !rs_ || !rs_->active()) return 0;
    return rs_->recordCount();
}

int RecordSetModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : fields_.size(); }

// For a closed set, or a column whose name is unknown to the set, every role returns no value.
QVariant RecordSetModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || !rs_ || !rs_->active()) return QVariant();
    const int f = fieldOf(index.column());
    if (f < 0) return QVariant();
    const FieldDef& d = rs_->fieldDef(f);
    const ColumnKind tipo = columnKind(index.column());
    switch (role) {
    case Qt::DisplayRole: {
        // A check-box column shows only its check state, with no text.
        if (tipo == ColumnKind::CheckBox) return QVariant();
        if (tipo == ColumnKind::PickList) return pickName(index.column(), rs_->valueAt(index.row(), f).toString());
        QString t;
        // The text is read through executarAcao, the same wrapper setData uses for writes. If the
        // call does not assign t, the cell shows an empty string.
        executarAcao([&] { t = rs_->displayTextAt(index.row(), f); });
        return t;
    }
    case Qt::EditRole:
        // A pick-list editor gets the raw code, not the name. Other editors get the field value as
        // text through valores::paraTexto, and setData later feeds that text back to setText.
        if (tipo == ColumnKind::PickList) return rs_->valueAt(index.row(), f).toString();
        return valores::paraTexto(d, rs_->valueAt(index.row(), f));
    case Qt::TextAlignmentRole:
        // Integer and decimal fields align right; everything else aligns left.
        if (d.type == FieldType::Integer || d.type == FieldType::Decimal)
            return QVariant(Qt::AlignRight | Qt::AlignVCenter);
        return QVariant(Qt::AlignLeft | Qt::AlignVCenter);
    // The first callback that returns a colour wins: cell, then row, then alternate. For example,
    // a row colour and an alternate colour both set for row 2 give the row colour.
    case Qt::BackgroundRole:
        if (cellBackground_)
            if (auto c = cellBackground_(index.row(), index.column())) return QBrush(*c);
        if (rowBackground_)
            if (auto c = rowBackground_(index.row())) return QBrush(*c);
        if (alternateBackground_)
            if (auto c = alternateBackground_(index.row())) return QBrush(*c);
        return QVariant();
    case Qt::ForegroundRole:
        if (cellForeground_)
            if (auto c = cellForeground_(index.row(), index.column())) return QBrush(*c);
        return QVariant();
    case Qt::CheckStateRole:
        // The tick column's state takes precedence over a check-box field shown in the same
        // column.
        if (tickBoxes_ && index.column() == tickColumn_) return ticked(index.row()) ? Qt::Checked : Qt::Unchecked;
        if (tipo == ColumnKind::CheckBox)
            return rs_->valueAt(index.row(), f).toString() == spec(index.column())->checked ? Qt::Checked : Qt::Unchecked;
        return QVariant();
    default:
        return QVariant();
    }
}

// Tick toggles are handled before any editability check, because they change only the model's own
// tick set, never the record.
bool RecordSetModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || !rs_ || !rs_->active()) return false;
    if (role == Qt::CheckStateRole && tickBoxes_ && index.column() == tickColumn_) {
        setTicked(index.row(), value.toInt() == Qt::Checked);
        return true;
    }
    const ColumnKind tipo = columnKind(index.column());
    const bool marca = role == Qt::CheckStateRole && tipo == ColumnKind::CheckBox;
    // Apart from EditRole, the only write accepted is CheckStateRole on a check-box column; every
    // other role returns false.
    if (role != Qt::EditRole && !marca) return false;
    const int f = fieldOf(index.column());
    if (f < 0 || !isCellEditable(index.row(), index.column())) return false;
    const int row = index.row();
    const bool ok = executarAcao([&] {
        // recNo is 1-based while model rows are 0-based, so row 4 is record 5. The set is moved
        // only when it is elsewhere.
        if (rs_->recNo() != row + 1) rs_->setRecNo(row + 1);
        rs_->edit();
        if (marca) {
            const ColumnSpec* c = spec(index.column());
            // Ticking stores the spec's checked text and unticking its unchecked text, which are
            // "S" and "N" with the defaults.
            rs_->field(f).setValue(value.toInt() == Qt::Checked ? c->checked : c->unchecked);
        } else if (tipo == ColumnKind::PickList) {
            // The code chosen; an empty choice empties the field.
            const QString codigo = value.toString();
            rs_->field(f).setValue(codigo.isEmpty() ? QVariant() : QVariant(codigo));
        } else {
            // The text goes through setText, so the field's set-text handler and validation apply.
            rs_->field(f).setText(value.toString());
        }
    });
    // Refused or not, the view shows what the record now holds.
    const int r = rs_->recNo() - 1;
    // The row repainted is the one the set now stands on, which can differ from the edited row if
    // the edit moved the set.
    if (r >= 0 && r < rowCount()) emit dataChanged(this->index(r, 0), this->index(r, columnCount() - 1));
    return ok;
}

QVariant RecordSetModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Row headers and non-display roles fall back to the base class.
    if (orientation == Qt::Vertical || role != Qt::DisplayRole) return QAbstractTableModel::headerData(section, orientation, role);
    const int f = fieldOf(section);
    return f < 0 ? QVariant() : QVariant(rs_->fieldDef(f).displayLabel());
}

// The tick column is checkable whatever the cell's editability, so ticking works even on a
// read-only model. All other flags depend on isCellEditable.
Qt::ItemFlags RecordSetModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags fl = QAbstractTableModel::flags(index);
    if (!index.isValid()) return fl;
    if (tickBoxes_ && index.column() == tickColumn_) fl |= Qt::ItemIsUserCheckable;
    if (!isCellEditable(index.row(), index.column())) return fl;
    // A tick-box column is ticked, not typed.
    if (columnKind(index.column()) == ColumnKind::CheckBox) fl |= Qt::ItemIsUserCheckable;
    else fl |= Qt::ItemIsEditable;
    return fl;
}

// ---- Sort marks --------------------------------------------------------------------

std::optional<Qt::SortOrder> RecordSetModel::sortMark(int column) const {
    // At most one column carries the mark. A negative column never does, so clearSortMarks, which
    // sets -1, unmarks every column.
    if (column != sortColumn_ || column < 0) return std::nullopt;
    return sortOrder_;
}

void RecordSetModel::setSortMark(int column, Qt::SortOrder order) {
    sortColumn_ = column;
    sortOrder_ = order;
    emit sortMarksChanged();
}

void RecordSetModel::clearSortMarks() {
    sortColumn_ = -1;
    emit sortMarksChanged();
}

// A click on a column that is not marked ascending sorts ascending; a click on the column already
// marked ascending sorts descending. For example, three clicks on column 2 give ascending, then
// descending, then ascending.
void RecordSetModel::toggleSort(int column, const QString& extra) {
    const int f = fieldOf(column);
    if (f < 0 || !rs_) return;
    const bool descendente = sortColumn_ == column && sortOrder_ == Qt::AscendingOrder;
    QString campos = rs_->fieldDef(f).name;
    // Extra fields follow the column's field after a ';'. For example, field NOME with extra "
    // CODIGO " gives "NOME;CODIGO".
    if (!extra.trimmed().isEmpty()) campos += QLatin1Char(';') + extra.trimmed();
    rs_->setOrder(campos, descendente);
    setSortMark(column, descendente ? Qt::DescendingOrder : Qt::AscendingOrder);
}

// ---- Ticks -------------------------------------------------------------------------

void RecordSetModel::setTickBoxes(bool on) {
    // Reset, because the flags and check states of the tick column change all at once. Turning
    // tick boxes off also forgets every tick.
    beginResetModel();
    tickBoxes_ = on;
    if (!on) ticked_.clear();
    endResetModel();
}

// Ticked rows come in the order allBookmarks returns them, not in the order they were ticked.
// Ticked bookmarks the set no longer reports are left out.
QList<Bookmark> RecordSetModel::tickedBookmarks() const {
    QList<Bookmark> out;
    if (!rs_ || ticked_.isEmpty()) return out;
    for (Bookmark b : rs_->allBookmarks())
        if (ticked_.contains(b)) out << b;
    return out;
}

// The row's bookmark is looked up on each call, so a tick follows its record through re-sorting.
bool RecordSetModel::ticked(int row) const { return rs_ && ticked_.contains(rs_->bookmarkAt(row)); }

void RecordSetModel::setTicked(int row, bool on) {
    if (!rs_) return;
    const Bookmark b = rs_->bookmarkAt(row);
    // A falsy bookmark is never recorded.
    if (!b) return;
    if (on) ticked_.insert(b);
    else ticked_.remove(b);
    // Only the check state of that single cell is repainted.
    emit dataChanged(index(row, tickColumn_), index(row, tickColumn_), {Qt::CheckStateRole});
}

void RecordSetModel::setTickColumn(int column) {
    // Negative columns and the current column are ignored. Both the old and the new tick columns
    // are repainted, so the box moves.
    if (column == tickColumn_ || column < 0) return;
    const int antes = tickColumn_;
    tickColumn_ = column;
    if (tickBoxes_ && rowCount() > 0) {
        emit dataChanged(index(0, antes), index(rowCount() - 1, antes));
        emit dataChanged(index(0, column), index(rowCount() - 1, column));
    }
}

// Emits nothing when no row was ticked.
void RecordSetModel::clearTicks() {
    if (ticked_.isEmpty()) return;
    ticked_.clear();
    if (rowCount() > 0) emit dataChanged(index(0, tickColumn_), index(rowCount() - 1, tickColumn_), {Qt::CheckStateRole});
}

// ---- Footers -----------------------------------------------------------------------

void RecordSetModel::setFooter(int column, FooterKind kind) {
    // Setting a computed kind drops any fixed text for the column, because footerText prefers the
    // fixed text.
    footers_[column] = kind;
    footerTexts_.remove(column);
    emit footersChanged();
}

FooterKind RecordSetModel::footer(int column) const { return footers_.value(column, FooterKind::None); }

// True when any column has a computed kind or any column has a fixed text.
bool RecordSetModel::hasFooters() const {
    for (auto it = footers_.begin(); it != footers_.end(); ++it)
        if (it.value() != FooterKind::None) return true;
    return !footerTexts_.isEmpty();
}

// Scans every record of the set for the column's field and skips nulls. One pass serves all kinds:
// it builds a count, a sum and the best value so far.
QVariant RecordSetModel::footerValue(int column) const {
    const FooterKind k = footer(column);
    const int f = fieldOf(column);
    if (k == FooterKind::None || f < 0 || !rs_ || !rs_->active()) return QVariant();
    const FieldDef& d = rs_->fieldDef(f);
    double soma = 0;
    int n = 0;
    QVariant melhor;
    for (int r = 0; r < rs_->recordCount(); ++r) {
        const QVariant v = rs_->valueAt(r, f);
        if (!v.isValid() || v.isNull()) continue;
        ++n;
        soma += v.toDouble();
        // The first non-null value seeds melhor; for Sum and Count it is never read. Values are
        // compared as doubles. For example, 5, null, 2 and 9 give Sum 16, Count 3, Min 2 and Max
        // 9.
        if (!melhor.isValid() || (k == FooterKind::Min && v.toDouble() < melhor.toDouble()) ||
            (k == FooterKind::Max && v.toDouble() > melhor.toDouble()))
            melhor = v;
    }
    switch (k) {
    // The sum is accumulated as a double, so decimals keep their fractions. Integer fields get it
    // back as a whole number.
    case FooterKind::Sum: return d.type == FieldType::Integer ? QVariant(static_cast<qlonglong>(soma)) : QVariant(soma);
    // Counts non-null values, not rows.
    case FooterKind::Count: return static_cast<qlonglong>(n);
    case FooterKind::Min:
    case FooterKind::Max: return melhor;
    case FooterKind::None: break;
    }
    return QVariant();
}

QString RecordSetModel::footerText(int column) const {
    // A fixed text wins over any computed value.
    if (footerTexts_.contains(column)) return footerTexts_.value(column);
    const QVariant v = footerValue(column);
    const int f = fieldOf(column);
    if (f < 0 || footer(column) == FooterKind::None) return QString();
    // A count is shown as a plain number, without the field's format.
    if (footer(column) == FooterKind::Count) return v.toString();
    // Sum, Min and Max are formatted through valores::exibir with the field's definition.
    return valores::exibir(rs_->fieldDef(f), v);
}

void RecordSetModel::setFooterText(int column, const QString& text) {
    // The fixed text stays until setFooter is called for the same column.
    footerTexts_[column] = text;
    emit footersChanged();
}

} // namespace kivaro
