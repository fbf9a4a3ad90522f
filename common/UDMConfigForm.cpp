/*
 * Master-detail access to saved window layouts. cdsTABM1 holds the SIS0021 row chosen by user,
 * form and action; cdsTABD1 holds its SIS0026 column rows, linked by those three keys. AbreTabela
 * must run first: it sets form_ and acao_, which new master rows copy, and it opens the master
 * set. The read accessors answer defaults until a row exists. Each post or delete on the master
 * calls aplicar, which hands the master set to GravaDados, so column changes go out with the final
 * master post in GravaColunas.
 */
#include "common/UDMConfigForm.h"

#include "common/AdaptadoresRecordSet.h"
#include "common/UFuncoesRecordSet.h"
#include "db/ProvedorSQL.h"

#include <cmath>

namespace kivaro {

TDMConfigForm::TDMConfigForm(QObject* parent) : QObject(parent) {
    cdsTABM1.setProvider(ProvedorSQL::padrao());
    cdsTABM1.setCommandText(QStringLiteral(
        "SELECT LOGIN, FORM, ACAO, CAMPO, LARGURA, ALTURA FROM SIS0021 "
        " WHERE LOGIN = :PARLOGIN AND FORM = :PARFORM AND ACAO = :PARACAO"));
    cdsTABM1.setUpdateTable(QStringLiteral("SIS0021"));
    cdsTABM1.addField(FieldDef::text("LOGIN", 20).asKey());
    cdsTABM1.addField(FieldDef::text("FORM", 50).asKey());
    cdsTABM1.addField(FieldDef::text("ACAO", 50).asKey());
    cdsTABM1.addField(FieldDef::text("CAMPO", 50));
    cdsTABM1.addField(FieldDef::decimal("LARGURA"));
    cdsTABM1.addField(FieldDef::decimal("ALTURA"));

    cdsTABD1.setProvider(ProvedorSQL::padrao());
    cdsTABD1.setCommandText(QStringLiteral(
        "SELECT LOGIN, FORM, ACAO, CAMPO, LARGURA, POSICAO FROM SIS0026 "
        " WHERE LOGIN = :LOGIN AND FORM = :FORM AND ACAO = :ACAO"));
    cdsTABD1.setUpdateTable(QStringLiteral("SIS0026"));
    cdsTABD1.addField(FieldDef::text("LOGIN", 20).asKey());
    cdsTABD1.addField(FieldDef::text("FORM", 50).asKey());
    cdsTABD1.addField(FieldDef::text("ACAO", 50).asKey());
    cdsTABD1.addField(FieldDef::text("CAMPO", 50).asKey());
    cdsTABD1.addField(FieldDef::decimal("LARGURA"));
    cdsTABD1.addField(FieldDef::decimal("POSICAO"));
    cdsTABM1.addDetail(cdsTABD1, {{QStringLiteral("LOGIN"), QStringLiteral("LOGIN")},
                                  {QStringLiteral("FORM"), QStringLiteral("FORM")},
                                  {QStringLiteral("ACAO"), QStringLiteral("ACAO")}});

    // Fills the three key fields of an appended row from the current user and the pair given to
    // AbreTabela, so GravaLinha sets only the data fields.
    cdsTABM1.onNewRecord = [this](RecordSet& rs) {
        rs.setValue(QStringLiteral("LOGIN"), UsuarioAtual());
        rs.setValue(QStringLiteral("FORM"), form_);
        rs.setValue(QStringLiteral("ACAO"), acao_);
    };
    // Only master events are hooked, so a detail post alone triggers no write.
    cdsTABM1.afterPost = [this](RecordSet&) { aplicar(); };
    cdsTABM1.afterDelete = [this](RecordSet&) { aplicar(); };
    // Refused rows go to the shared reconcile handler.
    cdsTABM1.onReconcileError = reconcileTratarErro();
}

void TDMConfigForm::AbreTabela(const QString& sForm, const QString& sAcao) {
    // Stored before opening so onNewRecord has them even when the set opens empty.
    form_ = sForm;
    acao_ = sAcao;
    cdsTABM1.close();
    cdsTABM1.setParam(QStringLiteral("PARLOGIN"), UsuarioAtual());
    cdsTABM1.setParam(QStringLiteral("PARFORM"), sForm);
    cdsTABM1.setParam(QStringLiteral("PARACAO"), sAcao);
    cdsTABM1.open();
}

bool TDMConfigForm::Existe() const { return cdsTABM1.active() && !cdsTABM1.isEmpty(); }

QString TDMConfigForm::Campo() { return Existe() ? cdsTABM1.field(QStringLiteral("CAMPO")).asString() : QString(); }

int TDMConfigForm::Largura() {
    // The decimal width is rounded to the nearest int; with no row the result is 0, as for Altura.
    return Existe() ? static_cast<int>(std::lround(cdsTABM1.field(QStringLiteral("LARGURA")).asFloat())) : 0;
}

int TDMConfigForm::Altura() {
    return Existe() ? static_cast<int>(std::lround(cdsTABM1.field(QStringLiteral("ALTURA")).asFloat())) : 0;
}

std::vector<TDMConfigForm::Coluna> TDMConfigForm::Colunas() {
    std::vector<Coluna> out;
    // Empty when there is no master row or the detail set is not open.
    if (!Existe() || !cdsTABD1.active()) return out;
    for (int r = 0; r < cdsTABD1.recordCount(); ++r) {
        Coluna c;
        c.campo = cdsTABD1.valueAt(r, cdsTABD1.fieldIndex(QStringLiteral("CAMPO"))).toString();
        const QVariant l = cdsTABD1.valueAt(r, cdsTABD1.fieldIndex(QStringLiteral("LARGURA")));
        const QVariant p = cdsTABD1.valueAt(r, cdsTABD1.fieldIndex(QStringLiteral("POSICAO")));
        c.largura = l.isNull() ? 0 : static_cast<int>(std::lround(l.toDouble()));
        // A null width becomes 0 and a null position -1, the same defaults as a new Coluna.
        c.posicao = p.isNull() ? -1 : static_cast<int>(std::lround(p.toDouble()));
        out.push_back(c);
    }
    return out;
}

void TDMConfigForm::GravaLinha(const QString& sCampo, std::optional<int> iLargura, std::optional<int> iAltura) {
    // One SIS0021 row per key: an existing row is edited; otherwise a row is appended and
    // onNewRecord fills its keys.
    if (Existe())
        cdsTABM1.edit();
    else
        cdsTABM1.append();
    cdsTABM1.setValue(QStringLiteral("CAMPO"), sCampo);
    // An empty optional leaves that field as it was.
    if (iLargura) cdsTABM1.setValue(QStringLiteral("LARGURA"), *iLargura);
    if (iAltura) cdsTABM1.setValue(QStringLiteral("ALTURA"), *iAltura);
    cdsTABM1.post();
}

void TDMConfigForm::GravaColunas(const std::vector<Coluna>& colunas) {
    // Columns need a master row; GravaLinha has to create it first when Existe() is false.
    if (!Existe()) return;
    // The master goes into edit before the detail rows change, so the final master post fires
    // aplicar after every column is posted.
    cdsTABM1.edit();
    for (const Coluna& c : colunas) {
        // A column is matched by field name, ignoring case; stored columns not in the list keep
        // their rows.
        if (cdsTABD1.locate(QStringLiteral("CAMPO"), {c.campo}, LocateCaseInsensitive))
            cdsTABD1.edit();
        else {
            cdsTABD1.append();
            cdsTABD1.setValue(QStringLiteral("CAMPO"), c.campo);
        }
        cdsTABD1.setValue(QStringLiteral("LARGURA"), c.largura);
        cdsTABD1.setValue(QStringLiteral("POSICAO"), c.posicao);
        cdsTABD1.post();
    }
    cdsTABM1.post();
}

void TDMConfigForm::Exclui() {
    // Without a row nothing happens; otherwise afterDelete writes the deletion.
    if (Existe()) cdsTABM1.deleteRecord();
}

void TDMConfigForm::aplicar() { GravaDados(cdsTABM1); }

} // namespace kivaro
