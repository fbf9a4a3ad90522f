// The order entry screens on a large company: loading a product of 20 colours
// × 10 sizes into the colour × size grid, F8 writing its 200 cells into the
// order (items created, priced, totals recomputed), adding 100 chosen products
// one item at a time as the multi-product search does, and opening an order of
// 500 items. Each next to a raw baseline over the same rows in the same run.
//
//   bench_matriz [repetições, padrão 5]
#include "db/Esquema.h"
#include "db/Migracoes.h"
#include "db/UBD.h"
#include "db/UDMPrincipal.h"
#include "orders/FAT0001DM.h"
#include "orders/UDMLancaProdutos.h"
#include "platform/dialogs/DialogsRoteirizados.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

using namespace kivaro;

namespace {

// Only product 1 gets the full 20 × 10 grid (200 cells, the case F8 writes). Every other product
// gets 2 colours × 3 sizes, so the 2000 products hold 200 + 1999 × 6 = 12194 price rows.
constexpr int kCores = 20;
constexpr int kTamanhos = 10;
constexpr int kProdutos = 2000;

// Fixed-width, zero-padded codes: cor(3) gives "C03", tamanho(9) gives "T09" and produto(1) gives
// "P000001", so string order matches numeric order.
QString cor(int c) { return QStringLiteral("C%1").arg(c, 2, 10, QLatin1Char('0')); }
QString tamanho(int s) { return QStringLiteral("T%1").arg(s, 2, 10, QLatin1Char('0')); }
QString produto(int p) { return QStringLiteral("P%1").arg(p, 6, 10, QLatin1Char('0')); }

// Everything is inserted under one Transacao and committed only at the end. Colour and size use,
// and prices differing per colour and size, are all switched on. Client 1 is tied to payment term
// 1 and price table T1, so a new order for client 1 prices from T1.
void gerarEmpresa() {
    Transacao t;
    executarSQL(QStringLiteral("INSERT INTO CONFIG (CODDISPOSITIVO) VALUES ('BNCH')"));
    // INSERT OR REPLACE overwrites a setting row that already exists under the same unique key
    // instead of failing on it.
    for (const char* p : {"USACOR", "USATAMANHO", "PRECODIFCOR", "PRECODIFTAM"})
        executarSQL(QStringLiteral("INSERT OR REPLACE INTO SIS0054 (CONFIG, VALOR, TIPOVALOR) VALUES (?, 'S', 'E')"),
                    {QString::fromLatin1(p)});
    executarSQL(QStringLiteral("INSERT INTO CAD0038 (CODIGO, NOME, ATIVO, DESCMAXIMO) VALUES (1, 'A VISTA', 'S', 0)"));
    executarSQL(QStringLiteral("INSERT INTO CAD0028 (CODIGO, NOME, FATOR, DESCONTO, ATIVO) VALUES ('T1', 'TABELA', NULL, 0, 'S')"));
    executarSQL(QStringLiteral("INSERT INTO CAD0011 (CODIGO, CLIENTE, NOME, BLOQUEADO, CODPRAZO, CODTABPRECO) "
                               "VALUES (1, 1, 'CLIENTE', 'N', 1, 'T1')"));
    for (int c = 0; c < kCores; ++c)
        executarSQL(QStringLiteral("INSERT INTO CAD0003 (CODIGO, NOME) VALUES (?, ?)"), {cor(c), QStringLiteral("COR ") + cor(c)});
    // The four inserts are prepared once and rebound for each product, so the loop does not parse
    // its SQL again for every row.
    QSqlQuery qp(conexao()), qc(conexao()), qt(conexao()), qpr(conexao());
    qp.prepare(QStringLiteral("INSERT INTO CAD0030 (CODIGO, PRODUTO, NOME, CODUNIDADE, PCOVENDA, DESCONTO, ATIVO) "
                              "VALUES (?, ?, ?, 'UN', ?, 0, 'S')"));
    qc.prepare(QStringLiteral("INSERT INTO CAD0031 (CODPRODUTO, CODCOR, ATIVO) VALUES (?, ?, 'S')"));
    qt.prepare(QStringLiteral("INSERT INTO CAD0007 (CODPRODUTO, CODTAMANHO, ATIVO, ORDEM) VALUES (?, ?, 'S', ?)"));
    qpr.prepare(QStringLiteral("INSERT INTO CAD0088 (CODTABPRECO, CODPRODUTO, CODSEQ, CODCOR, CODTAMANHO, PRECO) "
                               "VALUES ('T1', ?, ?, ?, ?, ?)"));
    // Values are bound by position. A failed exec throws ErroBanco, which leaves the function
    // before t.commit() runs.
    const auto exec = [](QSqlQuery& q, const QVariantList& v) {
        for (int i = 0; i < v.size(); ++i) q.bindValue(i, v[i]);
        if (!q.exec()) throw ErroBanco(mensagemErro(q));
    };
    for (int p = 1; p <= kProdutos; ++p) {
        // The list price cycles every 500 products: p = 501 gives 10 + 1 × 0.37 = 10.37.
        exec(qp, {p, produto(p), QStringLiteral("PRODUTO %1").arg(p), 10.0 + (p % 500) * 0.37});
        const int cores = p == 1 ? kCores : 2;
        const int tams = p == 1 ? kTamanhos : 3;
        int seq = 0;
        for (int c = 0; c < cores; ++c) exec(qc, {p, cor(c)});
        for (int s = 0; s < tams; ++s) exec(qt, {p, tamanho(s), s + 1});
        for (int c = 0; c < cores; ++c)
            for (int s = 0; s < tams; ++s) exec(qpr, {p, ++seq, cor(c), tamanho(s), 20.0 + c + s * 0.5});
    }
    t.commit();
}

// preparar runs before each repetition, outside the timing. The result is the median: for n = 5 it
// is the third fastest of the five; for an even n, the upper of the two middle values.
double medir(int n, const std::function<void()>& preparar, const std::function<void()>& f) {
    std::vector<double> ms;
    for (int i = 0; i < n; ++i) {
        if (preparar) preparar();
        QElapsedTimer t;
        t.start();
        f();
        ms.push_back(t.nsecsElapsed() / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

void linha(const char* nome, double ms, double bruto) {
    // The ratio prints 0 when the baseline took no measurable time, so it never divides by zero.
    std::printf("%-52s %9.2f ms   raw %8.2f ms   ratio %6.1fx\n", nome, ms, bruto, bruto > 0 ? ms / bruto : 0.0);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Any message means the run went wrong: show it.
    struct Mensagens : DialogsRoteirizados {
        // Every message is echoed to stderr, then handed to the base class so the scripted answer
        // is still given.
        Botao mensagem(const QString& t, const QString& c, Icone i, Botoes b) override {
            std::fprintf(stderr, "message: %s\n", qPrintable(t));
            return DialogsRoteirizados::mensagem(t, c, i, b);
        }
    } mensagens;
    definirDialogs(&mensagens);
    // atoi returns 0 for a non-number, and max raises that to 1, so at least one repetition runs.
    const int n = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    QTemporaryDir dir;
    const QString caminho = QDir(dir.path()).filePath(QStringLiteral("NAVELIS"));
    criarBancoInstalacao(caminho);
    definirCaminhoBanco(caminho);
    AtualizaBanco();
    gerarEmpresa();
    // The module is published through DMPrincipal before CarregaDadosFilial reads the settings
    // just written, and it is cleared again before dm is destroyed at the end of main.
    TDMPrincipal dm;
    DMPrincipal = &dm;
    dm.CarregaDadosFilial();

    TDMFAT0001 pedido;
    // Reopens the header dataset and posts a new header for client 1 and term 1, giving a fresh
    // order with no items.
    const auto novoPedido = [&] {
        pedido.cdsTABM1.close();
        pedido.cdsTABM1.open();
        pedido.cdsTABM1.insert();
        pedido.cdsTABM1.setValue(QStringLiteral("CODPESSOA"), 1);
        pedido.cdsTABM1.setValue(QStringLiteral("CODPRAZO"), 1);
        pedido.cdsTABM1.post();
    };
    novoPedido();
    // The grid is bound to this order, so F8 writes the cells into pedido's items.
    TdmLancaProdutos grade(pedido);

    // 1. Loading the product into the matrix.
    const double carga = medir(n, nullptr, [&] { grade.CarregaGrid(produto(1)); });
    // The baseline reads only product 1's active colours (through CAD0031) and sizes in ORDEM
    // order, stepping through the rows without using them.
    const double cargaBruta = medir(n, nullptr, [&] {
        QSqlQuery a = executarSQL(QStringLiteral("SELECT C.CODIGO, C.NOME FROM CAD0030 A JOIN CAD0031 B ON B.CODPRODUTO = A.CODIGO "
                                                 "JOIN CAD0003 C ON C.CODIGO = B.CODCOR WHERE A.PRODUTO = ? AND B.ATIVO = 'S'"),
                                  {produto(1)});
        while (a.next()) {}
        // CODPRODUTO = 1 works because produto(1) was inserted with CODIGO 1.
        QSqlQuery b = executarSQL(QStringLiteral("SELECT CODTAMANHO FROM CAD0007 WHERE CODPRODUTO = 1 AND ATIVO = 'S' ORDER BY ORDEM"));
        while (b.next()) {}
    });
    linha("matrix load, 20 colours x 10 sizes", carga, cargaBruta);

    // 2. F8 with every cell filled, into an order without items.
    const auto encher = [&] {
        novoPedido();
        grade.CarregaGrid(produto(1));
        for (int r = 1; r <= grade.cdsTELA.recordCount(); ++r) {
            grade.cdsTELA.setRecNo(r);
            grade.cdsTELA.edit();
            for (int s = 0; s < kTamanhos; ++s) grade.cdsTELA.setValueOf(grade.campoTamanho(s), 2.0);
            grade.cdsTELA.post();
        }
    };
    const double f8 = medir(n, encher, [&] {
        // A failed F8 aborts the run rather than reporting a failed write as a fast one.
        if (!grade.AdicionaItenAoPedido()) std::abort();
    });
    // The baseline writes the same 200 rows under order −1 in one transaction. The DELETE that
    // removes them is inside the timing.
    const double f8Bruto = medir(n, nullptr, [&] {
        Transacao t;
        QSqlQuery q(conexao());
        q.prepare(QStringLiteral("INSERT INTO FAT0002 (CODPEDIDO, CODITEM, CODPRODUTO, QTDE, VLRUNIT, UNIDADE, CODCOR, CODTAMANHO) "
                                 "VALUES (-1, ?, 1, 2, ?, 'UN', ?, ?)"));
        int i = 0;
        for (int c = 0; c < kCores; ++c)
            for (int s = 0; s < kTamanhos; ++s) {
                q.bindValue(0, ++i);
                q.bindValue(1, 20.0);
                q.bindValue(2, cor(c));
                q.bindValue(3, tamanho(s));
                q.exec();
            }
        t.commit();
        executarSQL(QStringLiteral("DELETE FROM FAT0002 WHERE CODPEDIDO = -1"));
    });
    linha("F8: 200 cells into the order (in memory)", f8, f8Bruto);
    // Filling and F8 are preparation, so only posting the header, which saves the 200 items, is
    // timed. It is compared with the same raw 200-row insert.
    const double grava = medir(n, [&] { encher(); grade.AdicionaItenAoPedido(); }, [&] { pedido.cdsTABM1.post(); });
    linha("saving the order of 200 items", grava, f8Bruto);

    // 3. 100 chosen products, one item each, the order saved after each.
    const double varios = medir(std::max(1, n / 2), novoPedido, [&] {
        for (int p = 2; p <= 101; ++p) {
            pedido.cdsTABD1.append();
            pedido.cdsTABD1.setValue(QStringLiteral("PRODUTO"), produto(p));
            pedido.cdsTABD1.setValue(QStringLiteral("CODCOR"), cor(0));
            pedido.cdsTABD1.setValue(QStringLiteral("CODTAMANHO"), tamanho(0));
            pedido.cdsTABD1.setValue(QStringLiteral("QTDE"), 1.0);
            pedido.cdsTABD1.post();
            // Posting the header after each item saves the order. edit() reopens it for the next
            // item, and the last edit is saved by the final post.
            pedido.cdsTABM1.post();
            pedido.cdsTABM1.edit();
        }
        pedido.cdsTABM1.post();
    });
    // The baseline gives each of the 100 rows its own transaction, matching one save per item.
    const double variosBruto = medir(n, nullptr, [&] {
        for (int p = 2; p <= 101; ++p) {
            Transacao t;
            executarSQL(QStringLiteral("INSERT INTO FAT0002 (CODPEDIDO, CODITEM, CODPRODUTO, QTDE, VLRUNIT, UNIDADE) "
                                       "VALUES (-1, ?, ?, 1, 10, 'UN')"),
                        {p, p});
            t.commit();
        }
        executarSQL(QStringLiteral("DELETE FROM FAT0002 WHERE CODPEDIDO = -1"));
    });
    linha("Pesq. varios: 100 products, saved after each", varios, variosBruto);

    // 4. Opening an order of 500 items.
    novoPedido();
    // The order number is read back from the header that novoPedido posted.
    const qlonglong numero = pedido.cdsTABM1.value(QStringLiteral("CODIGO")).toLongLong();
    {
        Transacao t;
        for (int i = 0; i < 500; ++i)
            executarSQL(QStringLiteral("INSERT INTO FAT0002 (CODPEDIDO, CODITEM, CODPRODUTO, QTDE, VLRUNIT, UNIDADE, CODCOR, "
                                       "CODTAMANHO, DEVOLVEU) VALUES (?, ?, ?, 1, 10, 'UN', ?, ?, 'N')"),
                        {numero, 900000 + i, 2 + i % 1000, cor(0), tamanho(0)});
        t.commit();
    }
    const double abre = medir(n, nullptr, [&] { pedido.PesquisaRapida(numero); });
    const double abreBruto = medir(n, nullptr, [&] {
        QSqlQuery q = executarSQL(QStringLiteral("SELECT A.*, B.PRODUTO, B.NOME FROM FAT0002 A JOIN CAD0030 B ON B.CODIGO = "
                                                 "A.CODPRODUTO LEFT JOIN CAD0003 C ON C.CODIGO = A.CODCOR WHERE A.CODPEDIDO = ?"),
                                  {numero});
        int k = 0;
        while (q.next()) ++k;
        // Aborting unless exactly 500 rows come back keeps the baseline honest about reading the
        // whole order.
        if (k != 500) std::abort();
    });
    linha("opening an order of 500 items", abre, abreBruto);
    DMPrincipal = nullptr;
    Desconectar();
    return 0;
}
