#pragma once

#include "common/UFuncoesSQL.h"
#include "platform/dataset/RecordSet.h"

#include <QStringList>
#include <QVariantList>

namespace kivaro {

// Helpers over record sets that every data module and screen uses: checking a
// typed code against its table and filling the related fields, required
// fields, applying the change log, edit state, ordering, duplicates, and two
// list tests. A last helper finds a file by the start of its name.

// Checks the code in `sCampoValidate` of `cds` against `sTabela` (search
// columns and values) and copies the found row's `CamposPesquisa` into
// `CamposRetorno`. An empty code clears the destination fields and gives false.
// A code not found shows its message, clears the code and the destination
// fields and abandons the current operation (silent abort).
bool ValidaCampo(RecordSet& cds, const QString& sCampoValidate, const QStringList& CamposChave,
                 const QVariantList& ValoresChave, const TiposCampos& TipoChave, const QStringList& CamposRetorno,
                 const QStringList& CamposPesquisa, const QString& sTabela);

// An edit box as the exit check sees it (a window adapts its QLineEdit, see
// UFuncTela's ValidaCampoExit; tests use a plain text holder).
class CaixaEdicao {
public:
    virtual ~CaixaEdicao() = default;
    virtual QString texto() const = 0;
    virtual void definirTexto(const QString& s) = 0;
    // Gives the box the focus when it can take it (shown and enabled).
    virtual void focar() {}
};

// The check made when the focus leaves a code box: a blank code clears the
// description box and gives true; a code found puts `sCampo` of the row
// (`sKeyFields` = `vKeyValues` in `sTabela`) into the description box and gives
// true; otherwise "Código não cadastrado." (for an active-product search of
// CAD0030 by PRODUTO: "Código não cadastrado ou inativo."), the description
// and the code are cleared, the code box takes the focus and the result is false.
bool ValidaCampoExit(CaixaEdicao& CampoValor, CaixaEdicao& CampoRetorno, const QString& sTabela, const QString& sCampo,
                     const QStringList& sKeyFields, const QVariantList& vKeyValues, const TiposCampos& FieldType);

// Field i of `CamposRetorno` in `cds` takes field i of `CamposPesquisa` in `cdsPesq`.
void AlimentaCampos(RecordSet& cds, const QStringList& CamposRetorno, RecordSet& cdsPesq,
                    const QStringList& CamposPesquisa);
// Every named field becomes null.
void LimpaCampos(RecordSet& cds, const QStringList& Campos);
// The bare field name of a select-list entry ("A.NOME" → NOME, "COALESCE(X,0) VLR" → VLR).
QString FormatarCampo(const QString& sCampo);
// True when every named field is filled; else "Campo <label> não informado" for the first empty one.
bool ChecaDados(RecordSet& DataSet, const QStringList& sCampo);
// Applies the change log. An apply that fails as a whole cancels the pending
// changes, shows "Erro ao gravar os dados. " + message and gives 1.
int GravaDados(RecordSet& Cds);
// Puts the record set into edit state unless it is editing or inserting.
void EditarCds(RecordSet& Cds);
// Orders the record set by `sCampo` (then `sOrdem`, "A;B"), every field
// descending when `bDescendente`.
void OrdenaRecordSet(RecordSet& cds, const QString& sCampo, bool bDescendente, const QString& sOrdem = QString());
// True when a row already holds the values (case ignored, a stored value that
// begins with the given one matches).
bool VerificaDuplicidadeClient(RecordSet& Cds, const QStringList& KeyFields, const QVariantList& FieldValues);
// True when the list holds the text, ignoring case.
bool PesquisaContemCampo(const QStringList& CamposPesquisa, const QString& sCampo);
// True when both are not blank and `sTexto` contains `sCampoLocalizar`, ignoring case.
bool PesquisaContemCampoLike(const QString& sTexto, const QString& sCampoLocalizar);
// A file of `sPasta` whose name begins with `sNomeArquivo` (case ignored), or
// an empty text. Among several, the last in name order.
QString ExisteArquivo(const QString& sPasta, const QString& sNomeArquivo);

// The current user (the settings record's login, "LOGIN" before it is loaded).
QString UsuarioAtual();

} // namespace kivaro
