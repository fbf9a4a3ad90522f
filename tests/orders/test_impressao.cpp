// The order printout laid out over the order data module, and its PDF and HTML
// exports read back by other programs.

#include "orders/FAT0001REL.h"
#include "platform/Erro.h"
#include "platform/report/Export.h"
#include "tests/orders/PedidoImpressao.h"

#include <QFile>
#include <QRegularExpression>
#include <QTextDocument>
#include <gtest/gtest.h>

using namespace kivaro;
using namespace kivaro::teste;

namespace {

// Builds the order printout with TfrmFAT0001_REL::Preparar over an order opened by the
// PedidoImpressao fixture. Most tests inspect the resulting PreparedReport directly, finding texts
// by object name and checking their lines, rects and fonts. Others read the PDF and HTML exports
// back: textoPdf extracts the text of a PDF, and QTextDocument parses the HTML. Visibilidade runs
// the same checks under six combinations of the USACOR, USATAMANHO and TABPRECOITEM parameters and
// an active price table. The FiltrosExportacao tests need no database; they cover looking a filter
// up by extension and translating number masks for the spreadsheet. Another test covers the error
// raised when exporting into a missing folder.
class Impressao : public PedidoImpressao {};

// Matches palavra only as a whole word, with whitespace or a string end on each side. The word is
// escaped, so its characters match literally. "Cor" inside "Corte", or followed by a colon, does
// not count.
bool temPalavra(const QString& texto, const QString& palavra) {
    return texto.contains(QRegularExpression(QStringLiteral("(^|\\s)") + QRegularExpression::escape(palavra) +
                                             QStringLiteral("($|\\s)")));
}

// Returns the first text with that object name, or nullptr when there is none, which the presence
// checks below compare against.
const report::PreparedText* unico(const report::PreparedReport& r, const char* nome) {
    const auto v = r.find(QString::fromLatin1(nome));
    return v.empty() ? nullptr : v.front();
}

} // namespace

TEST_F(Impressao, PdfDoPedidoTrazCabecalhoItensTotaisEObservacao) {
    TfrmFAT0001_REL rel(abrir(1));
    const report::PreparedReport pag = rel.Preparar();
    ASSERT_EQ(pag.pageCount(), 1);
    const QString pdf = arquivo(QStringLiteral("pedido.pdf"));
    // Exports page 1 through page 1.
    report::exportPdf(pag, pdf, 1, 1);
    const QString texto = compacto(textoPdf(pdf));

    // Item 1 is 2 × 100,00 = 200,00, less 10 %, which gives 180,00. The order's 214,50 less 5 % is
    // 203,775, which prints rounded as 203,78.
    for (const char* esperado :
         {"Página : 1 de 1", "Pedido:", "000000001", "Data:", "02/03/2026", "Dt. Entrega:", "20/03/2026", "Cliente:",
          "000101", "Forma Pag.:", "30 DIAS", "Produto", "Qtde", "Und.", "Vlr Unit", "%Desc", "Vlr Total",
          // Stored escapes print decoded.
          "Guimarães & Filhos", "P10 - CAMISA D'ÁGUA", "P11 - BERMUDA <PROMO> - bordado",
          // The manual description wraps and prints whole.
          "FIMDADESCRICAO",
          // Item 1: 2 × 100,00 less 10 %; the returned item keeps its positive total.
          "180,00", "37,50", "Total Qtdes: 6,5", "Vlr. Total Bruto:", "214,50", "% Desconto:", "5,00",
          "Vlr. Total Líquido:", "203,78", "Ass...", "Entregar pela manhã."})
        EXPECT_TRUE(texto.contains(QString::fromUtf8(esperado))) << esperado << "\n" << texto.toStdString();
    // Stored escapes must print decoded, and no entity may remain as literal text.
    EXPECT_FALSE(texto.contains(QLatin1String("&amp;")));
    EXPECT_FALSE(texto.contains(QLatin1String("&apos;")));
    // No colours in use, no active price table, no table per item.
    EXPECT_FALSE(temPalavra(texto, QStringLiteral("Cor")));
    EXPECT_FALSE(texto.contains(QStringLiteral("Tab. Preço:")));
    EXPECT_FALSE(temPalavra(texto, QStringLiteral("Tam")));
    EXPECT_FALSE(temPalavra(texto, QStringLiteral("Tabela")));
    // The title line of the page: "Pedido" alone, bold.
    EXPECT_TRUE(temPalavra(texto, QStringLiteral("Pedido")));
}

// Order 1 has three items, so there is one dbProduto text per item.
TEST_F(Impressao, DescricaoLongaQuebraNaColunaEEmpurraAsLinhasSeguintes) {
    TfrmFAT0001_REL rel(abrir(1));
    const report::PreparedReport pag = rel.Preparar();
    const auto produtos = pag.find(QStringLiteral("dbProduto"));
    ASSERT_EQ(produtos.size(), 3u);
    EXPECT_EQ(produtos[0]->lines.size(), 1);
    EXPECT_GE(produtos[1]->lines.size(), 2);
    const double largura = produtos[1]->rect.width();
    // Each wrapped line fits the column width, with half a unit of tolerance for rounding.
    for (const QString& linha : produtos[1]->lines) EXPECT_LE(report::textWidth(produtos[1]->font, linha), largura + 0.5);
    // The last line ends with the description's final word, so nothing was cut.
    EXPECT_TRUE(produtos[1]->lines.last().endsWith(QLatin1String("FIMDADESCRICAO")));
    // The next item starts below the whole wrapped text.
    EXPECT_GE(produtos[2]->rect.top(), produtos[1]->rect.top() + produtos[1]->lines.size() * report::lineHeight(produtos[1]->font));
    // The other values of the tall line stay on its first line.
    const auto totais = pag.find(QStringLiteral("dbVlrTotal"));
    ASSERT_EQ(totais.size(), 3u);
    // The item's total sits at the top of its tall row, level with the first line of the
    // description.
    EXPECT_DOUBLE_EQ(totais[1]->rect.top(), produtos[1]->rect.top());
}

TEST_F(Impressao, TotalDeQuantidadesIgualAoImprimirDeNovo) {
    TfrmFAT0001_REL rel(abrir(1));
    // The report is prepared twice from the same object. Both runs must show 6,5, not a sum
    // carried over from the first run.
    for (int vez = 0; vez < 2; ++vez) {
        const report::PreparedReport pag = rel.Preparar();
        const report::PreparedText* total = unico(pag, "dbTotalQtde");
        ASSERT_TRUE(total);
        // The text shows one decimal with a comma, and the number field holds the raw value.
        EXPECT_EQ(total->text, QStringLiteral("6,5")) << "vez " << vez;
        EXPECT_DOUBLE_EQ(total->number.toDouble(), 6.5);
    }
    // After preparing, the running total field is back to zero.
    EXPECT_EQ(rel.FeTotalQtde, 0);
}

TEST_F(Impressao, PedidoSemItensMostraTotaisZerados) {
    // Order 3 is created with no items. It still fits on one page and shows a zero total of 0,0.
    pedidoGrande(3, 0, false);
    TfrmFAT0001_REL rel(abrir(3));
    const report::PreparedReport pag = rel.Preparar();
    ASSERT_EQ(pag.pageCount(), 1);
    EXPECT_TRUE(pag.find(QStringLiteral("dbProduto")).empty());
    EXPECT_EQ(unico(pag, "dbTotalQtde")->text, QStringLiteral("0,0"));
}

// Each field holds the parameter value as stored, "S" or "N". tabelaAtiva says whether a price
// table is switched on.
struct CasoVisivel {
    const char* usaCor;
    const char* usaTam;
    const char* tabelaItem;
    bool tabelaAtiva;
};

class Visibilidade : public Impressao, public ::testing::WithParamInterface<CasoVisivel> {};

TEST_P(Visibilidade, ColunasSeguemAsConfiguracoes) {
    const CasoVisivel c = GetParam();
    parametro(QStringLiteral("USACOR"), QString::fromLatin1(c.usaCor));
    parametro(QStringLiteral("USATAMANHO"), QString::fromLatin1(c.usaTam));
    parametro(QStringLiteral("TABPRECOITEM"), QString::fromLatin1(c.tabelaItem));
    if (c.tabelaAtiva) ativarTabela();
    // The settings are reloaded after the parameters change, so the printout sees them.
    recarregar();
    TfrmFAT0001_REL rel(abrir(1));
    const report::PreparedReport pag = rel.Preparar();
    const bool cor = QLatin1String(c.usaCor) == QLatin1String("S");
    EXPECT_EQ(unico(pag, "lblCor") != nullptr, cor);
    EXPECT_EQ(pag.find(QStringLiteral("dbCor")).size(), cor ? 3u : 0u);
    // With colour shown, the product column narrows from 347 to 267, and the colour column takes
    // the 80 units in between.
    EXPECT_DOUBLE_EQ(unico(pag, "lblProduto")->rect.width(), cor ? 267 : 347);
    EXPECT_DOUBLE_EQ(unico(pag, "dbProduto")->rect.width(), cor ? 267 : 347);
    EXPECT_EQ(unico(pag, "lblTam") != nullptr, QLatin1String(c.usaTam) == QLatin1String("S"));
    // The size caption follows USATAMANHO, but the size value is laid out for all three items in
    // every case.
    EXPECT_EQ(pag.find(QStringLiteral("dbTam")).size(), 3u);  // the value prints (empty) either way
    const bool tabela = QLatin1String(c.tabelaItem) == QLatin1String("S");
    EXPECT_EQ(unico(pag, "lblTabela") != nullptr, tabela);
    EXPECT_EQ(pag.find(QStringLiteral("dbTabela")).size(), tabela ? 3u : 0u);
    const report::PreparedText* tab = unico(pag, "dbTabPreco");
    EXPECT_EQ(unico(pag, "lblTabPreco") != nullptr, c.tabelaAtiva);
    EXPECT_EQ(tab != nullptr, c.tabelaAtiva);
    if (c.tabelaAtiva) {
        // The table's name prints with its quotes intact.
        EXPECT_EQ(tab->text, QStringLiteral("T1 - TABELA \"A\""));
    }
    if (cor) {
        EXPECT_EQ(pag.find(QStringLiteral("dbCor"))[0]->text, QStringLiteral("AZUL"));
    }
}

// The six cases are: all off, each setting on alone, and all on together.
INSTANTIATE_TEST_SUITE_P(Configuracoes, Visibilidade,
                         ::testing::Values(CasoVisivel{"N", "N", "N", false}, CasoVisivel{"S", "N", "N", false},
                                           CasoVisivel{"N", "S", "N", false}, CasoVisivel{"N", "N", "S", false},
                                           CasoVisivel{"N", "N", "N", true}, CasoVisivel{"S", "S", "S", true}));

TEST_F(Impressao, PedidoDe60ItensNumeraAsPaginasComOTotal) {
    // Order 2 is created with 60 items.
    pedidoGrande(2, 60, true);
    TfrmFAT0001_REL rel(abrir(2));
    const report::PreparedReport pag = rel.Preparar();
    ASSERT_EQ(pag.pageCount(), 3);
    const QString pdf = arquivo(QStringLiteral("grande.pdf"));
    report::exportPdf(pag, pdf, 1, 3);
    int itens = 0;
    // Each page's text is read on its own. The item counts add up to 60, so no item is lost or
    // repeated across pages, and the quantity total appears on the last page only.
    for (int p = 1; p <= 3; ++p) {
        const QString texto = compacto(textoPdf(pdf, p));
        EXPECT_TRUE(texto.contains(QStringLiteral("Página : %1 de 3").arg(p))) << texto.toStdString();
        itens += static_cast<int>(texto.count(QStringLiteral("P12 - MEIA")));
        EXPECT_EQ(texto.contains(QStringLiteral("Total Qtdes: 60,0")), p == 3) << "página " << p;
    }
    EXPECT_EQ(itens, 60);
    // Every page with items repeats the column captions.
    EXPECT_GE(pag.find(QStringLiteral("lblVlrTotal")).size(), 2u);
    // Nothing is laid out beyond the bottom margin.
    for (const auto& p : pag.pages)
        for (const auto& t : p.texts) EXPECT_LE(t.rect.bottom(), pag.paperSize.height() - pag.margins.bottom() + 0.5);
    // An export of one page holds that page only.
    const QString so2 = arquivo(QStringLiteral("pagina2.pdf"));
    // Exports page 2 through page 2.
    report::exportPdf(pag, so2, 2, 2);
    const QString texto2 = compacto(textoPdf(so2));
    EXPECT_TRUE(texto2.contains(QStringLiteral("Página : 2 de 3")));
    EXPECT_FALSE(texto2.contains(QStringLiteral("Página : 1 de 3")));
}

TEST_F(Impressao, HtmlEUmaPaginaSoComTabelasEOsMesmosTextos) {
    TfrmFAT0001_REL rel(abrir(1));
    const report::PreparedReport pag = rel.Preparar();
    const QString caminho = arquivo(QStringLiteral("pedido.htm"));
    // The filter is found by extension, and exportAll writes every page into one file.
    report::filterByExtension(QStringLiteral(".htm"))->exportAll(pag, caminho);
    QFile f(caminho);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(f.readAll());
    // Self-contained: nothing to fetch.
    for (const char* externo : {"src=", "href=", "url(", "<link", "<script", "@import"})
        EXPECT_FALSE(html.contains(QLatin1String(externo), Qt::CaseInsensitive)) << externo;
    EXPECT_TRUE(html.contains(QLatin1String("<table")));
    // The markup characters of the description are escaped exactly once.
    EXPECT_TRUE(html.contains(QLatin1String("BERMUDA &lt;PROMO&gt;")));  // escaped once, shown decoded

    QTextDocument doc;
    // Parsing the HTML back gives the text a reader would see, which is then checked for the
    // printout's values.
    doc.setHtml(html);
    const QString texto = compacto(doc.toPlainText());
    for (const char* esperado : {"Página : 1 de 1", "Guimarães & Filhos", "P10 - CAMISA D'ÁGUA", "BERMUDA <PROMO>",
                                 "FIMDADESCRICAO", "Total Qtdes: 6,5", "Vlr. Total Bruto: 214,50",
                                 "Vlr. Total Líquido: 203,78", "Entregar pela manhã."})
        EXPECT_TRUE(texto.contains(QString::fromUtf8(esperado))) << esperado << "\n" << texto.toStdString();
}

TEST_F(Impressao, ExportacaoParaPastaInexistenteDizOndeEPorque) {
    TfrmFAT0001_REL rel(abrir(1));
    const report::PreparedReport pag = rel.Preparar();
    // Every registered filter is tried against a path whose folders do not exist.
    for (const report::ExportFilter* f : report::exportFilters()) {
        const QString caminho = arquivo(QStringLiteral("nao/existe/pedido") + f->defaultExtension());
        try {
            f->exportAll(pag, caminho);
            // Reached only when exportAll returned without throwing.
            ADD_FAILURE() << "no error for " << f->name().toStdString();
        } catch (const Erro& e) {
            // The error names the path it could not write.
            EXPECT_TRUE(e.mensagem().contains(caminho)) << e.mensagem().toStdString();
        }
        EXPECT_FALSE(QFile::exists(caminho));
    }
}

TEST(FiltrosExportacao, EncontradosPelaExtensao) {
    const struct {
        const char* ext;
        const char* nome;
    } casos[] = {{".pdf", "Documento PDF"},  {"pdf", "Documento PDF"},  {".RTF", "Documento Word"},
                 {".htm", "Página da Web"},  {".html", "Página da Web"}, {".xlsx", "Planilha Excel"},
                 {".doc", nullptr},          {"", nullptr}};
    for (const auto& c : casos) {
        const report::ExportFilter* f = report::filterByExtension(QString::fromLatin1(c.ext));
        if (!c.nome) {
            EXPECT_EQ(f, nullptr) << c.ext;
        } else {
            // ASSERT ends the case before a null filter is dereferenced.
            ASSERT_NE(f, nullptr) << c.ext;
            EXPECT_EQ(f->name(), QString::fromUtf8(c.nome));
        }
    }
}

// The display masks repeat their thousands groups, and the spreadsheet form keeps one:
// "###,###,##0.00" becomes "#,##0.00". Masks made only of zeros, or without grouping, pass through
// unchanged, and an empty mask stays empty.
TEST(FiltrosExportacao, FormatoNumericoDaPlanilha) {
    const struct {
        const char* exibicao;
        const char* excel;
    } casos[] = {{"###,###,##0.00", "#,##0.00"}, {"###,###,##0", "#,##0"}, {"###,###,##0.0000", "#,##0.0000"},
                 {"000000", "000000"},           {"0.00", "0.00"},       {"", ""}};
    for (const auto& c : casos)
        EXPECT_EQ(report::excelNumberFormat(QString::fromLatin1(c.exibicao)), QString::fromLatin1(c.excel)) << c.exibicao;
}
