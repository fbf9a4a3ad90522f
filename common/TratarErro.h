#pragma once

#include <QString>

namespace kivaro {

// Kind of change the database refused while a record set was applied.
enum class TipoAtualizacao { Alteracao, Insercao, Exclusao };

// What the apply does after a refused row.
enum class AcaoReconcile { Ignorar, Abortar, Mesclar, Corrigir, Cancelar, Atualizar };

// The record set being applied, as TratarErro needs it.
class AlvoReconcile {
public:
    virtual ~AlvoReconcile() = default;
    virtual bool editandoOuInserindo() const = 0;
    virtual void editar() = 0;
    virtual bool temAlteracoes() const = 0;
    // Drops every pending change: the record set returns to the database state.
    virtual void cancelarAlteracoes() = 0;
};

// Turns a row the database refused into a message (caption "Erro") for the
// user, puts the record set back in edit state after a refused change or
// insertion, drops its pending changes and answers Abortar.
AcaoReconcile TratarErro(AlvoReconcile& DataSet, const QString& sErro, TipoAtualizacao UpdateKind);

// The message shown first for a refused change or insertion.
QString MensagemErroGravacao(const QString& sErro);

} // namespace kivaro
