/*
 * Implements the in-memory listing table over a RecordSet that each TabelaMemoria owns through a
 * unique_ptr. Every constructor and redefinirCampos go through definir, so the record set is
 * always created and open, even with no fields. Values are written through acrescentar and read
 * back by row and field name through valor. The two factory functions give the fixed field layouts
 * used by the device file exchange and the image catalogue.
 */
#include "server/TabelaRegistros.h"

namespace kivaro {

namespace {
// Every name becomes a text field. Names repeated in a different letter case are dropped later, in
// definir.
std::vector<FieldDef> textos(const QStringList& nomes) {
    std::vector<FieldDef> defs;
    for (const QString& n : nomes) defs.push_back(FieldDef::text(n));
    return defs;
}
} // namespace

// Even with no fields, the data set is created, so calls to quantidade and valor work on the empty
// table.
TabelaMemoria::TabelaMemoria() : rs_(std::make_unique<RecordSet>()) { definir({}); }

TabelaMemoria::TabelaMemoria(const QStringList& campos) : rs_(std::make_unique<RecordSet>()) { definir(textos(campos)); }

TabelaMemoria::TabelaMemoria(const std::vector<FieldDef>& campos) : rs_(std::make_unique<RecordSet>()) {
    definir(campos);
}

// After a move, the source holds a null record set and must not be used again except to be
// assigned or destroyed.
TabelaMemoria::TabelaMemoria(TabelaMemoria&&) noexcept = default;
TabelaMemoria& TabelaMemoria::operator=(TabelaMemoria&&) noexcept = default;
TabelaMemoria::~TabelaMemoria() = default;

// Closing and clearing the fields first drops every row and the old field layout. A name that is
// already present (for example "NOME" after "nome") is skipped, so the first definition wins.
void TabelaMemoria::definir(const std::vector<FieldDef>& campos) {
    rs_->close();
    rs_->clearFields();
    for (const FieldDef& d : campos)
        if (rs_->fieldIndex(d.name) < 0) rs_->addField(d);
    rs_->createDataSet();
}

void TabelaMemoria::redefinirCampos(const QStringList& campos) { definir(textos(campos)); }

// Nothing of a listing is ever applied: every row is pending.
void TabelaMemoria::descartarPendentes() { rs_->emptyDataSet(); }

// A value whose name matches no field is ignored. Fields left unnamed stay null because the record
// is posted right after the values are set.
void TabelaMemoria::acrescentar(const Registro& valores) {
    rs_->append();
    for (const auto& [nome, v] : valores) {
        const int f = rs_->fieldIndex(nome);
        if (f >= 0) rs_->setValueOf(f, v);
    }
    rs_->post();
}

QVariant TabelaMemoria::valor(int linha, const QString& campo) const {
    const int f = rs_->fieldIndex(campo);
    // A row outside 0 to quantidade()-1, or an unknown field, gives a null QVariant. texto then
    // gives an empty string and bytes an empty array.
    if (linha < 0 || linha >= quantidade() || f < 0) return {};
    return rs_->valueAt(linha, f);
}

// The fields appear in this order in the table and in any grid bound to it. Only "arquivo" holds
// bytes.
TabelaMemoria tabelaArquivosDispositivo() {
    return TabelaMemoria(std::vector<FieldDef>{FieldDef::text(QStringLiteral("dispositivo")),
                                               FieldDef::text(QStringLiteral("subpasta")),
                                               FieldDef::text(QStringLiteral("nomearquivo")),
                                               FieldDef::text(QStringLiteral("processado")),
                                               FieldDef::bytes(QStringLiteral("arquivo"))});
}

// The fields are "cnpj" and "nome" as text, then "imagem" as bytes.
TabelaMemoria tabelaImagens() {
    return TabelaMemoria(std::vector<FieldDef>{FieldDef::text(QStringLiteral("cnpj")), FieldDef::text(QStringLiteral("nome")),
                                               FieldDef::bytes(QStringLiteral("imagem"))});
}

} // namespace kivaro
