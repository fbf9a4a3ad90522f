/*
 * Standard data-module wiring: the constructor gives the master and lookup sets the default SQL
 * provider and ties the master's events to virtual handlers, so descendants change behaviour by
 * overriding them. Saves and deletions write a row to the operation log through gravarLog, using
 * the key kept in FvCodigoChave. Detail sets get the master checks through LigarEventosDetalhe.
 */
#include "common/UPadrao001DM.h"

#include "common/AdaptadoresRecordSet.h"
#include "common/UFuncoesRecordSet.h"
#include "common/UFuncoesSQL.h"
#include "db/ProvedorSQL.h"
#include "platform/dialogs/Dialogs.h"

namespace kivaro {

TDMPADRAO001::TDMPADRAO001(QObject* parent) : QObject(parent) {
    cdsTABM1.setProvider(ProvedorSQL::padrao());
    cdsLOOKUP.setProvider(ProvedorSQL::padrao());
    // Each lambda calls a virtual method, so a descendant's overrides run without rewiring the
    // set.
    cdsTABM1.onReconcileError = reconcileTratarErro();
    cdsTABM1.beforeInsert = [this](RecordSet& rs) { cdsTABM1BeforeInsert(rs); };
    cdsTABM1.beforeRefresh = [this](RecordSet& rs) { cdsTABM1BeforeRefresh(rs); };
    cdsTABM1.beforePost = [this](RecordSet& rs) { cdsTABM1BeforePost(rs); };
    cdsTABM1.afterInsert = [this](RecordSet&) { emit edicaoAlterada(true); };
    cdsTABM1.afterEdit = [this](RecordSet&) { emit edicaoAlterada(true); };
    cdsTABM1.afterPost = [this](RecordSet& rs) {
        cdsTABM1AfterPost(rs);
        // After a save or cancel the signal reports whether the set is still editing, rather than
        // assuming it has left edit state.
        emit edicaoAlterada(rs.editing());
    };
    cdsTABM1.afterCancel = [this](RecordSet& rs) {
        cdsTABM1AfterCancel(rs);
        emit edicaoAlterada(rs.editing());
    };
    cdsTABM1.beforeDelete = [this](RecordSet& rs) { cdsTABM1BeforeDelete(rs); };
    cdsTABM1.afterDelete = [this](RecordSet& rs) { cdsTABM1AfterDelete(rs); };
}

TDMPADRAO001::~TDMPADRAO001() {
    // Closed without events: the sets die with the module.
    cdsTABM1.afterCancel = nullptr;
    if (cdsLOOKUP.active()) cdsLOOKUP.close();
    if (cdsTABM1.active()) cdsTABM1.close();
}

void TDMPADRAO001::Criar() {
    if (!cdsTABM1.active()) cdsTABM1.open();
}

void TDMPADRAO001::PesquisaRapida(const QVariant& vCodigo) {
    if (cdsTABM1.editing()) cdsTABM1.post();
    cdsTABM1.close();
    // The parameter name is "PAR" plus the key field: key "CODIGO" binds ":PARCODIGO" in the
    // master statement.
    cdsTABM1.setParam(QStringLiteral("PAR") + FsCampoChave, vCodigo);
    cdsTABM1.open();
    if (cdsTABM1.isEmpty()) MensagemAtencao(QStringLiteral("Código não cadastrado"));
}

void TDMPADRAO001::cdsTABM1BeforeInsert(RecordSet& rs) {
    // Posting first keeps a pending edit from being lost to the insertion or the re-read.
    if (rs.editing()) rs.post();
}

void TDMPADRAO001::cdsTABM1BeforeRefresh(RecordSet& rs) {
    if (rs.editing()) rs.post();
}

void TDMPADRAO001::cdsTABM1BeforePost(RecordSet& rs) {
    // Written before the apply: a save the database refuses still leaves its row.
    if (!FsCampoChave.isEmpty() && rs.fieldIndex(FsCampoChave) >= 0 && !rs.field(FsCampoChave).isNull())
        FvCodigoChave = rs.value(FsCampoChave);
    // Edit state logs "A"; any other state that reaches here logs "I".
    gravarLog(rs.state() == RecordState::Edit ? QStringLiteral("A") : QStringLiteral("I"));
}

void TDMPADRAO001::cdsTABM1AfterPost(RecordSet& rs) { GravaDados(rs); }

void TDMPADRAO001::cdsTABM1AfterCancel(RecordSet& rs) {
    // Only changes still pending are undone; with none, cancelUpdates is not called.
    if (rs.changeCount() > 0) rs.cancelUpdates();
}

void TDMPADRAO001::cdsTABM1BeforeDelete(RecordSet& rs) {
    if (!FsCampoChave.isEmpty()) FvCodigoChave = rs.value(FsCampoChave);
}

void TDMPADRAO001::cdsTABM1AfterDelete(RecordSet& rs) {
    // A deletion the database refused is put back and leaves no log row.
    if (GravaDados(rs) == 0) gravarLog(QStringLiteral("E"));
}

void TDMPADRAO001::gravarLog(const QString& sOperacao) {
    GravaLog(FsNomeTabela, FvCodigoChave.toString(), sOperacao, FsDescricaoLog, FsModulo);
}

void TDMPADRAO001::DetalheBeforeInsert(RecordSet&) {
    // An empty master is accepted only while it is inserting its own first record.
    if (!cdsTABM1.active() || (cdsTABM1.isEmpty() && cdsTABM1.state() != RecordState::Insert)) {
        MensagemAtencao(QStringLiteral("Registro mestre não informado."));
        Abort();
    }
}

void TDMPADRAO001::DetalheBeforeDelete(RecordSet&) { EditarCds(cdsTABM1); }

void TDMPADRAO001::LigarEventosDetalhe(RecordSet& detalhe) {
    detalhe.setProvider(ProvedorSQL::padrao());
    detalhe.onReconcileError = reconcileTratarErro();
    detalhe.beforeInsert = [this](RecordSet& rs) { DetalheBeforeInsert(rs); };
    detalhe.beforeDelete = [this](RecordSet& rs) { DetalheBeforeDelete(rs); };
}

// The detail gets its provider and handlers at construction, but LigarDetalhe must still be called
// to nest it under the master.
TDMPADRAO002::TDMPADRAO002(QObject* parent) : TDMPADRAO001(parent) { LigarEventosDetalhe(cdsTABD1); }

void TDMPADRAO002::LigarDetalhe(const std::vector<std::pair<QString, QString>>& links) {
    cdsTABM1.addDetail(cdsTABD1, links);
}

} // namespace kivaro
