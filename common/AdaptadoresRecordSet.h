#pragma once

#include "common/TratarErro.h"
#include "common/UFuncoesSQL.h"
#include "platform/dataset/RecordSet.h"

namespace kivaro {

// LocateSQL's target over a record set: closes it, takes the statement with
// its values and opens it again (through the SQL provider when it has none).
// A record set without defined fields takes the statement's columns.
class LocateRecordSet : public AlvoLocate {
public:
    explicit LocateRecordSet(RecordSet& rs) : rs_(rs) {}
    void fecharEAbrir(const QString& sql, const QVariantList& valores) override;
    bool vazio() const override { return !rs_.active() || rs_.isEmpty(); }
    RecordSet& recordSet() const { return rs_; }

private:
    RecordSet& rs_;
};

// TratarErro's view of a record set being applied.
class ReconcileRecordSet : public AlvoReconcile {
public:
    explicit ReconcileRecordSet(RecordSet& rs) : rs_(rs) {}
    bool editandoOuInserindo() const override { return rs_.editing(); }
    void editar() override { rs_.edit(); }
    bool temAlteracoes() const override { return rs_.changeCount() > 0; }
    void cancelarAlteracoes() override { rs_.cancelUpdates(); }

private:
    RecordSet& rs_;
};

// A reconcile handler that hands every refused row to TratarErro.
RecordSet::ReconcileHandler reconcileTratarErro();

// Binds the record sets' display of numbers (FormatFloat) and their edit masks
// (MascaraEdicao) to the common functions. Called once at start-up.
void ligarFormatosRecordSet();

} // namespace kivaro
