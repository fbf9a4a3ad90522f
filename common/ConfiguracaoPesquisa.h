#pragma once

#include <QString>
#include <QStringList>

namespace kivaro {

// What one search lists and returns: the statement's parts, the columns'
// titles and masks, the hidden fields, the return field and the key of its
// saved layout. The search functions fill it; the general search window shows it.
struct TConfigPesquisa {
    QString sForm;
    QString sAcao;
    bool bMudarCampoPesquisa = true;
    QString FsTabelaPesquisa;
    QString FsCamposPesquisa;
    QString FsCondicaoPesquisa;
    QString FsCamposGroup;
    QString FsCamposOrdem;
    QString FsCampoRetorno;
    QStringList FvTitulos;
    QStringList FvMascara;
    QStringList FsCampoVisibleFalse;
    bool FbCheckBoxSelect = false;
    QString sTextoPesquisa;

    // " SELECT <campos> FROM <tabela>[ WHERE <condição>][ GROUP BY <campos>]"
    QString Comando() const;
};

// The default condition followed by the caller's: appended with " AND ", or
// replacing it, when the caller's is not blank.
QString CondicaoPesquisa(const QString& sPadrao, const QString& sCondicao, bool bSubstitui);

TConfigPesquisa ConfigPesquisaCliente(const QString& sForm, const QString& sAcao, const QString& sCondicao,
                                      const QString& sCampo, const QString& sValorPesquisa);
// Reads the active price tables when bMostrarValorTabPreco.
TConfigPesquisa ConfigPesquisaProduto(const QString& sForm, const QString& sAcao, const QString& sCampoRetorno,
                                      const QString& sCondicao, const QString& sValorPesquisa,
                                      bool bMostrarValorTabPreco);
TConfigPesquisa ConfigPesquisaCorProduto(const QString& sForm, const QString& sAcao, qlonglong iCodProduto,
                                         const QString& sCondicao, const QString& sValorPesquisa, bool bCorAtiva);
TConfigPesquisa ConfigPesquisaTamanhoProduto(const QString& sForm, const QString& sAcao, qlonglong iCodProduto,
                                             const QString& sCondicao);
TConfigPesquisa ConfigPesquisaUnidade(const QString& sForm, const QString& sAcao, const QString& sCondicao);
TConfigPesquisa ConfigPesquisaPedidoVenda(const QString& sForm, const QString& sAcao, const QString& sTipo,
                                          const QString& sCondicao);
TConfigPesquisa ConfigPesquisaTabelaPreco(const QString& sForm, const QString& sAcao, const QString& sCondicao,
                                          const QString& sValorPesquisa);
TConfigPesquisa ConfigPesquisaPrazo(const QString& sForm, const QString& sAcao, const QString& sCondicao,
                                    const QString& sValorPesquisa);
TConfigPesquisa ConfigPesquisaCidade(const QString& sForm, const QString& sAcao, const QString& sCondicao);

} // namespace kivaro
