#pragma once

#include "common/UFuncoesSQL.h"

#include <QString>
#include <QStringList>
#include <QVariantList>

class QLineEdit;

namespace kivaro {

// The check made when the focus leaves a code box of the entry windows: a
// blank code clears the description and passes; a code found in `sTabela`
// shows its `sCampo` in the description box; an unknown one clears both boxes,
// says "Código não cadastrado." ("Código não cadastrado ou inativo." for an
// active product) and gives the code box the focus again.
bool ValidaCodigoExit(QLineEdit* CampoValor, QLineEdit* CampoRetorno, const QString& sTabela, const QString& sCampo,
                      const QStringList& sKeyFields, const QVariantList& vKeyValues, const TiposCampos& FieldType);

} // namespace kivaro
