#pragma once

#include "platform/dataset/Field.h"
#include "platform/dataset/Provider.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace kivaro {

namespace ds {
struct Row;
struct Store;
struct Schema;
} // namespace ds

enum class RecordState { Inactive, Browse, Edit, Insert };
enum class RowStatus { Unmodified, Modified, Inserted, Deleted };

// What the reconcile handler decides for a row the database refused.
//  Skip: the row keeps its change in the log.   Abort: the same, and the
//  remaining refused rows are not reported.    Cancel/Refresh: the row returns
//  to its values as read.   Merge: the row counts as written (only when the
//  rest of the apply was committed).   Correct: as Skip.
enum class ReconcileAction { Skip, Abort, Merge, Correct, Cancel, Refresh };

using Bookmark = quint64;

enum LocateOption : unsigned { LocateCaseInsensitive = 1u << 0, LocatePartialKey = 1u << 1 };
using LocateOptions = unsigned;

struct SortKey {
    QString field;
    bool descending = false;
    bool caseInsensitive = false;
};

// An in-memory table of typed rows with a cursor, edit states, events, a change
// log written back through a provider, nested detail sets, filters, ordering,
// locate, clone cursors and aggregates.
//
// A data module defines the fields and events, sets the statement and its
// parameters, and opens:
//   cdsTABM1.setProvider(provedor);
//   cdsTABM1.setCommandText("SELECT ... FROM FAT0001 A ... WHERE A.CODIGO = :PARCODIGO");
//   cdsTABM1.addField(FieldDef::integer("CODIGO").asKey());
//   cdsTABM1.addDetail(cdsTABD1, {{"CODPEDIDO", "CODIGO"}});  // detail statement uses :CODIGO
//   cdsTABM1.beforePost = [this](RecordSet& rs) { ... };
//   cdsTABM1.setParam("PARCODIGO", 12); cdsTABM1.open();
//   ... edit/post ... cdsTABM1.applyUpdates(0);
//
// Events follow the order of the platform's record sets. A handler refuses an
// operation by throwing (the silent abort after its own message); the record
// stays as it was before the operation (a refused field keeps its old value).
// Not thread-safe: a record set belongs to one thread.
class RecordSet : public QObject {
    Q_OBJECT
public:
    using Event = std::function<void(RecordSet&)>;
    using FieldEvent = std::function<void(Field)>;
    using GetTextEvent = std::function<QString(Field, bool forDisplay)>;
    using SetTextEvent = std::function<void(Field, const QString&)>;
    using ReconcileHandler = std::function<ReconcileAction(RecordSet&, const QString& error, UpdateKind)>;
    // Filter predicate: reads the tested row through the record set's fields.
    using Predicate = std::function<bool(RecordSet&)>;

    explicit RecordSet(const QString& name = QString(), QObject* parent = nullptr);
    ~RecordSet() override;
    RecordSet(const RecordSet&) = delete;
    RecordSet& operator=(const RecordSet&) = delete;

    QString name() const { return name_; }

    // ---- Fields -------------------------------------------------------------
    // Defined before opening. A set opened with no defined fields takes every
    // column of the statement; otherwise the defined stored and joined fields
    // are read from the columns of the same name and other columns are ignored.
    // The reference returned stays valid while the fields are kept (further
    // fields do not move it). Display properties (label, display format,
    // visible, read-only) may also be changed later, while open, with Field's
    // setters or changeFieldDef, which tell grids and controls.
    FieldDef& addField(const FieldDef& def);
    // Changes a field's definition and emits fieldDefsChanged on every cursor
    // sharing these fields. For display properties; name, type and kind stay.
    void changeFieldDef(int field, const std::function<void(FieldDef&)>& change);
    void clearFields();
    int fieldCount() const;
    const FieldDef& fieldDef(int index) const;
    // -1 when there is no such field (names ignore case).
    int fieldIndex(const QString& name) const;
    // Throws Erro when there is no such field.
    Field field(const QString& name);
    Field field(int index) { return Field(this, index); }
    // An invalid Field when there is no such field.
    Field findField(const QString& name);
    QStringList fieldNames() const;

    void onValidate(const QString& field, FieldEvent handler);
    void onChange(const QString& field, FieldEvent handler);
    void onGetText(const QString& field, GetTextEvent handler);
    void onSetText(const QString& field, SetTextEvent handler);

    // ---- Statement and provider --------------------------------------------
    void setProvider(std::shared_ptr<Provider> provider) { provider_ = std::move(provider); }
    std::shared_ptr<Provider> provider() const { return provider_; }
    void setCommandText(const QString& sql) { commandText_ = sql; }
    QString commandText() const { return commandText_; }
    void setParam(const QString& name, const QVariant& value);
    QVariant param(const QString& name) const;
    void clearParams() { params_.clear(); }
    // Values for the statement's "?" marks, in order (replacing earlier ones).
    void setPositionalParams(const QVariantList& values);
    // Table written by apply; taken from the statement's first FROM when empty.
    void setUpdateTable(const QString& table) { updateTable_ = table; }
    QString updateTable() const;

    // ---- Life ---------------------------------------------------------------
    void open();
    void close();
    bool active() const { return state_ != RecordState::Inactive; }
    // An empty in-memory set with the defined fields (no provider needed).
    void createDataSet();
    // Reads the statement again; the cursor stays on the same key when it is
    // still there. Refused while changes are waiting to be applied.
    void refresh();
    // Removes every row and forgets the change log.
    void emptyDataSet();

    // ---- Cursor -------------------------------------------------------------
    void first();
    void last();
    void next();
    void prior();
    int moveBy(int distance);
    bool bof() const { return bof_; }
    bool eof() const { return eof_; }
    bool isEmpty() const;
    int recordCount() const;
    int recNo() const;                   // 1-based; 0 when empty
    void setRecNo(int recNo);
    Bookmark bookmark() const;           // 0 when there is no current record
    bool bookmarkValid(Bookmark b) const;
    bool gotoBookmark(Bookmark b);

    // ---- Editing ------------------------------------------------------------
    RecordState state() const { return state_; }
    bool editing() const { return state_ == RecordState::Edit || state_ == RecordState::Insert; }
    void insert();
    void append();
    void edit();
    void post();
    void cancel();
    void deleteRecord();
    // Posts a modified record, cancels an untouched one.
    void checkBrowseMode();
    bool modified() const { return modified_; }
    // Called before every post: data-aware controls write what they hold.
    int addUpdateRecordHook(std::function<void()> hook);
    void removeUpdateRecordHook(int id);

    // ---- Values of the current record --------------------------------------
    QVariant value(const QString& field) const;
    void setValue(const QString& field, const QVariant& v);
    QVariant valueOf(int field) const;
    void setValueOf(int field, const QVariant& v);
    QVariant oldValueOf(int field) const;

    // ---- Rows by position in the current order (grids, reports) ------------
    QVariant valueAt(int row, int field) const;
    QString displayTextAt(int row, int field);
    RowStatus statusAt(int row) const;
    Bookmark bookmarkAt(int row) const;
    int rowOf(Bookmark b) const;         // -1 when not visible
    // Every row of the set in the current order, rows hidden by the filter
    // included (not the deleted ones nor one being inserted).
    std::vector<Bookmark> allBookmarks() const;
    // A field of any row by its bookmark, hidden by the filter or not (null
    // when the row is gone).
    QVariant valueAtBookmark(Bookmark b, int field) const;

    // ---- Change log ---------------------------------------------------------
    int changeCount() const;             // changed rows, nested details included
    RowStatus rowStatus() const;         // of the current record
    void cancelUpdates();                // back to the values as read
    void revertRecord();                 // the current record back to its values as read
    void mergeChangeLog();               // accepts every change as written
    // Writes the change log through the provider (nested details with their
    // master). Returns the number of refused rows; each is reported to the
    // reconcile handler. Rows written are taken out of the log.
    int applyUpdates(int maxErrors = 0);
    ReconcileHandler onReconcileError;

    // ---- Nested details -----------------------------------------------------
    // Nests `detail` in this set: each master row holds its own detail rows,
    // read with the detail's statement whose parameters named after master
    // fields take the master row's values. Links are (detail field, master
    // field) pairs: new detail rows take the master's values, and a master
    // deleted in the database takes its remaining detail rows with it.
    void addDetail(RecordSet& detail, const std::vector<std::pair<QString, QString>>& links);
    RecordSet* master() const { return master_; }

    // A read-only set refuses insert, edit and delete (after its before-events,
    // so a data module's own refusal speaks first) and is never applied. Nested
    // in a master, its rows go with a deleted master through the link (the
    // provider's delete rule) without statements of their own, so a detail
    // without a key, such as a history read with its master, never stops the
    // master's deletion.
    void setReadOnly(bool on) { readOnly_ = on; }
    bool readOnly() const { return readOnly_; }

    // ---- Filter, order, locate ---------------------------------------------
    void setFilter(Predicate p);
    void clearFilter();
    bool filtered() const { return static_cast<bool>(filter_); }
    void setOrder(const std::vector<SortKey>& keys);
    // "A;B" ascending, or every field descending.
    void setOrder(const QString& fields, bool descending = false);
    const std::vector<SortKey>& order() const { return order_; }
    QString orderFieldNames() const;
    // Moves to the first row (in the current order) whose fields ("A;B") match.
    bool locate(const QString& fields, const QVariantList& values, LocateOptions options = 0);
    // The result field of the first matching row, without moving (null when none).
    QVariant lookup(const QString& fields, const QVariantList& values, const QString& resultField);
    // The field typed into by a search box: a partial-key locate on it alone
    // looks the text up in an index of the rows sorted by the field's values
    // (case folded when the locate ignores case) instead of reading every
    // row, with the same result. The index is made at the first such locate
    // after the rows, their values, order or filter changed, or at once by
    // prepareLocateIndex(). An empty name drops it.
    void setLocateIndex(const QString& field);
    void prepareLocateIndex(bool caseInsensitive = true);

    // ---- Clone cursors ------------------------------------------------------
    // Makes this set a second cursor over `source`'s rows: changes through
    // either are seen by both. `reset`: without the source's filter and order.
    void cloneCursor(RecordSet& source, bool reset = true);

    // ---- Aggregates ---------------------------------------------------------
    QVariant aggregateValue(const QString& field) const;

    // ---- Observers ----------------------------------------------------------
    void disableControls();
    void enableControls();
    bool controlsDisabled() const { return disableCount_ > 0; }

    // Recomputes the calculated fields of every row.
    void recalculate();

    // ---- Events -------------------------------------------------------------
    Event beforeOpen, afterOpen, beforeClose, afterClose;
    Event beforeInsert, afterInsert, onNewRecord;
    Event beforeEdit, afterEdit;
    Event beforePost, afterPost;
    Event beforeCancel, afterCancel;
    Event beforeDelete, afterDelete;
    Event beforeScroll, afterScroll;
    Event beforeRefresh, afterRefresh;
    Event onCalcFields;

signals:
    void dataSetChanged();               // rows, order or whole contents changed
    void recordChanged(int row);         // the values of one row changed
    void currentChanged();               // the cursor moved
    void stateChanged();
    void fieldChanged(int field);        // a field of the record being edited changed
    void fieldDefsChanged(int field);    // a field's display properties changed

private:
    friend class Field;

    struct FieldHandlers {
        FieldEvent validate, change;
        GetTextEvent getText;
        SetTextEvent setText;
    };

    struct DetailDef {
        RecordSet* cursor = nullptr;
        std::vector<std::pair<int, int>> links;        // (detail field, master field)
        std::shared_ptr<ds::Store> empty;              // bound while the master has no row
    };

    const FieldHandlers* fieldHandlers(int field) const;
    void checkActive() const;
    void checkCanModify() const;
    void checkDefined() const;
    const QVariantList* currentValues() const;
    ds::Row* currentRow() const;
    QVariant readField(int field) const;
    void writeField(int field, const QVariant& v);
    void calculate(QVariantList& values);
    void fire(const Event& e) { if (e) e(*this); }
    void beginInsert(bool append);
    void attach(std::shared_ptr<ds::Store> store);
    void detach();
    void rebuildView(Bookmark keep, int fallbackPos);
    void sortRows(std::vector<ds::Row*>& rows) const;
    void resync(Bookmark keep);
    void notifyStore(Bookmark keepForThis);
    // Rebuilds every cursor of a store first, then notifies them, so that no
    // cursor is read with a view of removed rows.
    static void refreshCursors(ds::Store& store, RecordSet* self, Bookmark keepForSelf);
    void dropEdit(RecordState next);
    void restoreDetailSnapshot(ds::Row* r);
    void syncDetails();
    void ensureDetailsLoaded(ds::Row& row);
    void loadInto(ds::Store& store, ProviderRows& rows);
    void bindFields(const ProviderRows& rows, std::vector<int>& columnOfField);
    void prepareDetailsOf(ds::Row& row);
    void propagateLinks(int masterField);
    void checkParentState();
    void moveTo(int pos);
    void emitDataSetChanged();
    void emitCurrentChanged();
    void emitStateChanged();
    void emitRecordChanged(int row);
    void emitFieldChanged(int field);
    void setState(RecordState s);
    void invalidateAggregates() { aggregates_.clear(); }
    bool rowMatches(const ds::Row& row, const std::vector<int>& fields, const QVariantList& values,
                    LocateOptions options) const;
    int findRow(const QString& fields, const QVariantList& values, LocateOptions options) const;
    // The first row (in the view) matching through the locate index; -2 when
    // the index cannot answer (the caller reads the rows instead).
    int findIndexed(int field, const QVariant& value, LocateOptions options) const;
    void buildLocateIndex(int field, bool caseInsensitive) const;
    void buildChanges(ds::Store& store, std::vector<RowChange>& out, const RecordSet& cursorOfStore);
    RowChange deleteChange(ds::Row& row, const RecordSet& cursorOfStore);
    void collectTags(ds::Store& store, std::vector<std::pair<quint64, ds::Row*>>& tags);
    static int countChanges(const ds::Store& store);
    bool revertRow(quint64 tag);
    Parametros parametersFor(const RecordSet& detail, const ds::Row& masterRow) const;

    QString name_;
    std::vector<FieldHandlers> handlers_;
    std::vector<DetailDef> details_;
    int pendingPos_ = 0;
    Bookmark beforeInsert_ = 0;
    std::shared_ptr<ds::Schema> schema_;
    std::shared_ptr<ds::Store> store_;
    std::vector<ds::Row*> view_;
    std::vector<quint64> viewIds_;       // ids of view_, readable even when rows were just removed
    int pos_ = -1;
    bool bof_ = true;
    bool eof_ = true;
    RecordState state_ = RecordState::Inactive;
    QVariantList buffer_;                // the record being edited or inserted
    ds::Row* editRow_ = nullptr;
    std::vector<std::shared_ptr<ds::Store>> detailSnapshot_;  // details as they were when edit began
    bool modified_ = false;
    quint64 editSerial_ = 0;
    std::vector<quint64> writeSerial_;
    const QVariantList* context_ = nullptr;       // row being calculated, filtered or drawn
    QVariantList* calcTarget_ = nullptr;

    std::shared_ptr<Provider> provider_;
    QString commandText_;
    Parametros params_;
    QString updateTable_;

    RecordSet* master_ = nullptr;
    bool readOnly_ = false;
    Predicate filter_;
    std::vector<SortKey> order_;
    quint64 viewGeneration_ = 0;         // changes whenever the view or a row's values may have changed
    struct LocateIndex {
        QString field;                   // as declared by setLocateIndex
        int built = -1;                  // field the entries are for; -1 when none
        bool caseInsensitive = true;
        quint64 generation = 0;
        std::vector<std::pair<QString, int>> texts;   // (key, view position), sorted
        std::vector<int> positions;      // other types: view positions sorted by value
    };
    mutable LocateIndex locateIndex_;
    mutable std::vector<std::optional<QVariant>> aggregates_;

    int disableCount_ = 0;
    bool pendingNotify_ = false;
    std::vector<std::pair<int, std::function<void()>>> updateHooks_;
    int nextHookId_ = 1;
    bool autoFields_ = false;            // fields taken from the statement: made again at each open
};

} // namespace kivaro
