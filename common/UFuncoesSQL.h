#pragma once

#include "db/Consultas.h"
#include "db/Gravacao.h"

#include <QDateTime>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <vector>

namespace kivaro {

// ---- Literal forms --------------------------------------------------------
// Number: shortest general form, at most 15 significant digits, "." decimal,
// exponent form for magnitudes >= 1e15 or < 1e-5 ("1E20", "1.5E-7").
QString NumeroSQL(double eNumero);
// "YYYY-MM-DD", with " 23:59:59" when bHoraFinal.
QString DataSQL(const QDateTime& dData, bool bHoraFinal = false);
QString DataSQL(const QDate& dData, bool bHoraFinal = false);
// "YYYY-MM-DD hh:mm:ss".
QString DataTimeSQL(const QDateTime& dData);

// ---- Builders -------------------------------------------------------------
// INSERT of one row. Values are bound by the storing rules (gravacao::valor):
// what is stored is what the literal forms would store. On error (also a value
// that is not a number or not a date): "Erro:  " + message (caption "Erro")
// and the error is raised.
bool InsertTabela(const QString& sTabela, const QStringList& SetField, const QVariantList& SetValue,
                  const TiposCampos& FieldType);
// UPDATE with values bound as typed parameters (":Par0"…) and key conditions
// (":Param0"…) joined by the connectors. A value whose text is "NULL" in any
// case sets NULL; dates and date-times are stored in the builders' own text
// forms. On error: "Erro ao atualizar tabela" and the error is raised.
bool UpdateTabela(const QString& sTabela, const QStringList& SetField, const QVariantList& SetValue,
                  const QStringList& FieldWhere, const QVariantList& ValueWhere, const QStringList& OperadorWhere);
// DELETE with a condition written by our own code. On error: "Erro ao deletar".
bool DeleteFrom(const QString& sTabela, const QString& sWhere);
// First column of the first row of `sCampo` from `sTabela` where each key
// column equals its value (and the extra condition holds). SUM/MAX/MIN/
// COALESCE expressions give 0 instead of null.
QVariant Lookup(const QString& sTabela, const QString& sCampo, const QStringList& sKeyFields,
                const QVariantList& vKeyValues, const TiposCampos& FieldType, const QString& sWhereLivre = QString());
// The branch's name (CAD0011 row with FILIAL set), empty when there is none.
QString NomeFilial();

// The statement cut before its first "WHERE" (any case).
QString PreparaSQLPadrao(const QString& SQLPadrao);
// Column expressions joined by ", ".
QString CamposSelect(const QStringList& Campos);

// ---- Locate into a record set ---------------------------------------------
// What LocateSQL fills: a record set able to take a statement with bound
// values and say whether it holds rows (LocateRecordSet, in the record-set
// adapters).
class AlvoLocate {
public:
    virtual ~AlvoLocate() = default;
    virtual void fecharEAbrir(const QString& sql, const QVariantList& valores) = 0;
    virtual bool vazio() const = 0;
};

// Opens `DataSet` on the rows of `TableName` (or of SQLPadrao cut before its
// WHERE) whose key columns equal the values. Errors: "Erro localizando valor do
// campo: " + message (caption "Atenção"), result false.
bool LocateSQL(const QString& TableName, AlvoLocate& DataSet, const QStringList& KeyFields,
               const QVariantList& KeyValues, const TiposCampos& FieldType, const QString& SQLPadrao = QString(),
               const QString& sWhereLivre = QString());

// ---- Operation log --------------------------------------------------------
// One row of SIS0005 (user, today, first letter of the operation, module, key,
// description). Errors reach the caller.
void GravaLog(const QString& sTabela, const QString& sChave, const QString& Operacao, const QString& sDescricao,
              const QString& sModulo);

} // namespace kivaro
