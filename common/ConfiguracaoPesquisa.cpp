/*
 * Builds the search descriptions that the general search window shows, one builder per kind of
 * record. Each builder starts from the form and action, then fills in the table, columns, titles,
 * masks, hidden fields, condition and return field. CondicaoPesquisa decides whether the caller's
 * condition extends the default one or replaces it. Comando joins the parts into the SELECT, and
 * the product builder also queries the active price tables so it can add one column per table.
 */
#include "common/ConfiguracaoPesquisa.h"

#include "common/UFuncoesNumeros.h"
#include "db/Consultas.h"
#include "db/ProvedorSQL.h"
#include "platform/dataset/RecordSet.h"

namespace kivaro {

// For the customer search this gives " SELECT  A.CODIGO, … FROM  CAD0011 A WHERE A.CLIENTE IS NOT
// NULL AND A.ATIVO = 'S' ". FsCamposOrdem plays no part in the statement.
QString TConfigPesquisa::Comando() const {
    QString sql = QStringLiteral(" SELECT ") + FsCamposPesquisa + QStringLiteral(" FROM ") + FsTabelaPesquisa;
    // A condition or group list made only of spaces is left out, so no empty WHERE or GROUP BY
    // clause appears.
    if (!FsCondicaoPesquisa.trimmed().isEmpty()) sql += QStringLiteral(" WHERE ") + FsCondicaoPesquisa;
    if (!FsCamposGroup.trimmed().isEmpty()) sql += QStringLiteral(" GROUP BY ") + FsCamposGroup;
    return sql;
}

// Example with the default "ATIVO = 'S'" and the caller's "UF = 'SP'": with bSubstitui false the
// result is "ATIVO = 'S' AND UF = 'SP'", and with bSubstitui true it is "UF = 'SP'". A blank
// caller condition always returns the default, and a blank default returns the caller's condition
// alone.
QString CondicaoPesquisa(const QString& sPadrao, const QString& sCondicao, bool bSubstitui) {
    if (sCondicao.trimmed().isEmpty()) return sPadrao;
    if (bSubstitui) return sCondicao;
    return sPadrao.trimmed().isEmpty() ? sCondicao : sPadrao + QStringLiteral(" AND ") + sCondicao;
}

namespace {

TConfigPesquisa base(const QString& sForm, const QString& sAcao) {
    TConfigPesquisa c;
    c.sForm = sForm;
    c.sAcao = sAcao;
    return c;
}

} // namespace

TConfigPesquisa ConfigPesquisaCliente(const QString& sForm, const QString& sAcao, const QString& sCondicao,
                                      const QString& sCampo, const QString& sValorPesquisa) {
    TConfigPesquisa c = base(sForm, sAcao);
    c.FsTabelaPesquisa = QStringLiteral(" CAD0011 A");
    c.FsCamposPesquisa = QStringLiteral(" A.CODIGO, A.CLIENTE, A.NOME, A.NOMEFANTASIA, A.CNPJ_CPF, A.IE_RG, A.DTNASCFUND");
    // The titles and masks line up with the selected columns by position. The first entry of each
    // is empty, matching CODIGO, which is hidden.
    c.FvTitulos = {QString(), QStringLiteral("Código"), QStringLiteral("Nome / Razão Social"),
                   QStringLiteral("Apelido / Nome Fantasia"), QStringLiteral("CNPJ / CPF"), QStringLiteral("IE / RG"),
                   QStringLiteral("Nasc./Fundação")};
    c.FvMascara = {QString(), QStringLiteral("000000"), QString(), QString(), QString(), QString(), QStringLiteral("dd/mm/yyyy")};
    c.FsCampoVisibleFalse = {QStringLiteral("CODIGO")};
    // bSubstitui is true here, so a condition from the caller drops the active-customer filter
    // entirely.
    c.FsCondicaoPesquisa = CondicaoPesquisa(QStringLiteral("A.CLIENTE IS NOT NULL AND A.ATIVO = 'S' "), sCondicao, true);
    c.FsCampoRetorno = sCampo;
    c.sTextoPesquisa = sValorPesquisa;
    return c;
}

TConfigPesquisa ConfigPesquisaProduto(const QString& sForm, const QString& sAcao, const QString& sCampoRetorno,
                                      const QString& sCondicao, const QString& sValorPesquisa,
                                      bool bMostrarValorTabPreco) {
    TConfigPesquisa c = base(sForm, sAcao);
    // The search field may be changed only when no starting value is given.
    c.bMudarCampoPesquisa = sValorPesquisa.isEmpty();
    const QString mascara = MaskValor();
    QString colunasPreco;
    QStringList titulosPreco, mascarasPreco;
    if (bMostrarValorTabPreco) {
        RecordSet tabelas(QStringLiteral("cdsTabPreco"));
        tabelas.setProvider(ProvedorSQL::padrao());
        tabelas.setCommandText(QStringLiteral(" SELECT A.CODIGO,               A.NOME           FROM CAD0028 A "
                                              "         WHERE A.ATIVO = 'S'   ORDER BY A.CODIGO      "));
        tabelas.open();
        // Each active price table, in code order, adds one column, one title (its code) and one
        // copy of the value mask, so the three lists stay the same length as the columns.
        for (tabelas.first(); !tabelas.eof(); tabelas.next()) {
            const QString cod = tabelas.value(QStringLiteral("CODIGO")).toString();
            // The code is a quoted literal, and the column name a quoted
            // identifier, so that any code received keeps the statement whole.
            QString apelido = QStringLiteral("VLR") + cod;
            // Inside a quoted identifier a double quote is written twice. For example, the code
            // 1"2 becomes the column name "VLR1""2".
            apelido.replace(QLatin1Char('"'), QStringLiteral("\"\""));
            // The correlated subquery takes the product's price in that table. LIMIT 1 keeps it to
            // a single value, and a product with no price there yields NULL.
            colunasPreco += QStringLiteral(", ") + QStringLiteral("( SELECT B.PRECO                   ") +
                            QStringLiteral("    FROM CAD0088 B, CAD0028 C      ") +
                            QStringLiteral("    WHERE B.CODTABPRECO = C.CODIGO ") +
                            QStringLiteral("      AND C.ATIVO = 'S'          ") + QStringLiteral("      AND C.CODIGO = ") +
                            QuotedStr(cod) + QStringLiteral("      AND B.CODPRODUTO = A.CODIGO LIMIT 1) \"") + apelido +
                            QLatin1Char('"');
            titulosPreco << cod;
            mascarasPreco << mascara;
        }
    }
    c.FsTabelaPesquisa = QStringLiteral("CAD0030 A ");
    // sCampoRetorno is placed into the column list, the condition and the return field as it is
    // given, so it must be a valid column expression.
    c.FsCamposPesquisa = QStringLiteral("A.CODIGO, ") + sCampoRetorno +
                         QStringLiteral(", A.NOME, A.COMPLEMENTO, A.PCOVENDA ") + colunasPreco;
    c.FvTitulos = QStringList{QString(), QStringLiteral("Código"), QStringLiteral("Descrição"),
                              QStringLiteral("Complemento"), QStringLiteral("Valor de Venda")} + titulosPreco;
    c.FvMascara = QStringList{QString(), QString(), QString(), QString(), mascara} + mascarasPreco;
    c.FsCampoVisibleFalse = {QStringLiteral("CODIGO")};
    // With bSubstitui false the caller's condition is added after the default "IS NOT NULL AND
    // A.ATIVO = 'S'" and never removes it.
    c.FsCondicaoPesquisa = CondicaoPesquisa(sCampoRetorno + QStringLiteral(" IS NOT NULL ") + QStringLiteral(" AND A.ATIVO = 'S' "),
                                            sCondicao, false);
    c.FsCampoRetorno = sCampoRetorno;
    c.sTextoPesquisa = sValorPesquisa;
    return c;
}

TConfigPesquisa ConfigPesquisaCorProduto(const QString& sForm, const QString& sAcao, qlonglong iCodProduto,
                                         const QString& sCondicao, const QString& sValorPesquisa, bool bCorAtiva) {
    TConfigPesquisa c = base(sForm, sAcao);
    c.FsTabelaPesquisa = QStringLiteral("CAD0031 A, CAD0003 B ");
    c.FsCamposPesquisa = QStringLiteral("A.CODCOR, B.NOME");
    c.FvTitulos = {QStringLiteral("Código"), QStringLiteral("Descrição")};
    c.FvMascara = {QStringLiteral("000000"), QString()};
    // The product code is placed as a number and the join between the two tables is part of the
    // default condition, so the join remains whatever condition the caller adds.
    QString padrao = QStringLiteral(" A.CODPRODUTO = ") + QString::number(iCodProduto) + QStringLiteral(" AND B.CODIGO = A.CODCOR ");
    if (bCorAtiva) padrao += QStringLiteral(" AND A.ATIVO = 'S'");
    c.FsCondicaoPesquisa = CondicaoPesquisa(padrao, sCondicao, false);
    c.FsCampoRetorno = QStringLiteral("CODCOR");
    c.sTextoPesquisa = sValorPesquisa;
    return c;
}

TConfigPesquisa ConfigPesquisaTamanhoProduto(const QString& sForm, const QString& sAcao, qlonglong iCodProduto,
                                             const QString& sCondicao) {
    TConfigPesquisa c = base(sForm, sAcao);
    c.FsTabelaPesquisa = QStringLiteral("CAD0007 A ");
    c.FsCamposPesquisa = QStringLiteral("A.CODTAMANHO, A.ORDEM ");
    c.FvTitulos = {QStringLiteral("Código"), QString()};
    c.FvMascara = {QString(), QString()};
    // ORDEM is selected so it can serve as the ordering field, but it is hidden in the grid.
    c.FsCampoVisibleFalse = {QStringLiteral("ORDEM")};
    c.FsCondicaoPesquisa = CondicaoPesquisa(QStringLiteral(" A.CODPRODUTO = ") + QString::number(iCodProduto) +
                                                QStringLiteral(" AND A.ATIVO = 'S'"),
                                            sCondicao, false);
    c.FsCamposOrdem = QStringLiteral("ORDEM");
    c.FsCampoRetorno = QStringLiteral("CODTAMANHO");
    return c;
}

TConfigPesquisa ConfigPesquisaUnidade(const QString& sForm, const QString& sAcao, const QString& sCondicao) {
    TConfigPesquisa c = base(sForm, sAcao);
    c.FsTabelaPesquisa = QStringLiteral("CAD0002");
    c.FsCamposPesquisa = QStringLiteral("CODIGO, NOME");
    c.FvTitulos = {QStringLiteral("Código"), QStringLiteral("Descrição")};
    c.FvMascara = {QString(), QString()};
    // " 1=1 " serves as a default that always holds, so a condition from the caller simply follows
    // it after " AND ".
    c.FsCondicaoPesquisa = CondicaoPesquisa(QStringLiteral(" 1=1 "), sCondicao, false);
    c.FsCampoRetorno = QStringLiteral("CODIGO");
    return c;
}

TConfigPesquisa ConfigPesquisaPedidoVenda(const QString& sForm, const QString& sAcao, const QString& sTipo,
                                          const QString& sCondicao) {
    TConfigPesquisa c = base(sForm, sAcao);
    c.FsTabelaPesquisa = QStringLiteral("FAT0001 A, CAD0011 B");
    c.FsCamposPesquisa = QStringLiteral("A.CODIGO, A.NUMTALAO, B.CLIENTE, B.NOME, B.NOMEFANTASIA, A.DATA, A.DTENTREGA");
    c.FvTitulos = {QStringLiteral("Código"), QStringLiteral("Nº Talão"), QStringLiteral("Cód. Cliente"),
                   QStringLiteral("Nome / Razão Social"), QStringLiteral("Nome Fantasia"),
                   QStringLiteral("Data do Pedido"), QStringLiteral("Data de Entrega")};
    c.FvMascara = {QStringLiteral("0000000000"), QString(), QStringLiteral("000000"), QString(), QString(),
                   QStringLiteral("dd/mm/yyyy"), QStringLiteral("dd/mm/yyyy")};
    // The join to CAD0011 sits in the default, and bSubstitui is true, so a condition from the
    // caller replaces the join as well as the type filter.
    c.FsCondicaoPesquisa = CondicaoPesquisa(QStringLiteral(" B.CODIGO = A.CODPESSOA  AND A.TIPO = ") + QuotedStr(sTipo),
                                            sCondicao, true);
    c.FsCampoRetorno = QStringLiteral("CODIGO");
    return c;
}

TConfigPesquisa ConfigPesquisaTabelaPreco(const QString& sForm, const QString& sAcao, const QString& sCondicao,
                                          const QString& sValorPesquisa) {
    TConfigPesquisa c = base(sForm, sAcao);
    c.FsTabelaPesquisa = QStringLiteral("CAD0028");
    c.FsCamposPesquisa = QStringLiteral("CODIGO, NOME");
    c.FvTitulos = {QStringLiteral("Código"), QStringLiteral("Nome")};
    c.FvMascara = {QString(), QString()};
    c.FsCondicaoPesquisa = CondicaoPesquisa(QStringLiteral("CODIGO IS NOT NULL AND ATIVO = 'S' "), sCondicao, true);
    c.FsCampoRetorno = QStringLiteral("CODIGO");
    c.sTextoPesquisa = sValorPesquisa;
    return c;
}

TConfigPesquisa ConfigPesquisaPrazo(const QString& sForm, const QString& sAcao, const QString& sCondicao,
                                    const QString& sValorPesquisa) {
    TConfigPesquisa c = base(sForm, sAcao);
    c.FsTabelaPesquisa = QStringLiteral("CAD0038");
    c.FsCamposPesquisa = QStringLiteral("CODIGO, NOME ");
    c.FvTitulos = {QStringLiteral("Código"), QStringLiteral("Descrição")};
    c.FvMascara = {QStringLiteral("000000"), QString()};
    c.FsCondicaoPesquisa = CondicaoPesquisa(QStringLiteral("ATIVO = 'S'"), sCondicao, false);
    c.FsCampoRetorno = QStringLiteral("CODIGO");
    c.sTextoPesquisa = sValorPesquisa;
    return c;
}

TConfigPesquisa ConfigPesquisaCidade(const QString& sForm, const QString& sAcao, const QString& sCondicao) {
    TConfigPesquisa c = base(sForm, sAcao);
    c.FsTabelaPesquisa = QStringLiteral("CAD0006");
    c.FsCamposPesquisa = QStringLiteral("CODIGO, NOME, UF");
    c.FvTitulos = {QStringLiteral("Código"), QStringLiteral("Nome"), QStringLiteral("UF")};
    c.FvMascara = {QStringLiteral("000000"), QString(), QString()};
    // With an empty default the result is the caller's condition or nothing, and Comando then
    // leaves out the WHERE clause.
    c.FsCondicaoPesquisa = CondicaoPesquisa(QString(), sCondicao, true);
    c.FsCampoRetorno = QStringLiteral("CODIGO");
    return c;
}

} // namespace kivaro
