/*
 * Maps a database error text to a user message by substring rules. Through the AlvoReconcile
 * interface it also returns the record set to a consistent state before the apply is aborted.
 * TratarErro uses MensagemErroGravacao only for changes and insertions; a deletion always shows a
 * fixed text and then the raw error.
 */
#include "common/TratarErro.h"

#include "platform/dialogs/Dialogs.h"

namespace kivaro {

namespace {
const QString& mensagemGenerica() {
    static const QString m = QStringLiteral("Ocorreu um problema durante a gravação.");
    return m;
}
} // namespace

QString MensagemErroGravacao(const QString& sErro) {
    // The first rule that matches decides.
    if (sErro.contains(QLatin1String("IN_FAT0001_CODOS"))) return QStringLiteral("Ordem de serviço já faturada.");
    if (sErro.contains(QLatin1String("FK_FIN0063_FIN0011_01")))
        return QStringLiteral("Desconto/Acréscimo foi utilizado em quitação anterior.");
    // Only this rule ignores case.
    if (sErro.toUpper().contains(QLatin1String("LOCK CONFLICT ON NO WAIT TRANSACTION")))
        return QStringLiteral("Registro(s) relacionado(s) com este módulo, está sendo utilizado por outro usuário "
                              "tente mais tarde.");
    if (sErro.contains(QLatin1String("PK")) || sErro.contains(QLatin1String("IN_")))
        return QStringLiteral("Código já cadastrado.");
    // Reached only when neither "PK" nor "IN_" occurs; the raw error is embedded in the message.
    if (sErro.contains(QLatin1String("FK")))
        return QStringLiteral("Erro de integridade relacional de dados (chave-estrangeira) ") + sErro +
               QStringLiteral(". Não foi possível atualizar os dados.");
    return mensagemGenerica();
}

AcaoReconcile TratarErro(AlvoReconcile& DataSet, const QString& sErro, TipoAtualizacao UpdateKind) {
    const QString titulo = QStringLiteral("Erro");
    if (UpdateKind == TipoAtualizacao::Exclusao) {
        MensagemErro(QStringLiteral("Ocorreu um problema durante a deleção."), titulo);
        MensagemErro(sErro, titulo);
    } else {
        const QString m = MensagemErroGravacao(sErro);
        MensagemErro(m, titulo);
        // The raw error is shown as a second message only when no rule matched.
        if (m == mensagemGenerica()) MensagemErro(sErro, titulo);
        if (!DataSet.editandoOuInserindo()) DataSet.editar();
    }
    // Runs for every kind of update, after the edit state is restored.
    if (DataSet.temAlteracoes()) DataSet.cancelarAlteracoes();
    return AcaoReconcile::Abortar;
}

} // namespace kivaro
