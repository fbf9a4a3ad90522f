/*
 * Adapts the record set to the shared search and error-handling code. It reopens a record set with
 * a new statement, maps refused rows to TratarErro and back to the record set's reconcile actions,
 * and installs the number and mask formatting the record sets use.
 */
#include "common/AdaptadoresRecordSet.h"

#include "common/FormatoExibicao.h"
#include "common/Mascara.h"
#include "db/ProvedorSQL.h"

namespace kivaro {

void LocateRecordSet::fecharEAbrir(const QString& sql, const QVariantList& valores) {
    rs_.close();
    // A record set without a provider gets the default SQL provider before it opens; one it
    // already has is kept.
    if (!rs_.provider()) rs_.setProvider(ProvedorSQL::padrao());
    rs_.setCommandText(sql);
    rs_.setPositionalParams(valores);
    rs_.open();
}

RecordSet::ReconcileHandler reconcileTratarErro() {
    return [](RecordSet& rs, const QString& erro, UpdateKind tipo) {
        ReconcileRecordSet alvo(rs);
        // Any kind other than insert or delete is treated as an alteration.
        const TipoAtualizacao t = tipo == UpdateKind::Insert   ? TipoAtualizacao::Insercao
                                  : tipo == UpdateKind::Delete ? TipoAtualizacao::Exclusao
                                                               : TipoAtualizacao::Alteracao;
        switch (TratarErro(alvo, erro, t)) {
        case AcaoReconcile::Ignorar: return ReconcileAction::Skip;
        case AcaoReconcile::Abortar: return ReconcileAction::Abort;
        case AcaoReconcile::Mesclar: return ReconcileAction::Merge;
        case AcaoReconcile::Corrigir: return ReconcileAction::Correct;
        case AcaoReconcile::Cancelar: return ReconcileAction::Cancel;
        case AcaoReconcile::Atualizar: return ReconcileAction::Refresh;
        }
        // Reached only if TratarErro returns a value outside the listed cases; aborting is the
        // fallback.
        return ReconcileAction::Abort;
    };
}

void ligarFormatosRecordSet() {
    definirFormatadorNumero([](double valor, const QString& formato) { return FormatFloat(formato, valor); });
    MotorMascara m;
    // Each call builds a fresh MascaraEdicao from the mask text, so nothing is kept between calls.
    m.formatar = [](const QString& mascara, const QString& v) { return MascaraEdicao(mascara).formatar(v); };
    m.remover = [](const QString& mascara, const QString& t) { return MascaraEdicao(mascara).removerMascara(t); };
    m.digitar = [](const QString& mascara, QString& t, int& pos, QChar c) { return MascaraEdicao(mascara).digitar(t, pos, c); };
    m.apagar = [](const QString& mascara, QString& t, int pos) { MascaraEdicao(mascara).apagar(t, pos); };
    definirMotorMascara(std::move(m));
}

} // namespace kivaro
