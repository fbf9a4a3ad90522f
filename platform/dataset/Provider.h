#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <utility>
#include <vector>

namespace kivaro {

// Kind of change written for one row (told to the reconcile handler).
enum class UpdateKind { Modify, Insert, Delete };

// Statement parameters by name (":PARCODIGO" in the text is "PARCODIGO" here).
// Parameters with an empty name are positional: they bind the "?" marks in order.
using Parametros = std::vector<std::pair<QString, QVariant>>;

// Rows read by a provider: column names and, per row, one value per column.
struct ProviderRows {
    QStringList columns;
    std::vector<int> metaTypes;          // QMetaType id of each column as declared
    std::vector<QVariantList> rows;
};

struct ColumnValue {
    QString column;
    QVariant value;                      // database form
};

// One row to write, with the rows of its nested detail sets. A master row that
// did not change itself but whose details did has `changed` false.
struct RowChange {
    bool changed = true;
    UpdateKind kind = UpdateKind::Modify;
    QString table;
    std::vector<ColumnValue> values;     // insert: written columns; modify: changed written columns
    std::vector<ColumnValue> keys;       // modify/delete: key columns with their values as read
    // Delete: detail rows left in the database are removed by their link to this row.
    struct Cascade {
        QString table;
        std::vector<ColumnValue> where;
    };
    std::vector<Cascade> cascades;
    std::vector<RowChange> details;
    quint64 tag = 0;                     // identifies the row in the result
};

struct ApplyError {
    quint64 tag = 0;
    UpdateKind kind = UpdateKind::Modify;
    QString message;
};

struct ApplyResult {
    bool committed = false;              // false: everything was rolled back
    std::vector<ApplyError> errors;
};

// Reads and writes a record set's rows. Each top-level change is written with
// its nested details as one unit; the whole apply is one transaction.
class Provider {
public:
    virtual ~Provider() = default;
    // Runs the statement with the named parameters; throws Erro on failure.
    virtual ProviderRows open(const QString& sql, const Parametros& params) = 0;
    // As open, for a reader that keeps `fields` values per row: a provider
    // may give each row room for them at once, so rows need not grow later.
    virtual ProviderRows openFor(const QString& sql, const Parametros& params, int fields) {
        (void)fields;
        return open(sql, params);
    }
    // Writes the changes. A refused row (with its details) is reported in the
    // result; when more rows are refused than `maxErrors` (negative: no limit)
    // everything is rolled back. Throws Erro when the database itself fails.
    virtual ApplyResult apply(const std::vector<RowChange>& changes, int maxErrors) = 0;
};

} // namespace kivaro
