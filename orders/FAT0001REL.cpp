/*
 * Builds the whole order printout in the constructor, where each montar step adds one band to
 * RLReport. The report runs over the order header set, cdsTABM1, and the item band runs over the
 * item set, cdsTABD1. Preparar lays the pages out from those bands. The detail band's beforePrint
 * hook records the row being printed and adds its QTDE to FeTotalQtde; the product column's
 * expression reads that row. The summary's expression prints the sum and resets it, so it must be
 * evaluated after the order's detail rows. Column visibility is taken from the settings while the
 * bands are built, not when pages are prepared.
 */
#include "orders/FAT0001REL.h"

#include "common/FormatoExibicao.h"
#include "common/UFuncoesXML.h"
#include "db/UDMPrincipal.h"
#include "orders/FAT0001DM.h"

namespace kivaro {

using namespace report;

namespace {

// Gives a default-constructed settings object when DMPrincipal is null, so the printout can still
// be built; the static fallback is created once, on the first call.
const TDMPrincipal& config() {
    static const TDMPrincipal vazio;
    return DMPrincipal ? *DMPrincipal : vazio;
}

Font fonte(int px, bool negrito) {
    Font f;
    f.pixelSize = px;
    f.bold = negrito;
    return f;
}

// "legenda" fonts are bold for captions and "dado" fonts regular for values; 13 px serves the
// header, order data and totals captions, and 12 px serves the item grid and the totals values.
const Font legenda13 = fonte(13, true);
const Font dado13 = fonte(13, false);
const Font legenda12 = fonte(12, true);
const Font dado12 = fonte(12, false);

// Wraps DecodificaEscapesXML in a plain function so it can be assigned as an item transform on
// fields stored with XML escapes.
QString decodifica(const QString& s) { return DecodificaEscapesXML(s); }

// Item columns: left edge and width (right-aligned columns end at x + w).
struct Coluna {
    // nome builds the item names ("lbl" + nome, "db" + nome) and selects the special cases in
    // montarItens; legenda is the caption text and campo the bound field.
    const char* nome;
    const char* legenda;
    const char* campo;
    double x, w;
    Align alinhamento;
};
// Without the colour column the product column takes over its space. With colour, 3 + 267 = 270
// leaves room for Cor at 276; without it, 3 + 347 = 350 still ends before Tam at 356.
constexpr double larguraProduto = 267, larguraProdutoSemCor = 347;
// The caption band and the detail band get one item each per entry, in this order.
const Coluna colunas[] = {
    {"Produto", "Produto", "calcProduto", 3, larguraProduto, Align::Left},
    {"Cor", "Cor", "NOMECOR", 276, 78, Align::Left},
    {"Tam", "Tam", "CODTAMANHO", 356, 33, Align::Left},
    {"Tabela", "Tabela", "CODTABPRECO", 391, 42, Align::Left},
    {"Qtde", "Qtde", "QTDE", 435, 58, Align::Right},
    {"Und", "Und.", "UNIDADE", 497, 30, Align::Center},
    {"VlrUnit", "Vlr Unit", "VLRUNIT", 530, 88, Align::Right},
    {"Desc", "%Desc", "DESCONTO", 620, 47, Align::Right},
    {"VlrTotal", "Vlr Total", "calcTotalItem", 670, 91, Align::Right},
};

} // namespace

// The report's own dataset is the header set; the item set is bound only to the detail band in
// montarItens.
TfrmFAT0001_REL::TfrmFAT0001_REL(TDMFAT0001& dm) : dm_(dm) {
    RLReport.title = QStringLiteral("Relatório");
    RLReport.pageSize = QPageSize(QPageSize::Letter);
    RLReport.dataSet = &dm_.cdsTABM1;
    montarCabecalhoPagina();
    montarDadosPedido();
    montarItens();
    montarTotais();
    montarObservacao();
}

void TfrmFAT0001_REL::montarCabecalhoPagina() {
    Band& b = RLReport.addBand(BandType::PageHeader, 40, QStringLiteral("bndCabecalho"));
    // The text is left empty because the item's kind makes it show the page number.
    Item& pagina = b.label(QStringLiteral("lblPagina"), 464, 0, 300, 17, QString(), dado13, Align::Right);
    pagina.kind = ItemKind::PageNumber;
    b.label(QStringLiteral("lblTitulo"), 0, 19, 200, 17, QStringLiteral("Pedido"), legenda13);
    Item& data = b.label(QStringLiteral("lblData"), 364, 19, 400, 17, QString(), dado13, Align::Right);
    data.kind = ItemKind::FullDate;
}

void TfrmFAT0001_REL::montarDadosPedido() {
    // Order data in two rows: number, dates and price table at y = 4, then customer and payment
    // term at y = 24.
    Band& b = RLReport.addBand(BandType::Title, 44, QStringLiteral("bndPedido"));
    b.label(QStringLiteral("lblPedido"), 3, 4, 52, 17, QStringLiteral("Pedido:"), legenda13);
    b.data(QStringLiteral("dbCodigo"), 55, 4, 80, 17, QStringLiteral("CODIGO"), legenda13);
    b.label(QStringLiteral("lblData"), 140, 4, 38, 17, QStringLiteral("Data:"), legenda13);
    b.data(QStringLiteral("dbData"), 178, 4, 84, 17, QStringLiteral("DATA"), dado13);
    b.label(QStringLiteral("lblDtEntrega"), 264, 4, 84, 17, QStringLiteral("Dt. Entrega:"), legenda13);
    b.data(QStringLiteral("dbDtEntrega"), 348, 4, 84, 17, QStringLiteral("DTENTREGA"), dado13);
    Item& lblTab = b.label(QStringLiteral("lblTabPreco"), 436, 4, 80, 17, QStringLiteral("Tab. Preço:"), legenda13);
    Item& dbTab = b.data(QStringLiteral("dbTabPreco"), 516, 4, 248, 17, QStringLiteral("calcTabPreco"), dado13);
    dbTab.transform = decodifica;
    // The price-table caption and value share one visibility flag, FbTemTabPreco, as it stands
    // when the printout is built.
    lblTab.visible = dbTab.visible = dm_.FbTemTabPreco;

    b.label(QStringLiteral("lblCliente"), 3, 24, 52, 17, QStringLiteral("Cliente:"), legenda13);
    b.data(QStringLiteral("dbCliente"), 55, 24, 52, 17, QStringLiteral("CODPESSOA_CLIENTE"), dado13);
    b.data(QStringLiteral("dbNomeFantasia"), 108, 24, 324, 17, QStringLiteral("NOMEFANTASIA"), dado13).transform =
        decodifica;
    // 4 + 20 = 24, the same second row as the customer items.
    b.label(QStringLiteral("lblFormaPag"), 436, 4 + 20, 80, 17, QStringLiteral("Forma Pag.:"), legenda13);
    b.data(QStringLiteral("dbFormaPag"), 516, 24, 248, 17, QStringLiteral("NOMEPRAZO"), dado13).transform = decodifica;
}

// Reads PRODUTO, NOMEPRODUTO and calcProduto of row linha. When calcProduto begins with the raw
// "code - name", that part is rebuilt from the decoded code and the decoded name, and the rest is
// kept as typed. For example, if calcProduto is "12 - N (x)" with PRODUTO "12" and NOMEPRODUTO
// "N", the result is decoded "12" + " - " + decoded "N" + " (x)". Otherwise calcProduto is
// returned as is.
QString TfrmFAT0001_REL::textoProduto(int linha) const {
    RecordSet& d = dm_.cdsTABD1;
    const auto texto = [&](const char* campo) { return d.valueAt(linha, d.fieldIndex(QLatin1String(campo))).toString(); };
    const QString produto = texto("PRODUTO"), nome = texto("NOMEPRODUTO"), calc = texto("calcProduto");
    // Code and name come from the company's files (decoded); a manual
    // description typed here is shown as typed.
    const QString prefixo = produto + QStringLiteral(" - ") + nome;
    // The remainder is cut at the length of the raw prefix, not the decoded one, so only text
    // after the stored code and name survives unchanged.
    if (calc.startsWith(prefixo)) return decodifica(produto) + QStringLiteral(" - ") + decodifica(nome) + calc.mid(prefixo.size());
    return calc;
}

void TfrmFAT0001_REL::montarItens() {
    // The three settings are read once here and fixed into the items' visibility and widths.
    const bool usaCor = config().FbUsaCor, usaTam = config().FbUsaTam, tabelaItem = config().FbTabPrecoItem;

    Band& cab = RLReport.addBand(BandType::ColumnHeader, 18, QStringLiteral("bndTitulosItens"));
    Band& det = RLReport.addBand(BandType::Detail, 16, QStringLiteral("bndItens"));
    det.dataSet = &dm_.cdsTABD1;
    for (const Coluna& c : colunas) {
        const QString nome = QString::fromLatin1(c.nome);
        double largura = c.w;
        // Only the product column's width depends on a setting; every other column uses the width
        // in the table.
        if (nome == QLatin1String("Produto") && !usaCor) largura = larguraProdutoSemCor;
        Item& legenda = cab.label(QStringLiteral("lbl") + nome, c.x, 1, largura, 16, QString::fromUtf8(c.legenda),
                                  legenda12, c.alinhamento);
        // The product column is a memo item without an alignment argument; the others are data
        // items with their column's alignment.
        Item& valor = nome == QLatin1String("Produto")
                          ? det.memo(QStringLiteral("db") + nome, c.x, 1, largura, 15, QString::fromLatin1(c.campo), dado12)
                          : det.data(QStringLiteral("db") + nome, c.x, 1, largura, 15, QString::fromLatin1(c.campo),
                                     dado12, c.alinhamento);
        if (nome == QLatin1String("Produto")) {
            // The product text comes from textoProduto for the row set in beforePrint, not
            // straight from the calcProduto field.
            valor.expression = [this] { return Value{textoProduto(linhaAtual_), {}, {}}; };
        } else if (valor.field != QLatin1String("QTDE") && valor.field != QLatin1String("VLRUNIT") &&
                   valor.field != QLatin1String("DESCONTO") && valor.field != QLatin1String("calcTotalItem")) {
            // Every column except the four numeric ones (QTDE, VLRUNIT, DESCONTO, calcTotalItem)
            // prints decoded.
            valor.transform = decodifica;
        }
        // Colour and price table hide both the caption and the value.
        if (nome == QLatin1String("Cor")) legenda.visible = valor.visible = usaCor;
        if (nome == QLatin1String("Tabela")) legenda.visible = valor.visible = tabelaItem;
        // Without sizes the caption goes; the value prints (empty).
        if (nome == QLatin1String("Tam")) legenda.visible = usaTam;
    }
    // Runs before each item row prints. It stores the row for the product expression and adds that
    // row's QTDE to the running sum shown by the totals band.
    det.beforePrint = [this](int linha) {
        linhaAtual_ = linha;
        RecordSet& d = dm_.cdsTABD1;
        FeTotalQtde += static_cast<Extended>(d.valueAt(linha, d.fieldIndex(QStringLiteral("QTDE"))).toDouble());
    };
}

void TfrmFAT0001_REL::montarTotais() {
    Band& b = RLReport.addBand(BandType::DetailSummary, 60, QStringLiteral("bndTotais"));
    b.label(QStringLiteral("lblTotalQtde"), 335, 6, 98, 17, QStringLiteral("Total Qtdes:"), legenda13, Align::Right);
    Item& total = b.label(QStringLiteral("dbTotalQtde"), 435, 6, 58, 16, QString(), dado12, Align::Right);
    // Formats the sum with the QTDE field's display format, then zeroes it so the next order's
    // items start from 0; a second evaluation without new rows would give 0.
    total.expression = [this] {
        const QString formato = dm_.cdsTABD1.field(QStringLiteral("QTDE")).def().displayFormat;
        Value v{FormatFloat(formato, FeTotalQtde), static_cast<double>(FeTotalQtde), formato};
        FeTotalQtde = 0;
        return v;
    };
    // Captions are right-aligned at x = 500 over a width of 164, with values at 666 to 761, one
    // row each at y = 6, 23 and 40.
    const struct {
        const char* nome;
        const char* legenda;
        const char* campo;
        double y;
    } totais[] = {
        {"VlrBruto", "Vlr. Total Bruto:", "VLRBRUTO", 6},
        {"Desconto", "% Desconto:", "DESCONTO", 23},
        {"VlrLiquido", "Vlr. Total Líquido:", "VLRLIQUIDO", 40},
    };
    for (const auto& t : totais) {
        const QString nome = QString::fromLatin1(t.nome);
        b.label(QStringLiteral("lbl") + nome, 500, t.y, 164, 17, QString::fromUtf8(t.legenda), legenda13, Align::Right);
        b.data(QStringLiteral("db") + nome, 666, t.y, 95, 16, QString::fromLatin1(t.campo), dado12, Align::Right);
    }
    // The signature sits at y = 40, beside the net-value row, as "Ass..." followed by 40
    // underscores.
    b.label(QStringLiteral("lblAssinatura"), 3, 40, 40, 16, QStringLiteral("Ass..."), dado12);
    b.label(QStringLiteral("lblLinhaAssinatura"), 43, 40, 300, 16, QString(40, QLatin1Char('_')), dado12);
}

void TfrmFAT0001_REL::montarObservacao() {
    // The remarks field OBS is printed as a memo across the page width, 3 to 761.
    Band& b = RLReport.addBand(BandType::Summary, 22, QStringLiteral("bndObservacao"));
    b.memo(QStringLiteral("memObs"), 3, 4, 758, 15, QStringLiteral("OBS"), dado12);
}

report::PreparedReport TfrmFAT0001_REL::Preparar() { return RLReport.prepare(); }

} // namespace kivaro
