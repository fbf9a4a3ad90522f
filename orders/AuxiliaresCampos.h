#pragma once

// Record-set field helpers the order module needs, kept private to it until
// the shared ones of the common functions are available.

#include "common/UFuncoesSQL.h"
#include "platform/dataset/RecordSet.h"

#include <QStringList>
#include <QVariantList>

namespace kivaro::pedidos::detalhe {

// Checks the code in `sCampoValidate` against `sTabela` and copies the found
// row's `CamposPesquisa` into `CamposRetorno`. A blank code clears the
// destination fields and gives false. An unknown code shows the field's
// message, clears the code and destinations and aborts silently.
bool ValidaCampo(RecordSet& cds, const QString& sCampoValidate, const QStringList& CamposChave,
                 const QVariantList& ValoresChave, const TiposCampos& TipoChave, const QStringList& CamposRetorno,
                 const QStringList& CamposPesquisa, const QString& sTabela);

// Sets the named fields to null.
void LimpaCampos(RecordSet& cds, const QStringList& Campos);

// "A.NOME" → "NOME", "COALESCE(X,0) VLR" → "VLR".
QString FormatarCampo(const QString& sCampo);

// True when every named field is filled; otherwise "Campo <label> não
// informado" for the first empty one and false.
bool ChecaDados(RecordSet& DataSet, const QStringList& sCampo);

// Applies the change log; 0 on success. An apply that fails as a whole drops
// the pending changes, says "Erro ao gravar os dados. " + the error, gives 1.
int GravaDados(RecordSet& Cds);

// Puts the record set into edit state unless it is editing or inserting.
void EditarCds(RecordSet& Cds);

} // namespace kivaro::pedidos::detalhe
