#pragma once

#include "common/ConfiguracaoPesquisa.h"

#include <QList>
#include <QString>
#include <QVariantMap>
#include <functional>

namespace kivaro {

class TfrmPesquisaGeral;

// The searches of the registers: each configures the general search window,
// shows it modally and returns the chosen value (0 or an empty text when
// cancelled). All take the calling window's name and an action name first,
// which key the user's saved layout of the search.
qlonglong PesquisaCliente(const QString& sForm, const QString& sAcao, const QString& sCondicao = QString(),
                          const QString& sCampo = QStringLiteral("CODIGO"), const QString& sValorPesquisa = QString());
QString PesquisaProduto(const QString& sForm, const QString& sAcao, const QString& sCampoRetorno,
                        const QString& sCondicao = QString(), const QString& sValorPesquisa = QString(),
                        bool bMostrarValorTabPreco = false);
QString PesquisaCorProduto(const QString& sForm, const QString& sAcao, qlonglong iCodProduto,
                           const QString& sCondicao = QString(), const QString& sValorPesquisa = QString(),
                           bool bCorAtiva = true);
QString PesquisaTamanhoProduto(const QString& sForm, const QString& sAcao, qlonglong iCodProduto,
                               const QString& sCondicao = QString());
QString PesquisaUnidade(const QString& sForm, const QString& sAcao, const QString& sCondicao = QString(),
                        bool bExterna = false);
qlonglong PesquisaPedidoVenda(const QString& sForm, const QString& sAcao, const QString& sTipo,
                              const QString& sCondicao = QString());
QString PesquisaTabelaPreco(const QString& sForm, const QString& sAcao, const QString& sCondicao = QString(),
                            const QString& sValorPesquisa = QString());
qlonglong PesquisaPrazo(const QString& sForm, const QString& sAcao, const QString& sCondicao = QString(),
                        const QString& sValorPesquisa = QString());
qlonglong PesquisaCidade(const QString& sForm, const QString& sAcao, const QString& sCondicao = QString());

// A multi-select search ("Pesq. vários..."): the window with a tick box per
// row; gives every field of each ticked row, in the rows' order (empty when
// cancelled). FbCheckBoxSelect is set here.
QList<QVariantMap> PesquisaVarios(TConfigPesquisa c);

// How a configured search window is shown: exec() by default. Tests drive the
// window themselves and return its result (QDialog::Accepted / Rejected).
using ExibidorPesquisa = std::function<int(TfrmPesquisaGeral&)>;
void definirExibidorPesquisa(ExibidorPesquisa e);

} // namespace kivaro
