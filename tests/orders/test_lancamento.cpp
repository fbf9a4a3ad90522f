// The colour × size grid, the automatic entry and the copy of an order,
// headless, on a small company with colours and sizes.

#include "orders/UCopiarColarPedido.h"
#include "orders/UDMLancaProdutos.h"
#include "orders/UDMLancaProdutosAuto.h"
#include "tests/orders/EmpresaGrade.h"

#include <gtest/gtest.h>

using namespace kivaro;
using namespace kivaro::teste;

namespace {

// Tests three ways of entering order items on the ComEmpresaGrade company, which has colours and
// sizes. TdmLancaProdutos builds cdsTELA, a matrix with one row per active colour and one
// QTDE_<size> column per size, and its AdicionaItenAoPedido writes the cells into the order's item
// set cdsTABD1. TDMLancaProdutosAuto moves step by step through product, colour and sizes, with
// its position kept in etapa. CopiarColarPedido copies a saved order into a new one. Tests post
// the header cdsTABM1 and compare the saved items through itensGravados, in the form
// product/colour/size=qty@price. They read the counters AI_FAT0001_CODIGO and AI_FAT0002_CODITEM
// to check that numbers are neither skipped nor wasted, and compare dialog texts for refusals.
QString S(const char* s) { return QString::fromUtf8(s); }

// Cell text of the matrix: "-" for blank, else the quantity.
QString celula(TdmLancaProdutos& g, int linha, const char* tamanho) {
    // The column is found by its name: size M maps to QTDE_M. A null value marks a suspended cell.
    // Any other value is printed with QString::number, so 4.0 shows as "4".
    const int f = g.cdsTELA.fieldIndex(S("QTDE_") + S(tamanho));
    const QVariant v = g.cdsTELA.valueAt(linha, f);
    return v.isNull() ? S("-") : QString::number(v.toDouble());
}

void digitar(TdmLancaProdutos& g, int linha, const char* tamanho, const QVariant& qtde) {
    // The row index starts at 0 while recNo starts at 1. The cell goes through edit, setValue and
    // post as a typed value would, so the set's checks on post run, and a negative value throws.
    g.cdsTELA.setRecNo(linha + 1);
    g.cdsTELA.edit();
    g.cdsTELA.setValue(S("QTDE_") + S(tamanho), qtde);
    g.cdsTELA.post();
}

} // namespace

// ---- Colour × size grid ---------------------------------------------------------

class Grade : public ComEmpresaGrade {};

TEST_F(Grade, MatrixHasOneRowPerActiveColourAndSizesInTheirOrderWithSuspendedCellsBlank) {
    TDMFAT0001 pedido;
    novoPedido(pedido);
    TdmLancaProdutos g(pedido);
    ASSERT_TRUE(g.CarregaGrid(S("X")));

    // Sizes come in their own order, P, M and G, not alphabetically.
    EXPECT_EQ(g.tamanhos(), (QStringList{S("P"), S("M"), S("G")}));
    ASSERT_EQ(g.cdsTELA.recordCount(), 2);
    EXPECT_EQ(g.cdsTELA.valueAt(0, g.cdsTELA.fieldIndex(S("NOMECOR"))).toString(), S("AZUL"));
    EXPECT_EQ(g.cdsTELA.field(S("NOMECOR")).displayLabel(), S("Cor"));
    EXPECT_EQ(g.cdsTELA.field(S("QTDE_M")).displayLabel(), S("M"));
    for (const char* oculto : {"CODPRODUTO", "PRODUTO", "CODCOR"})
        EXPECT_FALSE(g.cdsTELA.fieldDef(g.cdsTELA.fieldIndex(S(oculto))).visible) << oculto;

    // (A, G) has a suspension row that is active: it can be sold.
    const QStringList linhaA{celula(g, 0, "P"), celula(g, 0, "M"), celula(g, 0, "G")};
    // Row B has no value under G, so that cell is suspended.
    const QStringList linhaB{celula(g, 1, "P"), celula(g, 1, "M"), celula(g, 1, "G")};
    EXPECT_EQ(linhaA, (QStringList{S("0"), S("0"), S("0")}));
    EXPECT_EQ(linhaB, (QStringList{S("0"), S("0"), S("-")}));
    const int fG = g.cdsTELA.fieldIndex(S("QTDE_G"));
    // CelulaSuspensa takes a row and a field index. ProdutoSuspensoVenda answers the same question
    // from the stored suspensions; its code 10 is the matrix's product, since its B/G answer
    // matches the blank cell.
    EXPECT_TRUE(g.CelulaSuspensa(1, fG));
    EXPECT_FALSE(g.CelulaSuspensa(0, fG));
    EXPECT_TRUE(TdmLancaProdutos::ProdutoSuspensoVenda(10, S("B"), S("G")));
    EXPECT_FALSE(TdmLancaProdutos::ProdutoSuspensoVenda(10, S("A"), S("G")));

    // A quantity typed into a suspended cell does not stay.
    digitar(g, 1, "G", 5);
    // The 5 typed into the suspended cell is dropped, and the cell stays blank.
    EXPECT_EQ(celula(g, 1, "G"), S("-"));
}

TEST_F(Grade, PrefillUpdateClearAndNewCellGoBackIntoTheOrder) {
    TDMFAT0001 pedido;
    novoPedido(pedido);
    // The existing item X/A/M with quantity 4 prefills its cell when the grid loads.
    item(pedido, S("X"), 4, S("A"), S("M"));
    TdmLancaProdutos g(pedido);
    ASSERT_TRUE(g.CarregaGrid(S("X")));
    EXPECT_EQ(celula(g, 0, "M"), S("4"));

    // 4 → 6, and 2 in (B, P) where there is no item: priced by the table.
    digitar(g, 0, "M", 6);
    digitar(g, 1, "P", 2);
    // Updates the existing item from 4 to 6 and creates one new item for the (B, P) cell.
    ASSERT_TRUE(g.AdicionaItenAoPedido());
    pedido.cdsTABM1.post();
    const qlonglong numero = pedido.cdsTABM1.value(S("CODIGO")).toLongLong();
    EXPECT_EQ(itensGravados(numero), (QStringList{S("X/A/M=6@50"), S("X/B/P=2@75.15")}));
    // Gross is 6 × 50 + 2 × 75.15 = 300 + 150.30 = 450.30.
    EXPECT_DOUBLE_EQ(pedido.cdsTABM1.value(S("VLRBRUTO")).toDouble(), 6 * 50 + 2 * 75.15);

    // Clearing a cell puts 0 in its item, which the order then refuses to save.
    digitar(g, 0, "M", QVariant());
    ASSERT_TRUE(g.AdicionaItenAoPedido());
    dialogos().limpar();
    EXPECT_THROW(pedido.cdsTABM1.post(), AbortSilencioso);
    EXPECT_EQ(textos(), QStringList{S("Quantidade não informada no produto X")});
}

TEST_F(Grade, PlusAndMinusWorkOnTheCurrentRowAndNeverGoBelowZeroOrFillSuspendedCells) {
    TDMFAT0001 pedido;
    novoPedido(pedido);
    TdmLancaProdutos g(pedido);
    ASSERT_TRUE(g.CarregaGrid(S("X")));
    // recNo 2 is row B. Each AddDelQtde(true) adds 1 to every cell of that row that is not
    // suspended, and row A stays untouched.
    g.cdsTELA.setRecNo(2);
    g.AddDelQtde(true);
    g.AddDelQtde(true);
    EXPECT_EQ((QStringList{celula(g, 1, "P"), celula(g, 1, "M"), celula(g, 1, "G")}), (QStringList{S("2"), S("2"), S("-")}));
    EXPECT_EQ(celula(g, 0, "P"), S("0"));
    // Three decrements take 2 to 1, to 0, and then to 0 again, because a quantity never goes below
    // zero.
    for (int i = 0; i < 3; ++i) g.AddDelQtde(false);
    EXPECT_EQ((QStringList{celula(g, 1, "P"), celula(g, 1, "M"), celula(g, 1, "G")}), (QStringList{S("0"), S("0"), S("-")}));
}

TEST_F(Grade, StatusPriceAndTotalsFollowTheCellsAndTheTables) {
    TDMFAT0001 pedido;
    novoPedido(pedido);
    TdmLancaProdutos g(pedido);
    ASSERT_TRUE(g.CarregaGrid(S("X")));
    const int fP = g.cdsTELA.fieldIndex(S("QTDE_P"));
    const int fM = g.cdsTELA.fieldIndex(S("QTDE_M"));
    // TextoPreco takes a row and a field and gives the table price of that colour and size. The
    // three answers differ by cell: B/P is 75,15, A/M is 50,00 and B/M is 40,00. A column that is
    // not a quantity gives an empty text.
    EXPECT_EQ(g.TextoPreco(1, fP), S("Preço: 75,15"));
    EXPECT_EQ(g.TextoPreco(0, fM), S("Preço: 50,00"));
    EXPECT_EQ(g.TextoPreco(1, fM), S("Preço: 40,00"));
    EXPECT_EQ(g.TextoPreco(0, g.cdsTELA.fieldIndex(S("NOMECOR"))), QString());

    digitar(g, 0, "P", 1);
    digitar(g, 0, "M", 2);
    digitar(g, 1, "P", 3);
    // Row A holds 1 + 2 = 3 units at 50, which is 150. All rows together hold 6 units, worth 150 +
    // 3 × 75.15 = 375.45.
    EXPECT_DOUBLE_EQ(g.QtdeLinha(0), 3);
    EXPECT_DOUBLE_EQ(g.ValorLinha(0), 150);
    EXPECT_DOUBLE_EQ(g.QtdeTotal(), 6);
    EXPECT_DOUBLE_EQ(g.ValorTotal(), 150 + 3 * 75.15);
}

TEST_F(Grade, BadInputIsRefusedWithAMessage) {
    TDMFAT0001 pedido;
    novoPedido(pedido);
    TdmLancaProdutos g(pedido);

    // A blank product code is refused without a message.
    EXPECT_FALSE(g.CarregaGrid(S("  ")));
    EXPECT_TRUE(textos().isEmpty());

    // A product without an active colour: an empty matrix and a message.
    EXPECT_FALSE(g.CarregaGrid(S("W")));
    EXPECT_EQ(textos(), QStringList{S("O produto W não possui cores ativas.")});
    EXPECT_TRUE(g.cdsTELA.active());
    EXPECT_EQ(g.cdsTELA.recordCount(), 0);
    EXPECT_FALSE(g.AdicionaItenAoPedido());

    // A negative quantity is refused.
    ASSERT_TRUE(g.CarregaGrid(S("X")));
    dialogos().limpar();
    // The negative value is refused when the cell is posted, with a message and a silent abort.
    EXPECT_THROW(digitar(g, 0, "P", -1), AbortSilencioso);
    EXPECT_EQ(textos(), QStringList{S("Informe uma quantidade maior ou igual a zero.")});
}

TEST_F(Grade, ARefusedItemStopsTheWalkKeepsEarlierItemsAndLeavesNothingHalfEntered) {
    TDMFAT0001 pedido;
    novoPedido(pedido);
    TdmLancaProdutos g(pedido);
    // Colour Z of Y is not in the colour register: its row has no colour code.
    ASSERT_TRUE(g.CarregaGrid(S("Y")));
    ASSERT_EQ(g.cdsTELA.recordCount(), 2);
    // Row 0 is colour A, which is fine. Row 1 is colour Z, which has no colour code.
    digitar(g, 0, "P", 1);
    digitar(g, 1, "P", 1);
    dialogos().limpar();
    // The walk stops at Z. The A item written before it stays, and the item set is not left in
    // edit mode.
    EXPECT_FALSE(g.AdicionaItenAoPedido());
    EXPECT_EQ(textos(), QStringList{S("Campo Cód. Cor não informado")});
    EXPECT_FALSE(pedido.cdsTABD1.editing());
    EXPECT_EQ(pedido.cdsTABD1.recordCount(), 1);
    pedido.cdsTABM1.post();
    EXPECT_EQ(itensGravados(pedido.cdsTABM1.value(S("CODIGO")).toLongLong()), QStringList{S("Y/A/P=1@20")});
}

// The entry reads products, colours, sizes and prices once, draws the item
// numbers after the first in memory and adds up the totals at its end: a
// refusal halfway must still leave the counter, the numbers and the totals
// right, and the next entry must see what changed in between.
TEST_F(Grade, AnEntryRefusedHalfwayKeepsNumbersCounterAndTotalsRightAndTheNextSeesNewPrices) {
    TDMFAT0001 pedido;
    novoPedido(pedido);
    TdmLancaProdutos g(pedido);
    ASSERT_TRUE(g.CarregaGrid(S("X")));
    // Colour A gets 1, 2 and 3 in P, M and G, and colour B gets 4 in P.
    digitar(g, 0, "P", 1);
    digitar(g, 0, "M", 2);
    digitar(g, 0, "G", 3);
    digitar(g, 1, "P", 4);
    // Colour B is withdrawn from the product after the grid was loaded.
    sql(S("UPDATE CAD0031 SET ATIVO = 'N' WHERE CODPRODUTO = 10 AND CODCOR = 'B'"));
    const qlonglong antes = contador(S("AI_FAT0002_CODITEM"));
    dialogos().limpar();
    // The three A items are written, and B is then refused with the item's own two messages.
    EXPECT_FALSE(g.AdicionaItenAoPedido());
    EXPECT_EQ(textos(), (QStringList{S("Cor não cadastrada ou inativa para este produto."),
                                     S("Campo Cód. Cor não informado")}));

    RecordSet& itens = pedido.cdsTABD1;
    const auto numeros = [&] {
        QList<qlonglong> r;
        for (int i = 0; i < itens.recordCount(); ++i) r << itens.valueAt(i, itens.fieldIndex(S("CODITEM"))).toLongLong();
        return r;
    };
    // The three items are numbered one after another from the counter, and the counter moved by
    // exactly three, so the refused B item used no number.
    EXPECT_EQ(numeros(), (QList<qlonglong>{antes + 1, antes + 2, antes + 3}));
    EXPECT_EQ(contador(S("AI_FAT0002_CODITEM")), antes + 3);
    // Colour A costs 50 in any size: 6 × 50.
    EXPECT_DOUBLE_EQ(pedido.cdsTABM1.value(S("VLRBRUTO")).toDouble(), 300);
    // With no discount, net equals gross: 6 × 50 = 300.
    EXPECT_DOUBLE_EQ(pedido.cdsTABM1.value(S("VLRLIQUIDO")).toDouble(), 300);

    // An item entered by hand takes the next number and the totals at once.
    item(pedido, S("Y"), 1, S("A"), S("P"));
    // The item added by hand takes the next number, and the total moves from 300 to 320.
    EXPECT_EQ(numeros().last(), antes + 4);
    EXPECT_DOUBLE_EQ(pedido.cdsTABM1.value(S("VLRBRUTO")).toDouble(), 320);

    // The price of colour A changes; the next entry reprices what it writes.
    sql(S("UPDATE CAD0088 SET PRECO = 60 WHERE CODTABPRECO = 'T1' AND CODPRODUTO = 10 AND CODSEQ = 2"));
    // Reloading prefills the grid with the order's current items, so only P is typed here.
    ASSERT_TRUE(g.CarregaGrid(S("X")));
    digitar(g, 0, "P", 5);
    dialogos().limpar();
    ASSERT_TRUE(g.AdicionaItenAoPedido()) << textos().join(S(" | ")).toStdString();
    // Gross is 5 × 60 + 2 × 50 + 3 × 50 + 20 = 300 + 100 + 150 + 20 = 570.
    EXPECT_DOUBLE_EQ(pedido.cdsTABM1.value(S("VLRBRUTO")).toDouble(), 5 * 60 + 2 * 50 + 3 * 50 + 20);
    pedido.cdsTABM1.post();
    EXPECT_EQ(itensGravados(pedido.cdsTABM1.value(S("CODIGO")).toLongLong()),
              (QStringList{S("X/A/P=5@60"), S("X/A/M=2@50"), S("X/A/G=3@50"), S("Y/A/P=1@20")}));
    // Changing the existing A/P item used no new item number.
    EXPECT_EQ(contador(S("AI_FAT0002_CODITEM")), antes + 4);
}

TEST_F(Grade, ANewOrderIsSavedBeforeItsFirstItemsAndASentOrderTakesNone) {
    TDMFAT0001 pedido;
    // The header is only in insert mode and has no code yet.
    pedido.cdsTABM1.insert();
    pedido.cdsTABM1.setValue(S("CODPESSOA"), 1);
    TdmLancaProdutos g(pedido);
    ASSERT_TRUE(g.CarregaGrid(S("X")));
    digitar(g, 0, "P", 2);
    // Adding the items saves the new header first, so the items have an order code to belong to.
    ASSERT_TRUE(g.AdicionaItenAoPedido()) << textos().join(S(" | ")).toStdString();
    const qlonglong numero = pedido.cdsTABM1.value(S("CODIGO")).toLongLong();
    EXPECT_GT(numero, 0);
    pedido.cdsTABM1.post();
    EXPECT_EQ(itensGravados(numero), QStringList{S("X/A/P=2@50")});

    sql(S("UPDATE FAT0001 SET ENVIADOEMPRESA = 'S' WHERE CODIGO = ?"), {numero});
    // The order is reread after being marked sent through SQL, so the entry sees the flag.
    pedido.PesquisaRapida(numero);
    ASSERT_TRUE(g.CarregaGrid(S("X")));
    digitar(g, 1, "P", 5);
    dialogos().limpar();
    // A sent order accepts no items, and its saved items stay as they were.
    EXPECT_FALSE(g.AdicionaItenAoPedido());
    EXPECT_EQ(textos(), QStringList{S("Pedido já enviado para a empresa.")});
    EXPECT_EQ(itensGravados(numero), QStringList{S("X/A/P=2@50")});
}

// ---- Automatic entry ----------------------------------------------------------------

class Automatico : public ComEmpresaGrade {};

TEST_F(Automatico, ProductColourAndSizesCreateOneItemPerSizeWithAQuantity) {
    TDMFAT0001 pedido;
    novoPedido(pedido);
    TDMLancaProdutosAuto a(pedido);
    // A known product moves the entry to the Cor step.
    ASSERT_TRUE(a.InformaProduto(S("X")));
    EXPECT_EQ(a.nomeProduto(), S("CAMISA X"));
    EXPECT_EQ(a.etapa(), TDMLancaProdutosAuto::Etapa::Cor);
    ASSERT_TRUE(a.InformaCor(S("B")));
    EXPECT_EQ(a.etapa(), TDMLancaProdutosAuto::Etapa::Tamanhos);

    // (B, G) is suspended: only P and M are offered, in their order.
    QStringList oferecidos;
    // Column 0 of cdsTam holds the size code. (B, G) is suspended, so only P and M are offered.
    for (int i = 0; i < a.cdsTam.recordCount(); ++i) oferecidos << a.cdsTam.valueAt(i, 0).toString();
    EXPECT_EQ(oferecidos, (QStringList{S("P"), S("M")}));

    a.cdsTam.setRecNo(1);
    a.cdsTam.edit();
    a.cdsTam.setValue(S("QTDE"), 0);
    a.cdsTam.post();
    a.cdsTam.setRecNo(2);
    a.cdsTam.edit();
    a.cdsTam.setValue(S("QTDE"), 2);
    a.cdsTam.post();
    // Only the size with a quantity becomes an item. The entry then returns to the Produto step
    // and empties its pending items.
    ASSERT_TRUE(a.AdicionaItenAoPedido());
    EXPECT_EQ(a.etapa(), TDMLancaProdutosAuto::Etapa::Produto);
    EXPECT_TRUE(a.cdsItens.isEmpty());
    pedido.cdsTABM1.post();
    EXPECT_EQ(itensGravados(pedido.cdsTABM1.value(S("CODIGO")).toLongLong()), QStringList{S("X/B/M=2@40")});
}

TEST_F(Automatico, NothingIsAddedWithoutAQuantityOrWithEverySizeSuspended) {
    // Suspends the only size offered for colour A of product Y, so SemTamanhos is true for it.
    sql(S("INSERT INTO CAD0049 (CODPRODUTO, CODCOR, CODTAMANHO, ATIVO) VALUES (11, 'A', 'P', 'N')"));
    TDMFAT0001 pedido;
    novoPedido(pedido);
    TDMLancaProdutosAuto a(pedido);
    ASSERT_TRUE(a.InformaProduto(S("Y")));
    ASSERT_TRUE(a.InformaCor(S("A")));
    EXPECT_TRUE(a.SemTamanhos());
    EXPECT_FALSE(a.AdicionaItenAoPedido());

    ASSERT_TRUE(a.InformaProduto(S("X")));
    ASSERT_TRUE(a.InformaCor(S("A")));
    EXPECT_FALSE(a.SemTamanhos());
    // X/A offers sizes but none has a quantity, so nothing is added and no message appears.
    EXPECT_FALSE(a.AdicionaItenAoPedido());
    EXPECT_EQ(pedido.cdsTABD1.recordCount(), 0);
    EXPECT_TRUE(textos().isEmpty());
}

TEST_F(Automatico, UnknownCodesAndARefusedItemAreReportedAndLeaveNothingBehind) {
    TDMFAT0001 pedido;
    novoPedido(pedido);
    TDMLancaProdutosAuto a(pedido);
    // An unknown product keeps the entry at the Produto step.
    EXPECT_FALSE(a.InformaProduto(S("NADA")));
    EXPECT_EQ(a.etapa(), TDMLancaProdutosAuto::Etapa::Produto);
    ASSERT_TRUE(a.InformaProduto(S("X")));
    EXPECT_FALSE(a.InformaCor(S("QQ")));
    EXPECT_EQ(textos(), (QStringList{S("Código não cadastrado ou inativo."), S("Código não cadastrado.")}));

    // C is a colour of the register but inactive for X: the item's own check refuses it.
    ASSERT_TRUE(a.InformaCor(S("C")));
    // The sizes of C are offered, because C is in the colour register. The refusal only comes when
    // the item itself is written.
    a.cdsTam.first();
    a.cdsTam.edit();
    a.cdsTam.setValue(S("QTDE"), 1);
    a.cdsTam.post();
    dialogos().limpar();
    EXPECT_FALSE(a.AdicionaItenAoPedido());
    EXPECT_EQ(textos(), (QStringList{S("Cor não cadastrada ou inativa para este produto."), S("Campo Cód. Cor não informado")}));
    // The refused item leaves the item set neither in edit mode nor with a record.
    EXPECT_FALSE(pedido.cdsTABD1.editing());
    EXPECT_EQ(pedido.cdsTABD1.recordCount(), 0);
}

class AutomaticoSemCor : public ComEmpresaGrade {
protected:
    // Does not load the base fixture's company. Each case builds its own database.
    void SetUp() override {}
};

TEST_F(AutomaticoSemCor, SizesOnlyGoFromProductToSizesAndNeitherAddsTheProductOnce) {
    struct Caso {
        bool usaTam;
        QStringList esperado;
    };
    // With sizes, P gets 3 at 75.15 and G gets 1 at 50, both with an empty colour. Without sizes
    // there is one item of 1 at 50, with an empty colour and size.
    for (const Caso& caso : {Caso{true, {S("X//P=3@75.15"), S("X//G=1@50")}}, Caso{false, {S("X//=1@50")}}}) {
        SCOPED_TRACE(caso.usaTam);
        BancoDeTeste outro;
        // Loads the company without colours, with sizes on or off for the case.
        carregar(false, caso.usaTam);
        TDMFAT0001 pedido;
        novoPedido(pedido);
        TDMLancaProdutosAuto a(pedido);
        ASSERT_TRUE(a.InformaProduto(S("X")));
        if (caso.usaTam) {
            ASSERT_EQ(a.etapa(), TDMLancaProdutosAuto::Etapa::Tamanhos);
            // Rows 1 and 3 are sizes P and G, as the expected items show.
            for (auto [linha, qtde] : {std::pair{1, 3}, std::pair{3, 1}}) {
                a.cdsTam.setRecNo(linha);
                a.cdsTam.edit();
                a.cdsTam.setValue(S("QTDE"), qtde);
                a.cdsTam.post();
            }
        } else {
            // Without sizes, the product is ready to add at once, and the entry stays at Produto.
            EXPECT_EQ(a.etapa(), TDMLancaProdutosAuto::Etapa::Produto);
        }
        ASSERT_TRUE(a.AdicionaItenAoPedido()) << dialogos().textos().join(S(" | ")).toStdString();
        EXPECT_FALSE(pedido.cdsTABD1.editing());
        pedido.cdsTABM1.post();
        EXPECT_EQ(itensGravados(pedido.cdsTABM1.value(S("CODIGO")).toLongLong()), caso.esperado);
        // Nothing more until a product is entered again.
        EXPECT_FALSE(a.AdicionaItenAoPedido());
        DMPrincipal = nullptr;
    }
}

// ---- Copy of an order ------------------------------------------------------------

class Copia : public ComEmpresaGrade {
protected:
    // Order of customer 101 dated last month with two items, saved.
    qlonglong origem() {
        TDMFAT0001 m;
        // The order belongs to customer 101.
        novoPedido(m, 1);
        m.cdsTABM1.edit();
        // Sets the date to midnight a month ago, so a copy that kept today's date would stand out.
        m.cdsTABM1.setValue(S("DATA"), QDateTime(QDate::currentDate().addMonths(-1), QTime()));
        m.cdsTABM1.setValue(S("CODPRAZO"), 3);
        m.cdsTABM1.setValue(S("OBS"), S("ENTREGAR CEDO"));
        item(m, S("X"), 2, S("A"), S("P"));
        item(m, S("X"), 1, S("B"), S("P"));
        m.cdsTABM1.post();
        return m.cdsTABM1.value(S("CODIGO")).toLongLong();
    }
    static QVariant cab(qlonglong pedido, const char* campo) {
        // The column name is pasted into the SQL, and only the order code is bound.
        return valorUnico(S("SELECT ") + S(campo) + S(" FROM FAT0001 WHERE CODIGO = ?"), {pedido});
    }
};

TEST_F(Copia, MakesANewOrderWithTheSourceTermTodaysPricesAndNewNumbers) {
    const qlonglong fonte = origem();
    // The copy is expected to take the very next order number.
    const qlonglong proximo = contador(S("AI_FAT0001_CODIGO")) + 1;
    // The price of B/P changes before the copy, and the copy uses it: 2 × 50 + 1 × 80 = 180.
    sql(S("UPDATE CAD0088 SET PRECO = 80 WHERE CODCOR = 'B' AND CODTAMANHO = 'P'"));
    dialogos().limpar();

    // Customer 103 has term 1 of his own; the source's term 3 wins.
    const qlonglong novo = CopiarColarPedido(fonte, 103, S("P"), 0);
    ASSERT_EQ(novo, proximo) << textos().join(S(" | ")).toStdString();
    EXPECT_TRUE(textos().isEmpty());
    // Customer 103 is person code 3, as customer 101 of origem is code 1.
    EXPECT_EQ(cab(novo, "CODPESSOA").toInt(), 3);
    EXPECT_EQ(cab(novo, "CODPRAZO").toInt(), 3);
    EXPECT_EQ(cab(novo, "ENVIADOEMPRESA").toString(), S("N"));
    EXPECT_EQ(cab(novo, "OBS").toString(), S("ENTREGAR CEDO"));
    // Only the first ten characters are compared: the copy keeps the source's day.
    EXPECT_EQ(cab(novo, "DATA").toString().left(10), cab(fonte, "DATA").toString().left(10));
    // The new number is built from the new order code and " - AB12". It is trimmed before
    // comparing.
    EXPECT_EQ(cab(novo, "NUMTALAO").toString().trimmed(), QString::number(novo) + S(" - AB12"));
    EXPECT_EQ(itensGravados(novo), (QStringList{S("X/A/P=2@50"), S("X/B/P=1@80")}));
    EXPECT_DOUBLE_EQ(cab(novo, "VLRBRUTO").toDouble(), 180);
    // There are four distinct item codes: the source's two and the copy's two new ones.
    EXPECT_EQ(valorUnico(S("SELECT COUNT(DISTINCT CODITEM) FROM FAT0002")).toInt(), 4);
}

TEST_F(Copia, CustomerChosenThroughTheSearchIsUsedWhenGiven) {
    const qlonglong fonte = origem();
    // A nonzero last argument replaces the customer given: person 4 instead of customer 103.
    const qlonglong novo = CopiarColarPedido(fonte, 103, S("P"), 4);
    ASSERT_GT(novo, 0);
    EXPECT_EQ(cab(novo, "CODPESSOA").toInt(), 4);
}

TEST_F(Copia, AFailureLeavesNoOrderAndConsumesNoCounter) {
    const qlonglong fonte = origem();
    // Withdrawing colour B makes the copy of the B item fail.
    sql(S("UPDATE CAD0031 SET ATIVO = 'N' WHERE CODPRODUTO = 10 AND CODCOR = 'B'"));
    struct Caso {
        const char* nome;
        qlonglong pedido, cliente;
        QStringList mensagens;
    };
    // Every failure ends with the same general message after its own messages.
    const Caso casos[] = {
        {"colour no longer active", fonte, 103,
         {S("Cor não cadastrada ou inativa para este produto."), S("Campo Cód. Cor não informado"),
          S("Erro ao copiar/colar pedido")}},
        {"blocked customer", fonte, 102,
         {S("Este cliente está bloqueado. Não é possível executar a operação"), S("Erro ao copiar/colar pedido")}},
        {"unknown source", 999, 103, {S("Código não cadastrado"), S("Erro ao copiar/colar pedido")}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const qlonglong pedidos = contador(S("AI_FAT0001_CODIGO"));
        const qlonglong itens = contador(S("AI_FAT0002_CODITEM"));
        dialogos().limpar();
        // A failed copy returns 0 and leaves one order with two items. Neither counter moves.
        EXPECT_EQ(CopiarColarPedido(c.pedido, c.cliente, S("P"), 0), 0);
        EXPECT_EQ(textos(), c.mensagens);
        EXPECT_EQ(valorUnico(S("SELECT COUNT(*) FROM FAT0001")).toInt(), 1);
        EXPECT_EQ(valorUnico(S("SELECT COUNT(*) FROM FAT0002")).toInt(), 2);
        EXPECT_EQ(contador(S("AI_FAT0001_CODIGO")), pedidos);
        EXPECT_EQ(contador(S("AI_FAT0002_CODITEM")), itens);
        // The last message shows the error icon.
        EXPECT_EQ(dialogos().mensagens().back().icone, Icone::Erro);
    }
}

TEST_F(Copia, InsideAnOpenTransactionItNeitherCommitsNorUndoesTheOuterWork) {
    const qlonglong fonte = origem();
    {
        // The outer transaction is rolled back when this block ends, as the checks after it show.
        Transacao externa;
        sql(S("UPDATE FAT0001 SET OBS = 'FORA' WHERE CODIGO = ?"), {fonte});
        // A failing copy undoes only its own work.
        EXPECT_EQ(CopiarColarPedido(fonte, 102, S("P"), 0), 0);
        EXPECT_TRUE(emTransacao());
        // The failed copy undid only its own work: the outer update is still there.
        EXPECT_EQ(cab(fonte, "OBS").toString(), S("FORA"));
        const qlonglong novo = CopiarColarPedido(fonte, 103, S("P"), 0);
        ASSERT_GT(novo, 0);
        // Even a successful copy does not commit the outer transaction.
        EXPECT_TRUE(emTransacao());
        EXPECT_EQ(valorUnico(S("SELECT COUNT(*) FROM FAT0001")).toInt(), 2);
        // The outer unit is rolled back: the copy goes with it.
    }
    // After the rollback the copy is gone and the source's note is back.
    EXPECT_EQ(valorUnico(S("SELECT COUNT(*) FROM FAT0001")).toInt(), 1);
    EXPECT_EQ(cab(fonte, "OBS").toString(), S("ENTREGAR CEDO"));
}
