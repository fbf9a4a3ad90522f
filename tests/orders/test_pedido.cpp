// The order data module and its pricing, headless, on a small company.

#include "common/AdaptadoresRecordSet.h"
#include "db/UBD.h"
#include "db/UDMPrincipal.h"
#include "orders/FAT0001DM.h"
#include "orders/UFuncoesPedido.h"
#include "platform/dialogs/Dialogs.h"
#include "tests/support/BancoDeTeste.h"

#include <QDate>
#include <QThread>
#include <algorithm>
#include <random>
#include <gtest/gtest.h>

using namespace kivaro;

namespace {

// Runs one statement through executarSQL and drops the returned query; the parameters bind to the
// ? marks in order, and the default empty list suits statements with no marks.
void sql(const QString& s, const QVariantList& v = {}) { executarSQL(s, v); }

// Upserts a setting in SIS0054. The UPDATE runs first, and the COUNT decides whether an INSERT is
// still needed, so calling it twice for the same name leaves one row with the latest value. New
// rows get TIPOVALOR 'E'.
void parametro(const QString& nome, const QString& valor) {
    sql(QStringLiteral("UPDATE SIS0054 SET VALOR = ? WHERE CONFIG = ?"), {valor, nome});
    if (valorUnico(QStringLiteral("SELECT COUNT(*) FROM SIS0054 WHERE CONFIG = ?"), {nome}).toInt() == 0)
        sql(QStringLiteral("INSERT INTO SIS0054 (CONFIG, VALOR, TIPOVALOR) VALUES (?, ?, 'E')"), {nome, valor});
}

// The fixture company: customers, terms, price tables, products with colours
// and sizes, prices with and without colour/size, one suspension.
void empresa() {
    // Device code 'AB12' is the suffix that the numbering tests expect in NUMTALAO ("42 - AB12").
    sql(QStringLiteral("INSERT INTO CONFIG (CODDISPOSITIVO) VALUES ('AB12')"));
    // Representative 7 becomes CODREPRES on each new order. DESCMAX 0 starts without a company
    // discount limit. With ALTERAFORMAPGTO 'S' the customer's term is not copied to the order;
    // ClienteTrazPrazoComDescontoETabela switches it to 'N' and reloads the settings to see the
    // copy.
    sql(QStringLiteral("UPDATE SIS0001 SET CODREPRES = 7, DESCMAX = 0, ALTERAFORMAPGTO = 'S'"));
    // Every colour, size and per-item-table switch starts off, so each test turns on only what it
    // checks and then calls CarregaDadosFilial or sets the dm flag directly.
    for (const char* p : {"USACOR", "USATAMANHO", "PRECODIFCOR", "PRECODIFTAM", "ARREDONDAAUTFAT", "TABPRECOITEM"})
        parametro(QString::fromLatin1(p), QStringLiteral("N"));
    // Two unit-price decimals is the default that the rounding cases override per test.
    parametro(QStringLiteral("CASASDECVLRUNIT"), QStringLiteral("2"));

    // Terms: 1 no discount, 2 with a maximum discount of 5, 3 inactive.
    sql(QStringLiteral("INSERT INTO CAD0038 (CODIGO, NOME, ATIVO, DESCMAXIMO) VALUES "
                       "(1, 'A VISTA', 'S', NULL), (2, '30 DIAS', 'S', 5), (3, 'ANTIGO', 'N', 0)"));
    // Price tables: T1 plain, T2 with factor 1,1, T8 with an 8 % discount, TA a 10 % discount.
    sql(QStringLiteral("INSERT INTO CAD0028 (CODIGO, NOME, FATOR, DESCONTO, ATIVO) VALUES "
                       "('T1', 'TABELA 1', NULL, 0, 'S'), ('T2', 'TABELA 2', 1.1, 0, 'S'), "
                       "('T8', 'TABELA 8', 0, 8, 'S'), ('TA', 'TABELA 10', 0, 10, 'S')"));
    // Customers: 1 with term 2 and table T1, 2 blocked, 3 without defaults.
    sql(QStringLiteral("INSERT INTO CAD0011 (CODIGO, CLIENTE, NOME, NOMEFANTASIA, CODPRAZO, CODTABPRECO, BLOQUEADO) "
                       "VALUES (1, 101, 'CLIENTE UM', 'UM', 2, 'T1', 'N'), "
                       "(2, 102, 'CLIENTE BLOQUEADO', 'DOIS', 1, NULL, 'S'), "
                       "(3, 103, 'CLIENTE TRES', 'TRES', NULL, NULL, NULL)"));
    // Only colours 01 and 02 exist, so code 99 fails as unregistered while 02 can still be refused
    // per product.
    sql(QStringLiteral("INSERT INTO CAD0003 (CODIGO, NOME) VALUES ('01', 'AZUL'), ('02', 'VERDE')"));
    // Roles of the products in the tests: P11 carries its own 5 % discount, P12 is inactive, P13
    // costs 30, P20 has no table rows, P26 has three decimals, and P27 has a null price row in T2.
    sql(QStringLiteral("INSERT INTO CAD0030 (CODIGO, PRODUTO, NOME, CODUNIDADE, PCOVENDA, DESCONTO, ATIVO) VALUES "
                       "(10, 'P10', 'CAMISA', 'UN', 100, 0, 'S'), "
                       "(11, 'P11', 'BERMUDA', 'UN', 30, 5, 'S'), "
                       "(12, 'P12', 'FORA DE LINHA', 'UN', 10, 0, 'N'), "
                       "(13, 'P13', 'MEIA', 'UN', 30, 0, 'S'), "
                       "(20, 'P20', 'SEM PRECO EM TABELA', 'UN', 100, 0, 'S'), "
                       "(21, 'P21', 'PRECO UNICO', 'UN', 100, 0, 'S'), "
                       "(22, 'P22', 'POR COR', 'UN', 100, 0, 'S'), "
                       "(23, 'P23', 'POR TAMANHO', 'UN', 100, 0, 'S'), "
                       "(24, 'P24', 'QUALQUER', 'UN', 100, 0, 'S'), "
                       "(25, 'P25', 'COR E TAMANHO', 'UN', 100, 0, 'S'), "
                       "(26, 'P26', 'TRES CASAS', 'UN', 12.345, 0, 'S'), "
                       "(27, 'P27', 'PRECO NULO', 'UN', 10, 0, 'S')"));
    // Colour 02 is inactive for product 11 only, so setting it there clears the colour instead of
    // taking it.
    sql(QStringLiteral("INSERT INTO CAD0031 (CODPRODUTO, CODCOR, ATIVO) VALUES (10, '01', 'S'), (10, '02', 'S'), "
                       "(11, '01', 'S'), (11, '02', 'N')"));
    // Size G is inactive for product 11, the size counterpart of the colour rule above.
    sql(QStringLiteral("INSERT INTO CAD0007 (CODPRODUTO, CODTAMANHO, ATIVO) VALUES (10, 'P', 'S'), (10, 'G', 'S'), "
                       "(11, 'P', 'S'), (11, 'G', 'N')"));
    // The colour-and-size rows for product 10: 02/G inactive is the suspension, and 01/G
    // explicitly active lets that item pass.
    sql(QStringLiteral("INSERT INTO CAD0049 (CODPRODUTO, CODCOR, CODTAMANHO, ATIVO) VALUES (10, '02', 'G', 'N'), "
                       "(10, '01', 'G', 'S')"));
    // Price rows tried in CODSEQ order. For example, P25 in 02/P has no exact row, so the
    // NULL-colour row for size P (52) is used, and P25 in 01/G falls to the colour-only row (55).
    sql(QStringLiteral("INSERT INTO CAD0088 (CODTABPRECO, CODPRODUTO, CODSEQ, CODCOR, CODTAMANHO, PRECO) VALUES "
                       "('T2', 21, 1, NULL, NULL, 95), "
                       "('T1', 22, 1, '01', NULL, 50), ('T1', 22, 2, NULL, NULL, 45), "
                       "('T1', 23, 1, NULL, 'P', 30), ('T1', 23, 2, NULL, NULL, 28), "
                       "('T1', 24, 1, NULL, NULL, 40), "
                       "('T1', 25, 1, '01', 'P', 60), ('T1', 25, 2, '01', NULL, 55), "
                       "('T1', 25, 3, NULL, 'P', 52), ('T1', 25, 4, NULL, NULL, 50), "
                       "('T2', 27, 1, NULL, NULL, NULL), "
                       "('T1', 10, 1, NULL, NULL, 100), ('T2', 10, 1, NULL, NULL, 120)"));
}

// Each test gets a fresh database from ComBanco with the company loaded. dm is also published
// through the global DMPrincipal, which the order module and the pricing functions reach.
class Pedido : public teste::ComBanco {
protected:
    // The Brazilian locale is set before the record-set formats are hooked in, so display texts
    // come out as "Não" and "12,5". empresa must run before CarregaDadosFilial so the branch
    // settings are read from the fixture rows.
    void SetUp() override {
        QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
        ligarFormatosRecordSet();
        empresa();
        DMPrincipal = &dm;
        dm.CarregaDadosFilial();
    }
    // Clears the global pointer so nothing reaches dm after the fixture object is destroyed.
    void TearDown() override { DMPrincipal = nullptr; }

    // Dialogs are recorded instead of shown; textos gives their messages in order, and tests
    // compare the whole list.
    DialogsDeTeste& dialogos() { return banco.dialogos(); }
    QStringList textos() { return dialogos().textos(); }

    // A saved order with the header only.
    void novoPedido(TDMFAT0001& m, int cliente = 3, int prazo = 1, const QString& tabela = QString()) {
        m.cdsTABM1.insert();
        m.cdsTABM1.setValue(QStringLiteral("CODPESSOA"), cliente);
        m.cdsTABM1.setValue(QStringLiteral("CODPRAZO"), prazo);
        // An empty table argument leaves CODTABPRECO as the customer set it, which is null for
        // customer 3.
        if (!tabela.isEmpty()) m.cdsTABM1.setValue(QStringLiteral("CODTABPRECO"), tabela);
        m.cdsTABM1.post();
    }
    // Adds and posts an item.
    void item(TDMFAT0001& m, const QString& produto, double qtde, const QString& cor = QString(),
              const QString& tamanho = QString()) {
        // PRODUTO is set first because it fills the price and defaults; colour and size follow,
        // and QTDE comes last so the line is totalled with them in place.
        m.cdsTABD1.append();
        m.cdsTABD1.setValue(QStringLiteral("PRODUTO"), produto);
        if (!cor.isEmpty()) m.cdsTABD1.setValue(QStringLiteral("CODCOR"), cor);
        if (!tamanho.isEmpty()) m.cdsTABD1.setValue(QStringLiteral("CODTAMANHO"), tamanho);
        m.cdsTABD1.setValue(QStringLiteral("QTDE"), qtde);
        m.cdsTABD1.post();
    }
    // Shorthand readers for a field of the current record; a null value reads as 0 or as an empty
    // string.
    static double v(RecordSet& rs, const char* campo) { return rs.value(QString::fromLatin1(campo)).toDouble(); }
    static QString t(RecordSet& rs, const char* campo) { return rs.value(QString::fromLatin1(campo)).toString(); }

    // The data module whose settings and flags (FbPrecoDifCor, FeDescMax and others) the tests
    // change directly.
    TDMPrincipal dm;
};

// ---- Unit price -------------------------------------------------------------

struct CasoPreco {
    // The two flags go into dm.FbPrecoDifCor and dm.FbPrecoDifTam; casas is written to
    // CASASDECVLRUNIT before the call.
    bool difCor, difTam;
    const char* tabela;
    int produto;
    const char* cor;
    const char* tamanho;
    int casas;
    double esperado;
};

// Parameterised form of the fixture: each CasoPreco runs on its own fresh database.
class Precos : public Pedido, public ::testing::WithParamInterface<CasoPreco> {};

// Sets the flags and the decimals, then prices one unit and compares it exactly with the expected
// value.
TEST_P(Precos, ValorUnitarioSegueAPrecedencia) {
    const CasoPreco c = GetParam();
    dm.FbPrecoDifCor = c.difCor;
    dm.FbPrecoDifTam = c.difTam;
    parametro(QStringLiteral("CASASDECVLRUNIT"), QString::number(c.casas));
    const Extended p = ValorUnitario(false, false, QString::fromLatin1(c.tabela), c.produto, 1,
                                     QString::fromLatin1(c.cor), QString::fromLatin1(c.tamanho), 1);
    EXPECT_DOUBLE_EQ(static_cast<double>(p), c.esperado);
}

// Worked cases: T2 has factor 1,1, so P20 gives 100 × 1,1 = 110 and P27, whose row is null, gives
// 10 × 1,1 = 11. P26 at 12,345 with 2 decimals rounds half to even to 12,34. Unknown product 999
// gives 0, while the unknown table ZZ falls back to the base price 100.
INSTANTIATE_TEST_SUITE_P(
    Tabela, Precos,
    ::testing::Values(
        // No table: the base price; a table with a factor and no row: base × factor.
        CasoPreco{false, false, "", 20, "", "", 2, 100}, CasoPreco{false, false, "T1", 20, "", "", 2, 100},
        CasoPreco{false, false, "T2", 20, "", "", 2, 110},
        // A table price wins over the factor.
        CasoPreco{false, false, "T2", 21, "", "", 2, 95},
        // A null price counts as none: base × factor.
        CasoPreco{false, false, "T2", 27, "", "", 2, 11},
        // By colour: exact, then the colour-independent row.
        CasoPreco{true, false, "T1", 22, "01", "", 2, 50}, CasoPreco{true, false, "T1", 22, "02", "", 2, 45},
        // By size: exact, then the size-independent row; size ignored when off.
        CasoPreco{false, true, "T1", 23, "", "P", 2, 30}, CasoPreco{false, true, "T1", 23, "", "G", 2, 28},
        CasoPreco{false, false, "T1", 24, "01", "G", 2, 40},
        // Both on, only a row for any size and colour.
        CasoPreco{true, true, "T1", 24, "01", "P", 2, 40}, CasoPreco{true, true, "T1", 24, "", "", 2, 40},
        // Both on: exact; any colour of this size; any size of this colour; any of both.
        CasoPreco{true, true, "T1", 25, "01", "P", 2, 60}, CasoPreco{true, true, "T1", 25, "02", "P", 2, 52},
        CasoPreco{true, true, "T1", 25, "01", "G", 2, 55}, CasoPreco{true, true, "T1", 25, "02", "G", 2, 50},
        // Rounded to the unit-price decimals, half to even.
        CasoPreco{false, false, "", 26, "", "", 2, 12.34}, CasoPreco{false, false, "", 26, "", "", 3, 12.345},
        // Unknown product or table.
        CasoPreco{false, false, "T1", 999, "", "", 2, 0}, CasoPreco{false, false, "ZZ", 20, "", "", 2, 100}));

// The price row is read again on every call, so a change in CAD0088 between the calls shows at
// once.
TEST_F(Pedido, ValorUnitarioVeAMudancaDePrecoNaChamadaSeguinte) {
    EXPECT_DOUBLE_EQ(static_cast<double>(ValorUnitario(false, false, "T2", 21, 0, {}, {}, 0)), 95);
    sql(QStringLiteral("UPDATE CAD0088 SET PRECO = 97 WHERE CODTABPRECO = 'T2' AND CODPRODUTO = 21"));
    EXPECT_DOUBLE_EQ(static_cast<double>(ValorUnitario(false, false, "T2", 21, 0, {}, {}, 0)), 97);
}

// The precedence as single-row queries, one per step, each taking the first
// row the statement gives: what the price rows read at once must agree with.
Extended precoPorPassos(const QString& tabela, qlonglong produto, const QString& cor, const QString& tamanho, bool difCor,
                        bool difTam) {
    // valorUnico gives the first column of the first row; with no row the null variant reads as 0,
    // which is how an unknown product gets a base price of 0.
    const auto numero = [](const QString& s, const QVariantList& v) {
        return static_cast<Extended>(valorUnico(s, v).toDouble());
    };
    // Colour matching needs both the switch and a colour, while size matching follows the switch
    // alone, so an empty size is compared as the empty string.
    const bool porCor = difCor && !cor.isEmpty();
    const Extended base = numero(QStringLiteral("SELECT COALESCE(PCOVENDA,0) FROM CAD0030 WHERE CODIGO = ?"), {produto});
    // Without a table the unrounded base price is returned, and no table row is looked at.
    if (tabela.isEmpty()) return base;
    const Extended fator = numero(QStringLiteral("SELECT COALESCE(FATOR,0) FROM CAD0028 WHERE CODIGO = ?"), {tabela});
    // A null or zero factor (COALESCE gives 0) leaves the base unchanged; T2 gives base × 1,1.
    Extended preco = fator != 0 ? base * fator : base;
    // Builds one query per precedence step. COALESCE turns a null price into 0, so a null price, a
    // zero price and a missing row all count as "no price" and the next step is tried. LIMIT 1
    // after ORDER BY CODSEQ picks the lowest sequence whatever the insertion order.
    const auto passo = [&](int t, int c) {  // 0 any, 1 equal, 2 null
        QString s = QStringLiteral("SELECT COALESCE(PRECO,0) FROM CAD0088 WHERE CODTABPRECO = ? AND CODPRODUTO = ?");
        QVariantList v{tabela, produto};
        if (t == 1) s += QStringLiteral(" AND CODTAMANHO = ?"), v << tamanho;
        if (t == 2) s += QStringLiteral(" AND CODTAMANHO IS NULL");
        if (c == 1) s += QStringLiteral(" AND CODCOR = ?"), v << cor;
        if (c == 2) s += QStringLiteral(" AND CODCOR IS NULL");
        return numero(s + QStringLiteral(" ORDER BY CODSEQ LIMIT 1"), v);
    };
    const int t = difTam ? 1 : 0, c = porCor ? 1 : 0;
    // Precedence: exact match first, then the colour-null row for the same size, then the
    // size-null row for the same colour, then the row with both null. The last step needs both
    // switches on, even when no colour was given.
    Extended p = passo(t, c);
    if (p == 0 && porCor) p = passo(t, 2);
    if (p == 0 && difTam) p = passo(2, c);
    if (p == 0 && difTam && difCor) p = passo(2, 2);
    // A negative price such as -4 is nonzero and is returned as it is; only zero falls back to the
    // base price times the factor.
    return p != 0 ? p : preco;
}

// Random price rows (null, empty and repeated colours and sizes, null and zero
// prices, rows stored out of CODSEQ order) priced every way: the rows read at
// once, streamed or kept, give what the step queries give.
TEST_F(Pedido, PrecoLidoDeUmaVezIgualAosPassos) {
    // The fixed seed makes the random rows the same on every run, so a failure can be reproduced.
    std::mt19937 gerador(2024);
    const QVariant nulo;
    // Colours are drawn from the first four keys (null, 01, 02, empty). Sizes are null one time in
    // three, otherwise empty, P or G, so empty strings compete with nulls.
    const QVariantList chaves{nulo, QStringLiteral("01"), QStringLiteral("02"), QString(""), QStringLiteral("P"),
                              QStringLiteral("G")};
    // Includes null, zero and negative prices to exercise each fallback.
    const QVariantList precos{nulo, 0.0, 10.0, 20.5, 30.25, -4.0};
    // Products 100 to 159; every seventh one has a null base price, which the steps treat as 0.
    for (int prod = 100; prod < 160; ++prod) {
        sql(QStringLiteral("INSERT INTO CAD0030 (CODIGO, PRODUTO, NOME, CODUNIDADE, PCOVENDA, DESCONTO, ATIVO) "
                           "VALUES (?, ?, 'X', 'UN', ?, 0, 'S')"),
            {prod, QStringLiteral("R%1").arg(prod), prod % 7 == 0 ? nulo : QVariant(7.5 + prod)});
        // Zero to eight rows per product, with CODSEQ 1..n shuffled so that row order in the table
        // differs from sequence order.
        const int n = static_cast<int>(gerador() % 9);
        std::vector<int> seqs(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) seqs[static_cast<size_t>(i)] = i + 1;
        std::shuffle(seqs.begin(), seqs.end(), gerador);
        for (int seq : seqs)
            sql(QStringLiteral("INSERT INTO CAD0088 (CODTABPRECO, CODPRODUTO, CODSEQ, CODCOR, CODTAMANHO, PRECO) "
                               "VALUES (?, ?, ?, ?, ?, ?)"),
                {prod % 2 ? QStringLiteral("T2") : QStringLiteral("T1"), prod, seq, chaves[gerador() % 4],
                 chaves[(gerador() % 3 == 0) ? 0 : 3 + gerador() % 3], precos[gerador() % precos.size()]});
    }
    // Colour 09 and size M match no row, and the empty strings match only empty keys.
    const QStringList cores{QString(), QStringLiteral("01"), QStringLiteral("02"), QStringLiteral("09")};
    const QStringList tamanhos{QString(), QStringLiteral("P"), QStringLiteral("G"), QStringLiteral("M")};
    // No table, two real tables and the unknown ZZ cover every path of the steps.
    for (const QString& tabela : QStringList{QString(), QStringLiteral("T1"), QStringLiteral("T2"), QStringLiteral("ZZ")})
        for (int prod = 100; prod < 160; ++prod) {
            // The rows of one table and product are read once and then priced for all 4 × 16
            // dimension combinations.
            const PrecosProduto lidos = PrecosProduto::ler(tabela, prod);
            for (int dims = 0; dims < 4; ++dims) {
                // Bit 0 of dims turns on colour pricing, bit 1 size pricing.
                dm.FbPrecoDifCor = dims & 1;
                dm.FbPrecoDifTam = dims & 2;
                for (const QString& cor : cores)
                    for (const QString& tam : tamanhos) {
                        const Extended esperado = precoPorPassos(tabela, prod, cor, tam, dm.FbPrecoDifCor, dm.FbPrecoDifTam);
                        SCOPED_TRACE(QStringLiteral("%1/%2 cor '%3' tam '%4' dims %5").arg(tabela).arg(prod).arg(cor, tam).arg(dims).toStdString());
                        ASSERT_EQ(static_cast<double>(lidos.preco(cor, tam, dm.FbPrecoDifCor, dm.FbPrecoDifTam)),
                                  static_cast<double>(esperado));
                        // ValorUnitario must give the step result rounded to the fixture's 2
                        // unit-price decimals.
                        ASSERT_EQ(static_cast<double>(ValorUnitario(true, true, tabela, prod, 1, cor, tam, 1)),
                                  static_cast<double>(ArredondaValor(esperado, 2)));
                    }
            }
        }
}

// Settings are read on a statement kept prepared: a change made meanwhile by
// another thread's connection (the download import) counts at the next call.
TEST_F(Pedido, CasasDoValorUnitarioMudadasPorOutraConexaoValemNaChamadaSeguinte) {
    // 12,345 at 2 decimals gives 12,34; after the other thread writes 3 the same call must give
    // 12,345.
    EXPECT_DOUBLE_EQ(static_cast<double>(ValorUnitario(false, false, {}, 26, 0, {}, {}, 0)), 12.34);
    QThread* outra = QThread::create(
        [] { sql(QStringLiteral("UPDATE SIS0054 SET VALOR = '3' WHERE CONFIG = 'CASASDECVLRUNIT'")); });
    // wait returns only when the update has run, so the second call comes strictly after the
    // change.
    outra->start();
    outra->wait();
    delete outra;
    EXPECT_DOUBLE_EQ(static_cast<double>(ValorUnitario(false, false, {}, 26, 0, {}, {}, 0)), 12.345);
}

// ---- Line totals --------------------------------------------------------------

struct CasoTotal {
    // arredonda goes into FbUsaArredondamentoFinanceiroNaFatura; casas is passed as the decimals
    // argument.
    bool arredonda;
    double qtde, vlrUnit, desconto;
    int casas;
    double esperado;
};

class TotaisItem : public Pedido, public ::testing::WithParamInterface<CasoTotal> {};

// The result is compared within 1e-9, not exactly, because of floating-point products.
TEST_P(TotaisItem, ValorTotalItemTruncaOuArredonda) {
    const CasoTotal c = GetParam();
    dm.FbUsaArredondamentoFinanceiroNaFatura = c.arredonda;
    EXPECT_NEAR(static_cast<double>(ValorTotalItem(c.qtde, c.vlrUnit, c.desconto, c.casas)), c.esperado, 1e-9);
}

// The expected values agree with cutting (or rounding) the gross and the discount each to casas
// before subtracting. Cut: 3 × 3,333 = 9,999 → 9,99, less 0,99 = 9,00. Rounded: 10,00 less 1,00 =
// 9,00. 10 at 33,333 % gives 3,33 off either way, so 6,67. With no discount, 9,999 gives 9,99 cut
// and 10,00 rounded.
INSTANTIATE_TEST_SUITE_P(Modos, TotaisItem,
                         ::testing::Values(CasoTotal{false, 3, 3.333, 10, 2, 9.00}, CasoTotal{true, 3, 3.333, 10, 2, 9.00},
                                           CasoTotal{false, 1, 10, 33.333, 2, 6.67},
                                           CasoTotal{true, 1, 10, 33.333, 2, 6.67},
                                           CasoTotal{false, 1, 9.999, 0, 2, 9.99}, CasoTotal{true, 1, 9.999, 0, 2, 10.00},
                                           CasoTotal{false, 2, 2.675, 0, 2, 5.35}, CasoTotal{true, 1, 2.675, 0, 2, 2.68},
                                           CasoTotal{false, 1, 100, 10, 0, 90}));

// ---- New order and the header steps ------------------------------------------

TEST_F(Pedido, NovoPedidoTemOsValoresPadrao) {
    // A record that is only inserted already has its defaults: today's date at midnight, type P,
    // not sent, not a draft, and the representative 7. CODIGO stays null until the first save.
    TDMFAT0001 m;
    m.cdsTABM1.insert();
    EXPECT_EQ(m.cdsTABM1.value("DATA").toDateTime(), QDateTime(QDate::currentDate(), QTime(0, 0)));
    EXPECT_EQ(t(m.cdsTABM1, "LOGIN"), "LOGIN");
    EXPECT_EQ(t(m.cdsTABM1, "TIPO"), "P");
    EXPECT_EQ(t(m.cdsTABM1, "ENVIADOEMPRESA"), "N");
    // displayText shows the N flag as "Não" under the fixture's locale.
    EXPECT_EQ(m.cdsTABM1.field("ENVIADOEMPRESA").displayText(), "Não");
    EXPECT_EQ(t(m.cdsTABM1, "RASCUNHO"), "N");
    EXPECT_EQ(m.cdsTABM1.value("CODREPRES").toInt(), 7);
    EXPECT_TRUE(m.cdsTABM1.value("CODIGO").isNull());
    EXPECT_TRUE(m.FbTemTabPreco);
}

// The blocked customer aborts the whole insert, not only the field: the record leaves insert mode
// and the set stays empty.
TEST_F(Pedido, ClienteBloqueadoCancelaONovoPedido) {
    TDMFAT0001 m;
    m.cdsTABM1.insert();
    EXPECT_THROW(m.cdsTABM1.setValue("CODPESSOA", 2), AbortSilencioso);
    EXPECT_EQ(textos(), QStringList{"Este cliente está bloqueado. Não é possível executar a operação"});
    EXPECT_FALSE(m.cdsTABM1.editing());
    EXPECT_TRUE(m.cdsTABM1.isEmpty());
}

// The term is copied only after ALTERAFORMAPGTO becomes 'N' and the settings are reloaded. The
// discount 5 is term 2's DESCMAXIMO, and the table T1 comes from customer 1.
TEST_F(Pedido, ClienteTrazPrazoComDescontoETabela) {
    sql(QStringLiteral("UPDATE SIS0001 SET ALTERAFORMAPGTO = 'N'"));
    dm.CarregaDadosFilial();
    TDMFAT0001 m;
    m.cdsTABM1.insert();
    m.cdsTABM1.setValue("CODPESSOA", 1);
    EXPECT_EQ(t(m.cdsTABM1, "NOMEPESSOA"), "CLIENTE UM");
    EXPECT_EQ(t(m.cdsTABM1, "NOMEFANTASIA"), "UM");
    EXPECT_EQ(m.cdsTABM1.value("CODPESSOA_CLIENTE").toInt(), 101);
    EXPECT_EQ(m.cdsTABM1.value("CODPRAZO").toInt(), 2);
    EXPECT_EQ(t(m.cdsTABM1, "NOMEPRAZO"), "30 DIAS");
    EXPECT_DOUBLE_EQ(v(m.cdsTABM1, "DESCONTO"), 5);
    EXPECT_EQ(t(m.cdsTABM1, "CODTABPRECO"), "T1");
    EXPECT_EQ(t(m.cdsTABM1, "NOMETABPRECO"), "TABELA 1");
    EXPECT_EQ(t(m.cdsTABM1, "calcTabPreco"), "T1 - TABELA 1");
    EXPECT_TRUE(textos().isEmpty());
}

// Under the fixture's 'S' the customer's term and discount stay null, but the table T1 is still
// copied.
TEST_F(Pedido, RepresentanteQueEscolhePrazoNaoRecebeOPrazoDoCliente) {
    TDMFAT0001 m;
    m.cdsTABM1.insert();
    m.cdsTABM1.setValue("CODPESSOA", 1);
    EXPECT_TRUE(m.cdsTABM1.value("CODPRAZO").isNull());
    EXPECT_TRUE(m.cdsTABM1.value("DESCONTO").isNull());
    EXPECT_EQ(t(m.cdsTABM1, "CODTABPRECO"), "T1");
    // Choosing the term then applies its maximum discount.
    m.cdsTABM1.setValue("CODPRAZO", 2);
    EXPECT_DOUBLE_EQ(v(m.cdsTABM1, "DESCONTO"), 5);
}

// Each refused code leaves its field null and adds exactly one message; the inactive term 3 is
// refused like an unknown one.
TEST_F(Pedido, CodigosDesconhecidosSaoRecusados) {
    TDMFAT0001 m;
    m.cdsTABM1.insert();
    EXPECT_THROW(m.cdsTABM1.setValue("CODPESSOA", 99), AbortSilencioso);
    EXPECT_TRUE(m.cdsTABM1.value("CODPESSOA").isNull());
    EXPECT_THROW(m.cdsTABM1.setValue("CODPRAZO", 3), AbortSilencioso);  // inactive
    EXPECT_TRUE(m.cdsTABM1.value("CODPRAZO").isNull());
    EXPECT_THROW(m.cdsTABM1.setValue("CODTABPRECO", "XX"), AbortSilencioso);
    EXPECT_TRUE(m.cdsTABM1.value("CODTABPRECO").isNull());
    EXPECT_EQ(textos(), (QStringList{"Cliente não cadastrado.", "Prazo não cadastrado ou não permitido ou Inativo.",
                                     "Tab. Preço não cadastrado(a)."}));
    // Blanks typed as the table mean no table.
    m.cdsTABM1.field("CODTABPRECO").setText("t1");
    // Typed text is uppercased before the lookup, so "t1" finds T1 and its name.
    EXPECT_EQ(t(m.cdsTABM1, "CODTABPRECO"), "T1");
    EXPECT_EQ(t(m.cdsTABM1, "NOMETABPRECO"), "TABELA 1");
    m.cdsTABM1.field("CODTABPRECO").setText("   ");
    EXPECT_TRUE(m.cdsTABM1.value("CODTABPRECO").isNull());
    EXPECT_TRUE(m.cdsTABM1.value("NOMETABPRECO").isNull());
}

// A failing post keeps the record in edit mode and writes nothing to FAT0001.
TEST_F(Pedido, SemItensOPedidoNaoPodeSerGravadoSemCamposObrigatorios) {
    TDMFAT0001 m;
    m.cdsTABM1.insert();
    m.cdsTABM1.setValue("CODPESSOA", 3);
    EXPECT_THROW(m.cdsTABM1.post(), AbortSilencioso);
    EXPECT_EQ(textos(), QStringList{"Campo Prazo não informado"});
    EXPECT_TRUE(m.cdsTABM1.editing());
    EXPECT_EQ(valorUnico("SELECT COUNT(*) FROM FAT0001").toInt(), 0);
}

// ---- Numbering, logging, sent orders --------------------------------------------

TEST_F(Pedido, PrimeiraGravacaoNumeraEGravaNumTalao) {
    // With the counter at 41 the first save takes 42. NUMTALAO joins the code and the device code,
    // and PARCODIGO is set to the new code.
    sql(QStringLiteral("UPDATE CAD0000 SET VALOR = 41 WHERE CODIGO = 'AI_FAT0001_CODIGO'"));
    TDMFAT0001 m;
    novoPedido(m);
    EXPECT_EQ(m.cdsTABM1.value("CODIGO").toInt(), 42);
    EXPECT_EQ(t(m.cdsTABM1, "NUMTALAO"), "42 - AB12");
    EXPECT_EQ(valorUnico("SELECT NUMTALAO FROM FAT0001 WHERE CODIGO = 42").toString(), "42 - AB12");
    EXPECT_EQ(m.cdsTABM1.param("PARCODIGO").toInt(), 42);

    // A second save keeps the number.
    m.cdsTABM1.edit();
    m.cdsTABM1.setValue("OBS", "segunda");
    m.cdsTABM1.post();
    EXPECT_EQ(m.cdsTABM1.value("CODIGO").toInt(), 42);
    EXPECT_EQ(valorUnico("SELECT VALOR FROM CAD0000 WHERE CODIGO = 'AI_FAT0001_CODIGO'").toInt(), 42);
    EXPECT_EQ(valorUnico("SELECT OBS FROM FAT0001 WHERE CODIGO = 42").toString(), "segunda");
}

// Counter 1234567889 gives code 1234567890; "1234567890 - AB12" has 17 characters, and keeping the
// first 15 gives "1234567890 - AB".
TEST_F(Pedido, NumTalaoECortadoEm15Caracteres) {
    sql(QStringLiteral("UPDATE CAD0000 SET VALOR = 1234567889 WHERE CODIGO = 'AI_FAT0001_CODIGO'"));
    TDMFAT0001 m;
    novoPedido(m);
    EXPECT_EQ(t(m.cdsTABM1, "NUMTALAO"), "1234567890 - AB");
}

// Three log rows are expected: insert, change and deletion.
TEST_F(Pedido, GravacoesEExclusaoSaoRegistradasNoLog) {
    TDMFAT0001 m;
    novoPedido(m);
    // The date in the log description uses the dd/MM/yyyy form.
    const QString data = QDate::currentDate().toString("dd/MM/yyyy");
    item(m, "P10", 2);
    m.cdsTABM1.post();
    m.cdsTABM1.deleteRecord();

    // ROWID order is insertion order, so the rows come back as the operations happened.
    QSqlQuery q = executarSQL("SELECT OPERACAO, MODULO, VALORCHAVE, DESCRICAO, LOGIN FROM SIS0005 ORDER BY ROWID");
    QStringList linhas;
    while (q.next())
        linhas << QStringList{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
                              q.value(4).toString()}
                      .join('|');
    // The total is empty in the first two rows and 200 (2 × 100) only in the deletion row.
    const QString antes = "Pedido de venda - Código: 1Cód. Cliente: 103Data Pedido: " + data + "Total Liq.: ";
    EXPECT_EQ(linhas, (QStringList{"I|FAT0001|1|" + antes + "|LOGIN",
                                   // a change is described as the order was when editing began
                                   "A|FAT0001|1|" + antes + "|LOGIN",
                                   // one row per deletion, with the order's number
                                   "E|FAT0001|1|" + antes + "200|LOGIN"}));
    // Deleting the order also removes its items from FAT0002.
    EXPECT_EQ(valorUnico("SELECT COUNT(*) FROM FAT0001").toInt(), 0);
    EXPECT_EQ(valorUnico("SELECT COUNT(*) FROM FAT0002").toInt(), 0);
}

// An unsent order that the company already answered with status history (a
// re-send returned it to "N"): deleting it takes items and history with it,
// and the log says so once.
TEST_F(Pedido, ExclusaoDePedidoComHistorico) {
    // Rows 1 and 2 of CAD0125 belong to the order; row 3 belongs to order 999 and must survive the
    // deletion.
    TDMFAT0001 m;
    novoPedido(m);
    item(m, "P10", 2);
    m.cdsTABM1.post();
    const int codigo = m.cdsTABM1.value("CODIGO").toInt();
    sql(QStringLiteral("INSERT INTO CAD0124 (CODIGO, NOME) VALUES (1, 'RECEBIDO'), (2, 'FATURADO')"));
    sql(QStringLiteral("INSERT INTO CAD0125 (CODIGO, CODPEDIDO, DATA, STATUS) VALUES "
                       "(1, ?, '2024-03-01 10:00:00', 1), (2, ?, '2024-03-02 10:00:00', 2), (3, 999, NULL, 1)"),
        {codigo, codigo});
    // Reloading the order fills cdsTABD2 with its two history rows.
    m.PesquisaRapida(codigo);
    ASSERT_EQ(m.cdsTABD2.recordCount(), 2);
    // Log and dialogs are cleared so that only what the deletion produces is checked.
    sql(QStringLiteral("DELETE FROM SIS0005"));
    dialogos().limpar();

    m.cdsTABM1.deleteRecord();
    EXPECT_EQ(textos(), QStringList());
    EXPECT_TRUE(m.cdsTABM1.isEmpty());
    // No pending changes may remain after the deletion.
    EXPECT_EQ(m.cdsTABM1.changeCount(), 0);
    EXPECT_EQ(valorUnico("SELECT COUNT(*) FROM FAT0001").toInt(), 0);
    EXPECT_EQ(valorUnico("SELECT COUNT(*) FROM FAT0002").toInt(), 0);
    EXPECT_EQ(valorUnico("SELECT GROUP_CONCAT(CODPEDIDO) FROM CAD0125").toString(), "999");
    EXPECT_EQ(valorUnico("SELECT GROUP_CONCAT(OPERACAO || '|' || VALORCHAVE) FROM SIS0005").toString(),
              "E|" + QString::number(codigo));
}

// The sent flag is set in the database and the order reloaded, so the module sees it as sent.
TEST_F(Pedido, PedidoEnviadoRecusaEdicaoItensEExclusao) {
    TDMFAT0001 m;
    novoPedido(m);
    item(m, "P10", 1);
    m.cdsTABM1.post();
    const int codigo = m.cdsTABM1.value("CODIGO").toInt();
    sql(QStringLiteral("UPDATE FAT0001 SET ENVIADOEMPRESA = 'S'"));
    m.PesquisaRapida(codigo);
    ASSERT_EQ(m.cdsTABD1.recordCount(), 1);
    dialogos().limpar();

    // Each of the six attempts aborts with a message: five with the plain text, and the deletion
    // with its own longer text.
    EXPECT_THROW(m.cdsTABM1.edit(), AbortSilencioso);
    EXPECT_THROW(m.cdsTABD1.edit(), AbortSilencioso);
    EXPECT_THROW(m.cdsTABD1.append(), AbortSilencioso);
    EXPECT_THROW(m.cdsTABD1.deleteRecord(), AbortSilencioso);
    EXPECT_THROW(m.AdicionaQtde(1), AbortSilencioso);
    EXPECT_THROW(m.cdsTABM1.deleteRecord(), AbortSilencioso);
    const QString enviado = "Pedido já enviado para a empresa.";
    EXPECT_EQ(textos(), (QStringList{enviado, enviado, enviado, enviado, enviado,
                                     "Pedido já enviado para a empresa. Não é permitido excluir."}));
    EXPECT_FALSE(m.cdsTABM1.editing());
    EXPECT_FALSE(m.cdsTABD1.editing());
    // Nothing changed, in memory or in FAT0002.
    EXPECT_EQ(m.cdsTABD1.recordCount(), 1);
    EXPECT_EQ(valorUnico("SELECT COUNT(*) FROM FAT0002").toInt(), 1);
    EXPECT_EQ(valorUnico("SELECT QTDE FROM FAT0002").toDouble(), 1);
}

// An unknown number leaves the set empty and shows one message.
TEST_F(Pedido, PesquisaDeNumeroInexistente) {
    TDMFAT0001 m;
    m.PesquisaRapida(77);
    EXPECT_TRUE(m.cdsTABM1.isEmpty());
    EXPECT_EQ(textos(), QStringList{"Código não cadastrado"});
}

// ---- Items -----------------------------------------------------------------------

TEST_F(Pedido, ItemDePedidoNuncaGravadoERecusado) {
    // The header is still being inserted and was never saved, so the item has no CODPEDIDO and its
    // post is refused.
    TDMFAT0001 m;
    m.cdsTABM1.insert();
    m.cdsTABM1.setValue("CODPESSOA", 3);
    m.cdsTABM1.setValue("CODPRAZO", 1);
    m.cdsTABD1.append();
    m.cdsTABD1.setValue("PRODUTO", "P10");
    m.cdsTABD1.setValue("QTDE", 1);
    EXPECT_THROW(m.cdsTABD1.post(), AbortSilencioso);
    EXPECT_EQ(textos(), QStringList{"Campo CODPEDIDO não informado"});
}

// With no header record at all, appending an item is refused.
TEST_F(Pedido, SemPedidoAbertoNaoSeIncluiItem) {
    TDMFAT0001 m;
    EXPECT_THROW(m.cdsTABD1.append(), AbortSilencioso);
    EXPECT_EQ(textos(), QStringList{"Registro mestre não informado."});
}

// With table T2 on the order, P10 takes T2's row price 120 as both VLRUNIT and VLRUNITORIGINAL;
// the item is numbered 1 and totals 2 × 120.
TEST_F(Pedido, ProdutoPreencheItemEDesconhecidoCancelaAEntrada) {
    TDMFAT0001 m;
    novoPedido(m, 3, 1, "T2");
    m.cdsTABD1.append();
    m.cdsTABD1.setValue("PRODUTO", "P10");
    EXPECT_EQ(t(m.cdsTABD1, "NOMEPRODUTO"), "CAMISA");
    EXPECT_EQ(m.cdsTABD1.value("CODPRODUTO").toInt(), 10);
    EXPECT_EQ(t(m.cdsTABD1, "UNIDADE"), "UN");
    EXPECT_EQ(t(m.cdsTABD1, "CODTABPRECO"), "T2");
    EXPECT_DOUBLE_EQ(v(m.cdsTABD1, "VLRUNIT"), 120);
    EXPECT_DOUBLE_EQ(v(m.cdsTABD1, "VLRUNITORIGINAL"), 120);
    m.cdsTABD1.setValue("QTDE", 2);
    m.cdsTABD1.post();
    EXPECT_EQ(m.cdsTABD1.value("CODITEM").toInt(), 1);
    EXPECT_EQ(t(m.cdsTABD1, "calcProduto"), "P10 - CAMISA");
    EXPECT_DOUBLE_EQ(v(m.cdsTABD1, "calcTotalItem"), 240);

    // An inactive product: the new item disappears.
    m.cdsTABD1.append();
    EXPECT_THROW(m.cdsTABD1.setValue("PRODUTO", "P12"), AbortSilencioso);
    EXPECT_FALSE(m.cdsTABD1.editing());
    EXPECT_EQ(m.cdsTABD1.recordCount(), 1);
    // An edited item returns to its values.
    m.cdsTABD1.edit();
    EXPECT_THROW(m.cdsTABD1.setValue("PRODUTO", "NAOEXISTE"), AbortSilencioso);
    EXPECT_EQ(t(m.cdsTABD1, "PRODUTO"), "P10");
    EXPECT_EQ(m.cdsTABD1.value("CODPRODUTO").toInt(), 10);
    EXPECT_EQ(textos(), (QStringList{"Produto não cadastrado.", "Produto não cadastrado."}));
}

// FeDescMax 30 leaves room for the stacked discounts. The new item starts with TA's 10, P11 adds
// its own 5 to give 15, and setting P11 again adds 5 more, giving 20.
TEST_F(Pedido, DescontoDoProdutoSomaAoDaTabela) {
    dm.FeDescMax = 30;
    TDMFAT0001 m;
    novoPedido(m, 3, 1, "TA");
    m.PesquisaRapida(m.cdsTABM1.value("CODIGO"));  // DESCONTOTABPRECO is read with the order
    m.cdsTABD1.append();
    EXPECT_DOUBLE_EQ(v(m.cdsTABD1, "DESCONTO"), 10);
    m.cdsTABD1.setValue("PRODUTO", "P11");
    EXPECT_DOUBLE_EQ(v(m.cdsTABD1, "DESCONTO"), 15);
    m.cdsTABD1.setValue("PRODUTO", "P11");
    EXPECT_DOUBLE_EQ(v(m.cdsTABD1, "DESCONTO"), 20);
}

// Colour and size are turned on in the settings, which take effect only after CarregaDadosFilial.
TEST_F(Pedido, CorETamanhoDoProdutoESuspensao) {
    parametro("USACOR", "S");
    parametro("USATAMANHO", "S");
    dm.CarregaDadosFilial();
    TDMFAT0001 m;
    novoPedido(m);
    m.cdsTABD1.append();
    m.cdsTABD1.setValue("PRODUTO", "P11");
    EXPECT_THROW(m.cdsTABD1.setValue("CODCOR", "99"), AbortSilencioso);
    m.cdsTABD1.setValue("CODCOR", "02");  // inactive for the product
    EXPECT_TRUE(m.cdsTABD1.value("CODCOR").isNull());
    EXPECT_TRUE(m.cdsTABD1.value("NOMECOR").isNull());
    m.cdsTABD1.setValue("CODCOR", "01");
    EXPECT_EQ(t(m.cdsTABD1, "NOMECOR"), "AZUL");
    m.cdsTABD1.setValue("CODTAMANHO", "G");  // inactive for the product
    EXPECT_TRUE(m.cdsTABD1.value("CODTAMANHO").isNull());
    m.cdsTABD1.setValue("QTDE", 1);
    // With sizes on and the size cleared, the post fails on the required size.
    EXPECT_THROW(m.cdsTABD1.post(), AbortSilencioso);  // size required
    EXPECT_EQ(textos(), (QStringList{"Cód. Cor não cadastrado(a).", "Cor não cadastrada ou inativa para este produto.",
                                     "Tamanho não cadastrado ou inativo para este produto.",
                                     "Campo Tamanho não informado"}));
    // The refused item is cancelled and the messages cleared before the suspension part.
    m.cdsTABD1.cancel();
    dialogos().limpar();

    // Product 10 in colour 02 and size G is suspended; 01/G is explicitly active.
    item(m, "P10", 1, "01", "G");
    m.cdsTABD1.append();
    m.cdsTABD1.setValue("PRODUTO", "P10");
    m.cdsTABD1.setValue("CODCOR", "02");
    m.cdsTABD1.setValue("CODTAMANHO", "G");
    m.cdsTABD1.setValue("QTDE", 1);
    EXPECT_THROW(m.cdsTABD1.post(), AbortSilencioso);
    EXPECT_EQ(textos(), QStringList{"O produto P10 de cor \"02\" e tamanho \"G\" está inativo para vendas.\r\n"
                                    "Não é possível vender este item."});
}

// With only colours on, the 02/G suspension is not checked and the item posts without a message.
TEST_F(Pedido, SuspensaoSoValeComCorETamanho) {
    parametro("USACOR", "S");
    dm.CarregaDadosFilial();
    TDMFAT0001 m;
    novoPedido(m);
    m.cdsTABD1.append();
    m.cdsTABD1.setValue("PRODUTO", "P10");
    m.cdsTABD1.setValue("CODCOR", "02");
    m.cdsTABD1.setValue("CODTAMANHO", "G");
    m.cdsTABD1.setValue("QTDE", 1);
    EXPECT_FALSE(m.ChecaSeProdutoSuspensoVenda());
    m.cdsTABD1.post();
    EXPECT_TRUE(textos().isEmpty());
}

// With per-item tables on, changing QTDE rereads the price, so the typed 150 goes back to T1's
// 100.
TEST_F(Pedido, QuantidadeRelePrecoETabelaDoItem) {
    dm.FbTabPrecoItem = true;
    TDMFAT0001 m;
    novoPedido(m, 3, 1, "T1");
    m.cdsTABD1.append();
    m.cdsTABD1.setValue("PRODUTO", "P10");
    m.cdsTABD1.setValue("QTDE", 2);
    m.cdsTABD1.setValue("VLRUNIT", 150);  // typed above the table
    m.cdsTABD1.setValue("QTDE", 3);
    EXPECT_DOUBLE_EQ(v(m.cdsTABD1, "VLRUNIT"), 100);
    // The item's own table reprices it.
    m.cdsTABD1.setValue("CODTABPRECO", "T2");
    EXPECT_EQ(t(m.cdsTABD1, "NOMETABPRECO"), "TABELA 2");
    EXPECT_DOUBLE_EQ(v(m.cdsTABD1, "VLRUNIT"), 120);
    m.cdsTABD1.setValue("CODTABPRECO", QVariant());
    EXPECT_DOUBLE_EQ(v(m.cdsTABD1, "VLRUNIT"), 100);  // base price
    m.cdsTABD1.post();
    EXPECT_TRUE(m.cdsTABD1.value("CODTABPRECO").isNull());
}

// ---- Discount limits ---------------------------------------------------------------

TEST_F(Pedido, LimiteDeDescontoEOMaiorEntreDescMaxEATabela) {
    // Limit cases: FeDescMax 0 with a table without a discount gives 100, that is no limit;
    // otherwise the larger of FeDescMax and the table's discount wins, so 5 against T8's 8 gives 8
    // and 10 against 8 gives 10.
    struct Caso {
        double descMax;
        const char* tabela;
        double limite;
    };
    for (const Caso c : {Caso{0, "T1", 100}, Caso{5, "T8", 8}, Caso{10, "T8", 10}, Caso{8, "T8", 8}, Caso{0, "", 100}}) {
        dm.FeDescMax = c.descMax;
        TDMFAT0001 m;
        novoPedido(m, 3, 1, QString::fromLatin1(c.tabela));
        // The order is reloaded so the table discount is read with it before the limit is
        // computed.
        m.PesquisaRapida(m.cdsTABM1.value("CODIGO"));
        EXPECT_DOUBLE_EQ(static_cast<double>(m.DescontoMaximoPermitido()), c.limite) << c.descMax << " " << c.tabela;
    }
}

// A 10 % limit: the item's 10 is accepted and VLRBRUTO is already net of it (90).
TEST_F(Pedido, DescontosAlemDoLimiteSaoRecusados) {
    dm.FeDescMax = 10;
    TDMFAT0001 m;
    novoPedido(m);
    m.cdsTABD1.append();
    m.cdsTABD1.setValue("PRODUTO", "P10");
    m.cdsTABD1.setValue("QTDE", 1);
    EXPECT_THROW(m.cdsTABD1.setValue("DESCONTO", 11), AbortSilencioso);
    EXPECT_TRUE(m.cdsTABD1.value("DESCONTO").isNull());
    m.cdsTABD1.setValue("DESCONTO", 10);
    m.cdsTABD1.post();
    EXPECT_DOUBLE_EQ(v(m.cdsTABM1, "VLRBRUTO"), 90);

    // 100,00 at 10 % and an order discount of 1: 89,10 lies below the floor 90,00.
    EXPECT_THROW(m.cdsTABM1.setValue("DESCONTO", 1), AbortSilencioso);
    EXPECT_TRUE(m.cdsTABM1.value("DESCONTO").isNull());
    // A general discount of 11 is over the limit and refused as a whole.
    EXPECT_THROW(m.AplicarDescontoGeral(11), AbortSilencioso);
    EXPECT_EQ(textos(), (QStringList{"Desconto não permitido. Máximo permitido: 10",
                                     "Desconto não permitido. Ultrapassou o limite permitido no produto: P10",
                                     "Desconto não permitido. Ultrapassou o limite de 10"}));
    // With both refused discounts left null, the saved net stays 90.
    m.cdsTABM1.post();
    EXPECT_DOUBLE_EQ(valorUnico("SELECT VLRLIQUIDO FROM FAT0001").toDouble(), 90);
}

// A typed price below the original counts as a discount: 80 against 100 is 20 %, which is refused
// while the item stays in edit mode. 87,5 is exactly 12,5 % and is accepted.
TEST_F(Pedido, PrecoDigitadoAbaixoDoOriginalContaComoDesconto) {
    dm.FeDescMax = 12.5;
    TDMFAT0001 m;
    novoPedido(m);
    m.cdsTABD1.append();
    m.cdsTABD1.setValue("PRODUTO", "P10");
    m.cdsTABD1.setValue("QTDE", 1);
    m.cdsTABD1.setValue("VLRUNIT", 80);
    EXPECT_THROW(m.cdsTABD1.post(), AbortSilencioso);
    EXPECT_TRUE(m.cdsTABD1.editing());
    m.cdsTABD1.setValue("VLRUNIT", 87.5);
    m.cdsTABD1.post();
    // An extra 13 % on the item is then refused; the message shows the limit as "12,5" under the
    // locale.
    EXPECT_THROW(m.cdsTABD1.edit(); m.cdsTABD1.setValue("DESCONTO", 13), AbortSilencioso);
    EXPECT_EQ(textos(), (QStringList{"Desconto não permitido. Ultrapassou o limite permitido no produto: P10",
                                     "Desconto não permitido. Máximo permitido: 12,5"}));
}

// A discount exactly at the limit, on the table price, is accepted in both
// rounding modes even when the cut or rounded money values leave the net a
// fraction of a cent below the exact floor; a real excess is refused.
struct CasoLimite {
    // preco is written into P13's base price; descPedido 0 means the order discount is not set at
    // all.
    bool arredonda;
    double preco;
    int casasVlrUnit;
    double qtde, descItem, descPedido;
    bool aceito;
};

class LimiteExato : public Pedido, public ::testing::WithParamInterface<CasoLimite> {};

TEST_P(LimiteExato, DescontoNoLimiteEAceitoEAlemDeleRecusado) {
    const CasoLimite c = GetParam();
    dm.FeDescMax = 10;
    dm.FbUsaArredondamentoFinanceiroNaFatura = c.arredonda;
    parametro(QStringLiteral("CASASDECVLRUNIT"), QString::number(c.casasVlrUnit));
    sql(QStringLiteral("UPDATE CAD0030 SET PCOVENDA = ? WHERE CODIGO = 13"), {c.preco});
    TDMFAT0001 m;
    novoPedido(m);
    item(m, "P13", c.qtde);
    // The first abort from the item discount or the order discount marks the case as refused;
    // messages appear exactly when it is refused.
    bool aceito = true;
    try {
        m.cdsTABD1.edit();
        m.cdsTABD1.setValue("DESCONTO", c.descItem);
        m.cdsTABD1.post();
        if (c.descPedido != 0) m.cdsTABM1.setValue("DESCONTO", c.descPedido);
    } catch (const AbortSilencioso&) {
        aceito = false;
    }
    EXPECT_EQ(aceito, c.aceito) << textos().join(" | ").toStdString();
    EXPECT_EQ(textos().isEmpty(), c.aceito);
}

// Refused cases: 100 at 10 % plus 1 % gives 89,10 below 90. 3 × 33,335 = 100,005 is cut to 100,00,
// and 10 % then 0,1 % gives 89,91 against the floor 90,0045.
INSTANTIATE_TEST_SUITE_P(
    Casos, LimiteExato,
    ::testing::Values(
        // 10,05 at 10 %: 9,045 rounds half to even to 9,04.
        CasoLimite{true, 10.05, 2, 1, 10, 0, true},
        // 3 × 33,335 at 10 %: the cut gross 100,00 less 10,00 against the floor 90,0045.
        CasoLimite{false, 33.335, 3, 3, 10, 0, true}, CasoLimite{true, 33.335, 3, 3, 10, 0, true},
        // The limit taken by the order discount: 100,00 (cut from 100,009) less 10 %.
        CasoLimite{false, 100.009, 3, 1, 0, 10, true}, CasoLimite{false, 10.05, 2, 1, 0, 10, true},
        // Both discounts together beyond the limit.
        CasoLimite{false, 100, 2, 1, 10, 1, false}, CasoLimite{true, 10.05, 2, 1, 10, 1, false},
        CasoLimite{false, 33.335, 3, 3, 10, 0.1, false}));

// A zero quantity passes on the item and is refused only when the header is saved, which stays in
// edit mode.
TEST_F(Pedido, QuantidadeZeradaImpedeGravarOPedido) {
    TDMFAT0001 m;
    novoPedido(m);
    item(m, "P10", 0);
    EXPECT_THROW(m.cdsTABM1.post(), AbortSilencioso);
    EXPECT_EQ(textos(), QStringList{"Quantidade não informada no produto P10"});
    EXPECT_TRUE(m.cdsTABM1.editing());
}

// ---- Totals and repricing -------------------------------------------------------------

TEST_F(Pedido, ItemDevolvidoSubtraiDoTotal) {
    // Marking P13 as returned keeps its line total 30 but takes it out of the gross: 100 - 30 =
    // 70. An order discount of 10 % then gives 63 net and 7 of discount.
    TDMFAT0001 m;
    novoPedido(m);
    item(m, "P10", 1);
    item(m, "P13", 1);
    m.cdsTABD1.edit();
    m.cdsTABD1.setValue("DEVOLVEU", "S");
    m.cdsTABD1.post();
    EXPECT_DOUBLE_EQ(v(m.cdsTABD1, "calcTotalItem"), 30);
    EXPECT_DOUBLE_EQ(v(m.cdsTABM1, "VLRBRUTO"), 70);
    m.cdsTABM1.setValue("DESCONTO", 10);
    EXPECT_DOUBLE_EQ(v(m.cdsTABM1, "VLRLIQUIDO"), 63);
    EXPECT_DOUBLE_EQ(v(m.cdsTABM1, "calcVlrDesconto"), 7);
    m.cdsTABM1.post();
    EXPECT_DOUBLE_EQ(valorUnico("SELECT VLRBRUTO FROM FAT0001").toDouble(), 70);
    EXPECT_DOUBLE_EQ(valorUnico("SELECT VLRLIQUIDO FROM FAT0001").toDouble(), 63);
}

// Both modes run on fresh modules, each with P10 at 3,333 and three decimals; 3 × 3,333 at 10 %
// gives 9,00 as in TotaisItem.
TEST_F(Pedido, TotalDoPedidoSegueOModoDeArredondamento) {
    for (const bool arredonda : {false, true}) {
        dm.FbUsaArredondamentoFinanceiroNaFatura = arredonda;
        sql("UPDATE CAD0030 SET PCOVENDA = 3.333 WHERE CODIGO = 10");
        parametro("CASASDECVLRUNIT", "3");
        TDMFAT0001 m;
        novoPedido(m);
        item(m, "P10", 3);
        m.cdsTABD1.edit();
        m.cdsTABD1.setValue("DESCONTO", 10);
        m.cdsTABD1.post();
        EXPECT_DOUBLE_EQ(v(m.cdsTABM1, "VLRBRUTO"), 9.00) << arredonda;
        // 9,00 less 3,333 %: the discount 0,29997 cut to 0,29 gives 8,71; 8,70003 rounded gives 8,70.
        m.cdsTABM1.setValue("DESCONTO", 3.333);
        EXPECT_DOUBLE_EQ(v(m.cdsTABM1, "VLRLIQUIDO"), arredonda ? 8.70 : 8.71) << arredonda;
        // 0,999 equals the uncut gross 9,999 less the line total 9,00.
        EXPECT_NEAR(v(m.cdsTABD1, "calcVlrDescTotal"), 0.999, 1e-9) << arredonda;
    }
}

// Deleting the only item brings both totals to 0, and the save writes 0 with no items left.
TEST_F(Pedido, PedidoSemItensMostraTotaisZerados) {
    TDMFAT0001 m;
    novoPedido(m);
    item(m, "P10", 2);
    m.cdsTABM1.post();
    EXPECT_DOUBLE_EQ(v(m.cdsTABM1, "VLRBRUTO"), 200);
    m.cdsTABD1.deleteRecord();
    EXPECT_DOUBLE_EQ(v(m.cdsTABM1, "VLRBRUTO"), 0);
    EXPECT_DOUBLE_EQ(v(m.cdsTABM1, "VLRLIQUIDO"), 0);
    m.cdsTABM1.post();
    EXPECT_DOUBLE_EQ(valorUnico("SELECT VLRBRUTO FROM FAT0001").toDouble(), 0);
    EXPECT_EQ(valorUnico("SELECT COUNT(*) FROM FAT0002").toInt(), 0);
}

// Under T1: P10 100, P21 base 100 × 2 (no T1 row) and P20 100, in all 400.
TEST_F(Pedido, TrocaDeTabelaRecalculaOsItens) {
    TDMFAT0001 m;
    novoPedido(m, 3, 1, "T1");
    item(m, "P10", 1);
    item(m, "P21", 2);
    item(m, "P20", 1);
    EXPECT_DOUBLE_EQ(v(m.cdsTABM1, "VLRBRUTO"), 400);

    // Switching to T2 reprices every item: P10 by its row 120, P21 by its row 95, P20 by the
    // factor, 100 × 1,1 = 110.
    m.cdsTABM1.setValue("CODTABPRECO", "T2");
    std::vector<double> precos;
    for (int i = 0; i < m.cdsTABD1.recordCount(); ++i)
        precos.push_back(m.cdsTABD1.valueAt(i, m.cdsTABD1.fieldIndex("VLRUNIT")).toDouble());
    EXPECT_EQ(precos, (std::vector<double>{120, 95, 110}));
    // The repricing walks all items and leaves the cursor at the end.
    EXPECT_TRUE(m.cdsTABD1.eof());
    EXPECT_DOUBLE_EQ(v(m.cdsTABM1, "VLRBRUTO"), 120 + 190 + 110);
    // The items keep their own table; only the prices change.
    EXPECT_EQ(m.cdsTABD1.valueAt(0, m.cdsTABD1.fieldIndex("CODTABPRECO")).toString(), "T1");
    EXPECT_DOUBLE_EQ(m.cdsTABD1.valueAt(0, m.cdsTABD1.fieldIndex("VLRUNITORIGINAL")).toDouble(), 120);

    // Clearing the table reprices from the base prices.
    m.cdsTABM1.setValue("CODTABPRECO", QVariant());
    // With no table every item goes back to its base price, and the stored items add up to 400.
    EXPECT_DOUBLE_EQ(v(m.cdsTABM1, "VLRBRUTO"), 100 + 200 + 100);
    m.cdsTABM1.post();
    EXPECT_DOUBLE_EQ(valorUnico("SELECT SUM(VLRUNIT * QTDE) FROM FAT0002").toDouble(), 400);
}

// Under T2, P10 costs 120 and P13 costs 30 × 1,1 = 33; three P13 at 10 % give 89,10. The order's 1
// % fits in FeDescMax 20.
TEST_F(Pedido, RepreciarParaNoItemQueFalhaNoLimite) {
    dm.FeDescMax = 20;
    TDMFAT0001 m;
    novoPedido(m, 3, 1, "T2");
    item(m, "P10", 1);  // 120 in T2, 100 in T1
    item(m, "P13", 3);  // 30 × 1,1 in T2
    m.cdsTABD1.edit();
    m.cdsTABD1.setValue("DESCONTO", 10);
    m.cdsTABD1.post();
    m.cdsTABM1.setValue("DESCONTO", 1);
    EXPECT_DOUBLE_EQ(v(m.cdsTABM1, "VLRBRUTO"), 120 + 89.10);
    EXPECT_TRUE(textos().isEmpty());

    // The company lowers its limit to 10: the item's 10 % with the order's 1 %
    // now go beyond it, and the repricing stops there.
    dm.FeDescMax = 10;
    // P10 is repriced first and passes; P13 then fails with 10 % + 1 % over the new limit of 10,
    // and the header keeps T2.
    EXPECT_THROW(m.cdsTABM1.setValue("CODTABPRECO", "T1"), AbortSilencioso);
    EXPECT_EQ(textos(), QStringList{"Desconto não permitido. Ultrapassou o limite permitido no produto: P13"});
    EXPECT_EQ(t(m.cdsTABM1, "CODTABPRECO"), "T2");
    // The items before the failing one keep their new prices, and the totals
    // are theirs with the failing item as it was.
    EXPECT_DOUBLE_EQ(m.cdsTABD1.valueAt(0, m.cdsTABD1.fieldIndex("VLRUNIT")).toDouble(), 100);
    EXPECT_DOUBLE_EQ(v(m.cdsTABM1, "VLRBRUTO"), 100 + 89.10);
}

TEST_F(Pedido, ClienteComTabelaRepreciaOsItens) {
    // Customer 1 is given table T2, so choosing that customer brings T2 and reprices the items
    // already entered.
    sql("UPDATE CAD0011 SET CODTABPRECO = 'T2' WHERE CODIGO = 1");
    TDMFAT0001 m;
    novoPedido(m);
    item(m, "P10", 1);
    EXPECT_DOUBLE_EQ(v(m.cdsTABM1, "VLRBRUTO"), 100);
    m.cdsTABM1.setValue("CODPESSOA", 1);
    EXPECT_EQ(t(m.cdsTABM1, "CODTABPRECO"), "T2");
    EXPECT_DOUBLE_EQ(m.cdsTABD1.valueAt(0, m.cdsTABD1.fieldIndex("VLRUNIT")).toDouble(), 120);
    EXPECT_DOUBLE_EQ(v(m.cdsTABM1, "VLRBRUTO"), 120);
}

// AdicionaQtde adds to every item: 1 + 3 = 4 and 2 + 3 = 5, so the gross is 4 × 100 + 5 × 30 =
// 550.
TEST_F(Pedido, AdicionaQtdeEmTodosOsItens) {
    TDMFAT0001 m;
    novoPedido(m);
    item(m, "P10", 1);
    item(m, "P13", 2);
    m.AdicionaQtde(3);
    EXPECT_DOUBLE_EQ(m.cdsTABD1.valueAt(0, m.cdsTABD1.fieldIndex("QTDE")).toDouble(), 4);
    EXPECT_DOUBLE_EQ(m.cdsTABD1.valueAt(1, m.cdsTABD1.fieldIndex("QTDE")).toDouble(), 5);
    EXPECT_DOUBLE_EQ(v(m.cdsTABM1, "VLRBRUTO"), 400 + 150);
}

// History shows the status name taken from CAD0124, the date as dd/MM/yyyy hh:mm and CODPEDPARCIAL
// padded to six digits; editing and appending history rows both abort.
TEST_F(Pedido, HistoricoDoPedidoESomenteLeitura) {
    TDMFAT0001 m;
    novoPedido(m);
    item(m, "P10", 1);
    m.cdsTABM1.post();
    const int codigo = m.cdsTABM1.value("CODIGO").toInt();
    sql("INSERT INTO CAD0124 (CODIGO, NOME) VALUES (1, 'FATURADO')");
    sql("INSERT INTO CAD0125 (CODIGO, CODPEDIDO, DATA, STATUS, CODPEDPARCIAL) VALUES (1, ?, '2024-03-05 14:30:00', 1, 12)",
        {codigo});
    m.PesquisaRapida(codigo);
    ASSERT_EQ(m.cdsTABD2.recordCount(), 1);
    EXPECT_EQ(t(m.cdsTABD2, "STATUS"), "FATURADO");
    EXPECT_EQ(m.cdsTABD2.field("DATA").displayText(), "05/03/2024 14:30");
    EXPECT_EQ(m.cdsTABD2.field("CODPEDPARCIAL").displayText(), "000012");
    EXPECT_THROW(m.cdsTABD2.edit(), AbortSilencioso);
    EXPECT_THROW(m.cdsTABD2.append(), AbortSilencioso);
}

} // namespace
