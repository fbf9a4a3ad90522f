/*
 * Runs the register searches: each public search builds a TConfigPesquisa with its ConfigPesquisa
 * maker and hands it to executar. executar creates the general search window over the active
 * window, configures it, shows it and reads the confirmed value. The window is shown through the
 * installed exhibitor, or exec() when none is set. The exhibitor is one static shared by every
 * search, so definirExibidorPesquisa changes how all later searches are shown. inteiro and texto
 * turn a cancelled or null result into 0 or an empty text. PesquisaVarios takes the same path but
 * returns the ticked rows instead of one value.
 */
#include "common/ui/UFuncPesquisa.h"

#include "common/ConfiguracaoPesquisa.h"
#include "common/ui/UPesquisaGeral.h"

#include <QApplication>
#include <memory>

namespace kivaro {

namespace {

// Function-local static, built empty on first use; while it is empty, callers fall back to exec().
ExibidorPesquisa& exibidor() {
    static ExibidorPesquisa e;
    return e;
}

// Shows the window for one search and gives back the value confirmed (null
// when cancelled or when the row's value is empty). The window is released
// on every path.
QVariant executar(const TConfigPesquisa& c) {
    auto janela = std::make_unique<TfrmPesquisaGeral>(QApplication::activeWindow(), c.sForm, c.sAcao, c.bMudarCampoPesquisa);
    janela->Configurar(c);
    // The window is shown only after Configurar; any result other than QDialog::Accepted counts as
    // cancelled.
    const int r = exibidor() ? exibidor()(*janela) : janela->exec();
    return r == QDialog::Accepted ? janela->FvValorRetorno : QVariant();
}

// An invalid or null value gives 0; otherwise toLongLong, which also gives 0 for text that is not
// a number.
qlonglong inteiro(const QVariant& v) { return v.isValid() && !v.isNull() ? v.toLongLong() : 0; }
QString texto(const QVariant& v) { return v.isValid() && !v.isNull() ? v.toString() : QString(); }

} // namespace

// Replaces the shared exhibitor for every later search; an empty function brings back exec().
void definirExibidorPesquisa(ExibidorPesquisa e) { exibidor() = std::move(e); }

QList<QVariantMap> PesquisaVarios(TConfigPesquisa c) {
    // c is taken by value, so this forced tick-box mode does not touch the caller's configuration.
    c.FbCheckBoxSelect = true;
    auto janela = std::make_unique<TfrmPesquisaGeral>(QApplication::activeWindow(), c.sForm, c.sAcao, c.bMudarCampoPesquisa);
    janela->Configurar(c);
    const int r = exibidor() ? exibidor()(*janela) : janela->exec();
    // On any result but Accepted the ticked rows are dropped and an empty list is returned.
    return r == QDialog::Accepted ? janela->FvLinhasChecked : QList<QVariantMap>();
}

qlonglong PesquisaCliente(const QString& sForm, const QString& sAcao, const QString& sCondicao, const QString& sCampo,
                          const QString& sValorPesquisa) {
    return inteiro(executar(ConfigPesquisaCliente(sForm, sAcao, sCondicao, sCampo, sValorPesquisa)));
}

QString PesquisaProduto(const QString& sForm, const QString& sAcao, const QString& sCampoRetorno, const QString& sCondicao,
                        const QString& sValorPesquisa, bool bMostrarValorTabPreco) {
    return texto(executar(ConfigPesquisaProduto(sForm, sAcao, sCampoRetorno, sCondicao, sValorPesquisa, bMostrarValorTabPreco)));
}

QString PesquisaCorProduto(const QString& sForm, const QString& sAcao, qlonglong iCodProduto, const QString& sCondicao,
                           const QString& sValorPesquisa, bool bCorAtiva) {
    return texto(executar(ConfigPesquisaCorProduto(sForm, sAcao, iCodProduto, sCondicao, sValorPesquisa, bCorAtiva)));
}

QString PesquisaTamanhoProduto(const QString& sForm, const QString& sAcao, qlonglong iCodProduto, const QString& sCondicao) {
    return texto(executar(ConfigPesquisaTamanhoProduto(sForm, sAcao, iCodProduto, sCondicao)));
}

QString PesquisaUnidade(const QString& sForm, const QString& sAcao, const QString& sCondicao, bool) {
    return texto(executar(ConfigPesquisaUnidade(sForm, sAcao, sCondicao)));
}

qlonglong PesquisaPedidoVenda(const QString& sForm, const QString& sAcao, const QString& sTipo, const QString& sCondicao) {
    return inteiro(executar(ConfigPesquisaPedidoVenda(sForm, sAcao, sTipo, sCondicao)));
}

QString PesquisaTabelaPreco(const QString& sForm, const QString& sAcao, const QString& sCondicao, const QString& sValorPesquisa) {
    return texto(executar(ConfigPesquisaTabelaPreco(sForm, sAcao, sCondicao, sValorPesquisa)));
}

qlonglong PesquisaPrazo(const QString& sForm, const QString& sAcao, const QString& sCondicao, const QString& sValorPesquisa) {
    return inteiro(executar(ConfigPesquisaPrazo(sForm, sAcao, sCondicao, sValorPesquisa)));
}

qlonglong PesquisaCidade(const QString& sForm, const QString& sAcao, const QString& sCondicao) {
    return inteiro(executar(ConfigPesquisaCidade(sForm, sAcao, sCondicao)));
}

} // namespace kivaro
