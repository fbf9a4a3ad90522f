/*
 * Checks a typed code against its table when the focus leaves the box, filling or clearing the
 * description box and handing the focus back when the code is not found.
 */
#include "orders/ui/CampoCodigo.h"

#include "common/UFuncoesRecordSet.h"
#include "platform/dialogs/Dialogs.h"

#include <QLineEdit>

namespace kivaro {

bool ValidaCodigoExit(QLineEdit* CampoValor, QLineEdit* CampoRetorno, const QString& sTabela, const QString& sCampo,
                      const QStringList& sKeyFields, const QVariantList& vKeyValues, const TiposCampos& FieldType) {
    if (CampoValor->text().trimmed().isEmpty()) {
        if (CampoRetorno) CampoRetorno->clear();
        return true;
    }
    QString mensagem = QStringLiteral("Código não cadastrado.");
    QString condicao;
    // Only a product lookup in CAD0030 with a PRODUTO key field adds the ATIVO = 'S' condition, so
    // an inactive product comes back empty and counts as not found.
    if (PesquisaContemCampo(sKeyFields, QStringLiteral("PRODUTO")) &&
        sTabela.toUpper() == QLatin1String("CAD0030")) {
        condicao = QStringLiteral(" ATIVO = 'S' ");
        mensagem = QStringLiteral("Código não cadastrado ou inativo.");
    }
    const QString resultado = Lookup(sTabela, sCampo, sKeyFields, vKeyValues, FieldType, condicao).toString();
    // A result made only of blanks counts as not found.
    if (!resultado.trimmed().isEmpty()) {
        if (CampoRetorno) CampoRetorno->setText(resultado);
        return true;
    }
    if (CampoRetorno) CampoRetorno->clear();
    MensagemAtencao(mensagem);
    CampoValor->clear();
    // The focus returns only to a box that can take it.
    if (CampoValor->isEnabled() && CampoValor->isVisible()) CampoValor->setFocus();
    return false;
}

} // namespace kivaro
