/*
 * Record-set field helpers: checking a typed code against a table and copying the found columns
 * back, clearing fields, checking required fields, applying updates with error reporting, and
 * entering edit state. ValidaCampo uses FormatarCampo to turn select-list expressions into bare
 * field names on both sides of the copy. It uses LimpaCampos to clear the destinations whenever
 * the code is blank or unknown.
 */
#include "orders/AuxiliaresCampos.h"

#include "platform/Erro.h"
#include "platform/dialogs/Dialogs.h"

namespace kivaro::pedidos::detalhe {

namespace {

// Case-insensitive membership, so a key list holding "produto" still matches the table checks in
// ValidaCampo.
bool contem(const QStringList& lista, const QString& s) { return lista.contains(s, Qt::CaseInsensitive); }

} // namespace

QString FormatarCampo(const QString& sCampo) {
    // Points are stripped before blanks, so "COALESCE(A.X,0) VLR" passes through "X,0) VLR" to
    // "VLR"; a name with neither character comes back unchanged.
    QString s = sCampo;
    while (s.contains(QLatin1Char('.'))) s = s.mid(s.indexOf(QLatin1Char('.')) + 1);
    while (s.contains(QLatin1Char(' '))) s = s.mid(s.indexOf(QLatin1Char(' ')) + 1);
    return s;
}

void LimpaCampos(RecordSet& cds, const QStringList& Campos) {
    for (const QString& c : Campos) cds.setValue(FormatarCampo(c), QVariant());
}

bool ValidaCampo(RecordSet& cds, const QString& sCampoValidate, const QStringList& CamposChave,
                 const QVariantList& ValoresChave, const TiposCampos& TipoChave, const QStringList& CamposRetorno,
                 const QStringList& CamposPesquisa, const QString& sTabela) {
    Field codigo = cds.field(sCampoValidate);
    if (codigo.asString().trimmed().isEmpty()) {
        LimpaCampos(cds, CamposRetorno);
        return false;
    }
    // The default message uses the field's display label. Four table cases replace it; for
    // products, payment terms and sizes they also restrict the search to active rows.
    QString mensagem = codigo.displayLabel() + QStringLiteral(" não cadastrado(a).");
    QString condicaoExtra;
    const QString tabela = sTabela.toUpper();
    // Table names are compared upper-cased and key names case-insensitively, so "cad0030" with key
    // "produto" still takes this branch.
    if (contem(CamposChave, QStringLiteral("PRODUTO")) && tabela == QLatin1String("CAD0030")) {
        condicaoExtra = QStringLiteral(" ATIVO = 'S' ");
        mensagem = QStringLiteral("Produto não cadastrado ou inativo.");
    } else if (contem(CamposChave, QStringLiteral("CODIGO")) && tabela == QLatin1String("CAD0038")) {
        condicaoExtra = QStringLiteral("ATIVO = 'S' ");
        mensagem = QStringLiteral("Prazo não cadastrado ou não permitido ou Inativo.");
    } else if (contem(CamposChave, QStringLiteral("CODPRODUTO")) && tabela == QLatin1String("CAD0007")) {
        condicaoExtra = QStringLiteral("ATIVO = 'S' ");
        mensagem = QStringLiteral("Tamanho não cadastrado ou inativo para este produto.");
    } else if (contem(CamposChave, QStringLiteral("REPRES")) && tabela == QLatin1String("CAD0011")) {
        mensagem = QStringLiteral("Representante não cadastrado ou inativo.");
    }

    ResultadoSQL achado;
    // Selects the search fields from sTabela, filtered by the keys and the extra condition; the
    // found row lands in achado.
    const bool ok = LocateSQL(QString(), achado, CamposChave, ValoresChave, TipoChave,
                              QStringLiteral(" SELECT ") + CamposSelect(CamposPesquisa) + QStringLiteral(" FROM ") +
                                  sTabela,
                              condicaoExtra);
    if (!ok) {
        MensagemAtencao(mensagem);
        codigo.clear();
        LimpaCampos(cds, CamposRetorno);
        // Code and destinations are cleared before Abort() so the record does not keep the refused
        // code.
        Abort();
    }
    // Destinations and search fields are paired by position, and the loop stops at the shorter
    // list. Values come from row 0 of the result.
    for (qsizetype i = 0; i < CamposRetorno.size() && i < CamposPesquisa.size(); ++i)
        cds.setValue(FormatarCampo(CamposRetorno[i]), achado.valor(0, FormatarCampo(CamposPesquisa[i])));
    return true;
}

bool ChecaDados(RecordSet& DataSet, const QStringList& sCampo) {
    for (const QString& nome : sCampo) {
        // Whitespace-only values count as empty. The loop stops at the first empty field, so only
        // one message is shown even when several are empty.
        Field f = DataSet.field(nome);
        if (f.asString().trimmed().isEmpty()) {
            MensagemAtencao(QStringLiteral("Campo ") + f.displayLabel() + QStringLiteral(" não informado"));
            return false;
        }
    }
    return true;
}

int GravaDados(RecordSet& Cds) {
    try {
        return Cds.applyUpdates(0);
    } catch (const AbortSilencioso&) {
        throw;
    } catch (const std::exception& e) {
        // Changes are cancelled only when there are any, then the box is shown.
        if (Cds.changeCount() > 0) Cds.cancelUpdates();
        dialogs().mensagem(QStringLiteral("Erro ao gravar os dados. ") + mensagemDe(e), QStringLiteral("Atenção"),
                           Icone::Erro, BotaoOk);
        return 1;
    }
}

void EditarCds(RecordSet& Cds) {
    if (!Cds.editing()) Cds.edit();
}

} // namespace kivaro::pedidos::detalhe
