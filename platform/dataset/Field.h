#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariant>
#include <functional>

namespace kivaro {

class RecordSet;

// Type of a field's values. In memory: Integer → qlonglong, Decimal → double,
// the text types → QString, Date → QDate, DateTime → QDateTime, Bytes →
// QByteArray; a null value is an invalid QVariant.
enum class FieldType { Integer, Decimal, Text, FixedText, Memo, Date, DateTime, Bytes };

// Where a field's values come from.
//  Stored: a column of the table the record set writes to.
//  Calculated: filled by the calculated-fields event, never written.
//  Joined: read with the statement (from a joined table), never written.
//  Aggregate: one value over the visible rows (sum, minimum, …) of another field.
enum class FieldKind { Stored, Calculated, Joined, Aggregate };

enum class AggregateFunction { Sum, Min, Max, Count, Avg };

// Definition of one field. Built with the fluent helpers:
//   FieldDef::integer("CODIGO").withLabel("Código").withFormat("000000000").asKey()
struct FieldDef {
    QString name;
    FieldType type = FieldType::Text;
    int size = 0;                        // text types: maximum length (0: unlimited)
    FieldKind kind = FieldKind::Stored;
    QString label;                       // display label; the name when empty
    QString displayFormat;               // e.g. "###,###,##0.00", "dd/mm/yyyy hh:mm"
    QString editMask;                    // e.g. "!99999-999;0;_"
    bool required = false;
    bool visible = true;
    bool readOnly = false;               // nobody writes it, code included
    bool userReadOnly = false;           // the user may not type it; the data module still sets it
    bool written = true;                 // provider: the column is written on insert and update
    bool key = false;                    // provider: the column identifies the row in updates and deletes
    QString origin;                      // column written to; the name when empty
    AggregateFunction aggregate = AggregateFunction::Sum;
    QString aggregateOf;                 // aggregate fields: the field summed up

    QString displayLabel() const { return label.isEmpty() ? name : label; }
    QString column() const { return origin.isEmpty() ? name : origin; }
    bool isWritable() const { return kind == FieldKind::Stored && written; }
    // Whether grids and data controls let the user type into it.
    bool editableByUser() const {
        return !readOnly && !userReadOnly && (kind == FieldKind::Stored || kind == FieldKind::Joined);
    }

    static FieldDef make(const QString& name, FieldType type, int size = 0);
    static FieldDef integer(const QString& name) { return make(name, FieldType::Integer); }
    static FieldDef decimal(const QString& name) { return make(name, FieldType::Decimal); }
    static FieldDef text(const QString& name, int size = 0) { return make(name, FieldType::Text, size); }
    static FieldDef fixedText(const QString& name, int size) { return make(name, FieldType::FixedText, size); }
    static FieldDef memo(const QString& name) { return make(name, FieldType::Memo); }
    static FieldDef date(const QString& name) { return make(name, FieldType::Date); }
    static FieldDef dateTime(const QString& name) { return make(name, FieldType::DateTime); }
    static FieldDef bytes(const QString& name) { return make(name, FieldType::Bytes); }
    static FieldDef sum(const QString& name, const QString& of);
    static FieldDef aggregateField(const QString& name, AggregateFunction f, const QString& of);

    FieldDef& withLabel(const QString& l) { label = l; return *this; }
    FieldDef& withFormat(const QString& f) { displayFormat = f; return *this; }
    FieldDef& withMask(const QString& m) { editMask = m; return *this; }
    FieldDef& withOrigin(const QString& c) { origin = c; return *this; }
    FieldDef& asRequired(bool r = true) { required = r; return *this; }
    FieldDef& asKey(bool k = true) { key = k; return *this; }
    FieldDef& asReadOnly(bool r = true) { readOnly = r; return *this; }
    FieldDef& asUserReadOnly(bool r = true) { userReadOnly = r; return *this; }
    FieldDef& hidden() { visible = false; return *this; }
    FieldDef& notWritten() { written = false; return *this; }
    FieldDef& calculated() { kind = FieldKind::Calculated; written = false; return *this; }
    FieldDef& joined() { kind = FieldKind::Joined; written = false; return *this; }
};

// A field of a record set's current record (or of the record being calculated,
// filtered or drawn). Cheap to copy; valid while the record set keeps its fields.
class Field {
public:
    Field() = default;
    Field(RecordSet* rs, int index) : rs_(rs), index_(index) {}

    bool isValid() const { return rs_ && index_ >= 0; }
    int index() const { return index_; }
    RecordSet& recordSet() const { return *rs_; }
    const FieldDef& def() const;
    QString name() const { return def().name; }
    QString displayLabel() const { return def().displayLabel(); }

    // Display properties, changeable at any time, also while the set is open
    // (grids and data controls follow at once through fieldDefsChanged):
    //   cdsTABD1.field("VLRUNIT").setUserReadOnly(!FbAlterarVlrUnit);
    void setDisplayLabel(const QString& label) const;
    void setDisplayFormat(const QString& format) const;
    void setVisible(bool visible) const;
    // Nobody writes the field, code included.
    void setReadOnly(bool readOnly) const;
    // The user may not type the field; the data module still sets it.
    void setUserReadOnly(bool readOnly) const;

    QVariant value() const;
    // Writes through the record set: conversion to the field's type, read-only
    // check, the field's validation (which may refuse) and change events.
    void setValue(const QVariant& v) const;
    void clear() const { setValue(QVariant()); }
    // The value as read from the database (null for a new record).
    QVariant oldValue() const;

    bool isNull() const { return !value().isValid() || value().isNull(); }
    QString asString() const;
    qlonglong asInteger() const;
    double asFloat() const;
    QDate asDate() const;
    QDateTime asDateTime() const;
    QByteArray asBytes() const;

    // Text shown to the user: the get-text event, else the display format.
    QString displayText() const;
    // Text offered for editing (no display format; decimal comma).
    QString editText() const;
    // Takes a text typed by the user: the set-text event, else the user's
    // locale forms (decimal comma, dd/mm/yyyy).
    void setText(const QString& text) const;

private:
    RecordSet* rs_ = nullptr;
    int index_ = -1;
};

// Conversion and display of field values (shared by record sets, grids and reports).
namespace valores {
// Converts a value to the field's in-memory type; throws Erro with the
// standard message when it cannot be converted. Text is cut to the size.
QVariant converter(const FieldDef& def, const QVariant& v);
// Reads a text typed by the user (pt-BR forms); throws Erro when invalid.
QVariant deTexto(const FieldDef& def, const QString& texto);
// Editing text of a value (pt-BR forms, no display format).
QString paraTexto(const FieldDef& def, const QVariant& v);
// Display text of a value with the field's display format.
QString exibir(const FieldDef& def, const QVariant& v);
// A date or date-time text in the stored forms ("yyyy-MM-dd[ HH:mm[:ss[.zzz]]]")
// or the pt-BR ones ("dd/MM/yyyy[ HH:mm[:ss]]"); an invalid value when none fits.
QDateTime lerDataHora(const QString& texto);
// The database form of a value: dates "yyyy-MM-dd", date-times
// "yyyy-MM-dd HH:mm:ss", other values as they are.
QVariant paraBanco(const FieldDef& def, const QVariant& v);
// Field type that suits a column read from the database.
FieldType tipoDe(const QVariant& exemplo, int metaTypeId);
} // namespace valores

// Formats numbers for display with a format such as "###,###,##0.00" (pt-BR
// separators). The program binds the common functions' formatter at start-up;
// until then numbers show in their plain pt-BR form.
using FormatadorNumero = std::function<QString(double valor, const QString& formato)>;
void definirFormatadorNumero(FormatadorNumero f);
// The edit-mask engine ("00000\\-999;0; "), bound at start-up to the common
// functions' masks; until then texts show and are typed as stored.
struct MotorMascara {
    // Masked display of a stored value.
    std::function<QString(const QString& mascara, const QString& valor)> formatar;
    // Stored value of a masked display text.
    std::function<QString(const QString& mascara, const QString& exibido)> remover;
    // Typing `c` at `pos` of a full-length display text (false: refused).
    std::function<bool(const QString& mascara, QString& exibido, int& pos, QChar c)> digitar;
    // Erasing the placeholder at `pos`.
    std::function<void(const QString& mascara, QString& exibido, int pos)> apagar;
    bool ligado() const { return formatar && remover && digitar && apagar; }
};
void definirMotorMascara(MotorMascara m);
const MotorMascara& motorMascara();

} // namespace kivaro
