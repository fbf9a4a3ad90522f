// Unit-price resolution and order repricing on a large company (1,000,000
// prices: 4 tables × 20,000 products, per colour and size), next to a raw
// single-row indexed SELECT measured in the same run.
//
//   bench_pedido [segundos por medida, padrão 2]
#include "db/Esquema.h"
#include "db/Migracoes.h"
#include "db/UBD.h"
#include "db/UDMPrincipal.h"
#include "orders/FAT0001DM.h"
#include "orders/UFuncoesPedido.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <random>

using namespace kivaro;

namespace {

// 4 tables × 20000 products with 8 colours and 6 sizes each; the tables are named T1 to T4.
constexpr int kTabelas = 4;
constexpr int kProdutos = 20000;
const char* const kCores[] = {"01", "02", "03", "04", "05", "06", "07", "08"};
const char* const kTamanhos[] = {"PP", "P", "M", "G", "GG", "XG"};

QString tabela(int t) { return QStringLiteral("T%1").arg(t + 1); }

// Products of even code are priced per colour and size (2 colours × 6 sizes),
// those of odd code per colour (8 rows), per size (4 rows) and as a whole
// (1 row): 12 and 13 rows per table and product, 1,000,000 in all.
long gerarEmpresa() {
    Transacao t;
    executarSQL(QStringLiteral("INSERT INTO CONFIG (CODDISPOSITIVO) VALUES ('BNCH')"));
    executarSQL(QStringLiteral("INSERT INTO CAD0038 (CODIGO, NOME, ATIVO, DESCMAXIMO) VALUES (1, 'A VISTA', 'S', 0)"));
    // This client has no payment term or price table.
    executarSQL(QStringLiteral("INSERT INTO CAD0011 (CODIGO, CLIENTE, NOME, BLOQUEADO) VALUES (1, 1, 'CLIENTE', 'N')"));
    // Only T4 (t = 3) carries FATOR 1.15; the other three have a NULL factor.
    for (int t = 0; t < kTabelas; ++t)
        executarSQL(QStringLiteral("INSERT INTO CAD0028 (CODIGO, NOME, FATOR, DESCONTO, ATIVO) VALUES (?, ?, ?, 0, 'S')"),
                    {tabela(t), QStringLiteral("TABELA %1").arg(t + 1), t == 3 ? QVariant(1.15) : QVariant()});
    for (const char* c : kCores)
        executarSQL(QStringLiteral("INSERT INTO CAD0003 (CODIGO, NOME) VALUES (?, ?)"),
                    {QString::fromLatin1(c), QStringLiteral("COR ") + QString::fromLatin1(c)});

    // The four inserts are prepared once and reused for every product, colour, size and price row.
    QSqlQuery produto(conexao());
    produto.prepare(QStringLiteral("INSERT INTO CAD0030 (CODIGO, PRODUTO, NOME, CODUNIDADE, PCOVENDA, DESCONTO, ATIVO) "
                                   "VALUES (?, ?, ?, 'UN', ?, 0, 'S')"));
    QSqlQuery cor(conexao());
    cor.prepare(QStringLiteral("INSERT INTO CAD0031 (CODPRODUTO, CODCOR, ATIVO) VALUES (?, ?, 'S')"));
    QSqlQuery tamanho(conexao());
    tamanho.prepare(QStringLiteral("INSERT INTO CAD0007 (CODPRODUTO, CODTAMANHO, ATIVO, ORDEM) VALUES (?, ?, 'S', ?)"));
    QSqlQuery preco(conexao());
    preco.prepare(QStringLiteral("INSERT INTO CAD0088 (CODTABPRECO, CODPRODUTO, CODSEQ, CODCOR, CODTAMANHO, PRECO) "
                                 "VALUES (?, ?, ?, ?, ?, ?)"));
    const auto exec = [](QSqlQuery& q, const QVariantList& v) {
        for (int i = 0; i < v.size(); ++i) q.bindValue(i, v[i]);
        if (!q.exec()) throw ErroBanco(mensagemErro(q));
    };
    const QVariant nulo;
    long precos = 0;
    // Per table, even products have 2 × 6 = 12 rows and odd ones 8 + 4 + 1 = 13. Over 4 tables
    // that is 10000 × 48 + 10000 × 52 = 1,000,000 rows, and precos counts them.
    for (int p = 1; p <= kProdutos; ++p) {
        exec(produto, {p, QStringLiteral("P%1").arg(p, 6, 10, QLatin1Char('0')), QStringLiteral("PRODUTO %1").arg(p),
                       10.0 + (p % 500) * 0.37});
        for (const char* c : kCores) exec(cor, {p, QString::fromLatin1(c)});
        int ordem = 0;
        for (const char* s : kTamanhos) exec(tamanho, {p, QString::fromLatin1(s), ++ordem});
        for (int t = 0; t < kTabelas; ++t) {
            int seq = 0;
            // The base price cycles every 700 products and steps by 1 per table: p = 701, t = 2
            // gives 20 + 0.41 + 2 = 22.41.
            const double base = 20.0 + (p % 700) * 0.41 + t;
            // seq restarts for each table and product, so CODSEQ runs 1 to 12 or 1 to 13 within
            // each.
            const auto linha = [&](const QVariant& c, const QVariant& s, double v) {
                exec(preco, {tabela(t), p, ++seq, c, s, v});
                ++precos;
            };
            if (p % 2 == 0) {
                for (int c = 0; c < 2; ++c)
                    for (int s = 0; s < 6; ++s)
                        linha(QString::fromLatin1(kCores[c]), QString::fromLatin1(kTamanhos[s]), base + c + s * 0.5);
            } else {
                // Colour rows have a NULL size. Size rows cover only the first four sizes, PP to
                // G, with a NULL colour. The row with both NULL is the product's single price,
                // CODSEQ 13.
                for (int c = 0; c < 8; ++c) linha(QString::fromLatin1(kCores[c]), nulo, base + c);
                for (int s = 0; s < 4; ++s) linha(nulo, QString::fromLatin1(kTamanhos[s]), base + s * 0.5);
                linha(nulo, nulo, base);
            }
        }
    }
    t.commit();
    // ANALYZE runs after the commit so the planner has statistics for the million rows before
    // anything is measured.
    executarSQL(QStringLiteral("ANALYZE"));
    return precos;
}

struct Medida {
    double porSegundo = 0;
    long chamadas = 0;
};

// f is called in batches of 100 between clock reads, so reading the clock costs little. The call
// index n is passed to f. The rate divides calls by the final elapsed time, batch overrun
// included: 300000 calls in 2 s gives 150000/s.
template <class F>
Medida medir(double segundos, F&& f) {
    QElapsedTimer relogio;
    relogio.start();
    long n = 0;
    const qint64 limite = static_cast<qint64>(segundos * 1e9);
    while (relogio.nsecsElapsed() < limite) {
        for (int i = 0; i < 100; ++i) f(n++);
    }
    return {static_cast<double>(n) / (static_cast<double>(relogio.nsecsElapsed()) / 1e9), n};
}

void linha(const char* nome, double porSegundo, double base, const char* unidade = "chamadas/s") {
    std::printf("%-58s %12.0f %-11s %10.1f us  %7.1fx o SELECT bruto\n", nome, porSegundo, unidade, 1e6 / porSegundo,
                base / porSegundo);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const double segundos = argc > 1 ? std::atof(argv[1]) : 2.0;

    QTemporaryDir pasta;
    // The database path sits under a data subfolder of the temporary directory.
    const QString caminho = QDir(pasta.path()).filePath(QStringLiteral("data/NAVELIS"));
    criarBancoInstalacao(caminho);
    definirCaminhoBanco(caminho);
    AtualizaBanco();

    // The settings are set by hand on the module: two decimal places, colour and size in use, and
    // prices per both.
    TDMPrincipal dm;
    dm.sUsuario = QStringLiteral("LOGIN");
    dm.FiCasasDecValor = 2;
    dm.FbUsaCor = true;
    dm.FbUsaTam = true;
    dm.FbPrecoDifCor = true;
    dm.FbPrecoDifTam = true;
    dm.FbUsaArredondamentoFinanceiroNaFatura = true;
    dm.FbAlteraFormaPag = true;
    dm.FsCodDispositivo = QStringLiteral("BNCH");
    DMPrincipal = &dm;

    QElapsedTimer geracao;
    geracao.start();
    const long precos = gerarEmpresa();
    std::printf("empresa gerada: %ld preços em CAD0088, %d produtos, %d tabelas (%.1f s)\n\n", precos, kProdutos, kTabelas,
                static_cast<double>(geracao.elapsed()) / 1000.0);

    // A fixed seed 7 gives the same 4096 keys in every run, so the measures are comparable between
    // runs.
    std::mt19937 gerador(7);
    std::uniform_int_distribution<int> umProduto(1, kProdutos), umaTabela(0, kTabelas - 1), umaCor(0, 7), umTamanho(0, 5);
    struct Chave {
        QString tabela;
        int produto;
        QString cor, tamanho;
    };
    std::vector<Chave> chaves;
    for (int i = 0; i < 4096; ++i)
        chaves.push_back({tabela(umaTabela(gerador)), umProduto(gerador), QString::fromLatin1(kCores[umaCor(gerador)]),
                          QString::fromLatin1(kTamanhos[umTamanho(gerador)])});

    // Raw baseline: one statement prepared once, one indexed row per call.
    QSqlQuery bruto(conexao());
    bruto.setForwardOnly(true);
    // CODSEQ 1 to 12 (n % 12) exists for every product and table, since even products have 12 rows
    // and odd ones 13, so each call finds a row.
    bruto.prepare(QStringLiteral("SELECT PRECO FROM CAD0088 WHERE CODTABPRECO = ? AND CODPRODUTO = ? AND CODSEQ = ?"));
    // The volatile sink takes every result, so the work is used. The exit code at the end depends
    // on it too.
    volatile double sumidouro = 0;
    const Medida base = medir(segundos, [&](long n) {
        const Chave& k = chaves[static_cast<size_t>(n) & 4095];
        bruto.bindValue(0, k.tabela);
        bruto.bindValue(1, k.produto);
        bruto.bindValue(2, 1 + static_cast<int>(n % 12));
        bruto.exec();
        if (bruto.next()) sumidouro = sumidouro + bruto.value(0).toDouble();
    });
    // The same row prepared at every call, as the lookup builder does.
    const Medida brutoPreparado = medir(segundos, [&](long n) {
        const Chave& k = chaves[static_cast<size_t>(n) & 4095];
        sumidouro = sumidouro +
                    valorUnico(QStringLiteral("SELECT PRECO FROM CAD0088 WHERE CODTABPRECO = ? AND CODPRODUTO = ? AND "
                                              "CODSEQ = ?"),
                               {k.tabela, k.produto, 1 + static_cast<int>(n % 12)})
                        .toDouble();
    });

    // Switches the per-colour and per-size flags for one measure, then turns both back on for the
    // measures that follow.
    const auto valor = [&](bool porCor, bool porTam) {
        dm.FbPrecoDifCor = porCor;
        dm.FbPrecoDifTam = porTam;
        const Medida m = medir(segundos, [&](long n) {
            const Chave& k = chaves[static_cast<size_t>(n) & 4095];
            sumidouro = sumidouro + static_cast<double>(ValorUnitario(true, true, k.tabela, k.produto, 1, k.cor, k.tamanho, 1));
        });
        dm.FbPrecoDifCor = dm.FbPrecoDifTam = true;
        return m.porSegundo;
    };
    const double vuAmbos = valor(true, true);
    const double vuCor = valor(true, false);
    const double vuNenhum = valor(false, false);
    // An empty table name measures the lookup when no price table is given.
    const double vuSemTabela = medir(segundos, [&](long n) {
                                   const Chave& k = chaves[static_cast<size_t>(n) & 4095];
                                   sumidouro = sumidouro + static_cast<double>(ValorUnitario(true, true, QString(), k.produto,
                                                                                             1, k.cor, k.tamanho, 1));
                               }).porSegundo;

    // The baseline row has no ratio, since it is the reference for the others.
    std::printf("%-58s %12.0f %-11s %10.1f us\n", "SELECT bruto de uma linha por índice (preparado uma vez)",
                base.porSegundo, "chamadas/s", 1e6 / base.porSegundo);
    linha("SELECT de uma linha preparado a cada chamada", brutoPreparado.porSegundo, base.porSegundo);
    linha("ValorUnitario, preço por cor e tamanho", vuAmbos, base.porSegundo);
    linha("ValorUnitario, preço por cor", vuCor, base.porSegundo);
    linha("ValorUnitario, preço único por produto", vuNenhum, base.porSegundo);
    linha("ValorUnitario, sem tabela de preço", vuSemTabela, base.porSegundo);

    // An order of 200 items (colours and sizes in use), repriced by changing
    // its price table back and forth.
    TDMFAT0001 modulo;
    // The header uses T1, so items are first priced from table 1.
    modulo.cdsTABM1.insert();
    modulo.cdsTABM1.setValue(QStringLiteral("CODPESSOA"), 1);
    modulo.cdsTABM1.setValue(QStringLiteral("CODPRAZO"), 1);
    modulo.cdsTABM1.setValue(QStringLiteral("CODTABPRECO"), tabela(0));
    modulo.cdsTABM1.post();
    QElapsedTimer entrada;
    entrada.start();
    // The items use the first 200 keys, with quantities cycling 1 to 5.
    for (int i = 0; i < 200; ++i) {
        const Chave& k = chaves[static_cast<size_t>(i)];
        modulo.cdsTABD1.append();
        modulo.cdsTABD1.setValue(QStringLiteral("PRODUTO"), QStringLiteral("P%1").arg(k.produto, 6, 10, QLatin1Char('0')));
        modulo.cdsTABD1.setValue(QStringLiteral("CODCOR"), k.cor);
        modulo.cdsTABD1.setValue(QStringLiteral("CODTAMANHO"), k.tamanho);
        modulo.cdsTABD1.setValue(QStringLiteral("QTDE"), 1 + i % 5);
        modulo.cdsTABD1.post();
    }
    modulo.cdsTABM1.post();
    const double msEntrada = static_cast<double>(entrada.nsecsElapsed()) / 1e6;

    int trocas = 0;
    QElapsedTimer relogio;
    relogio.start();
    modulo.cdsTABM1.edit();
    // tabela(1 + trocas % 3) cycles T2, T3, T4, so each change differs from the last. At least
    // three changes run even if time is already up.
    while (relogio.nsecsElapsed() < static_cast<qint64>(segundos * 1e9) || trocas < 3) {
        modulo.cdsTABM1.setValue(QStringLiteral("CODTABPRECO"), tabela(1 + trocas % 3));
        ++trocas;
    }
    // Seconds per change, each repricing all 200 items.
    const double sTroca = static_cast<double>(relogio.nsecsElapsed()) / 1e9 / trocas;
    // The table changes are cancelled rather than posted.
    modulo.cdsTABM1.cancel();

    std::printf("\nPedido de 200 itens (cor e tamanho em uso): entrada dos itens %.1f ms\n", msEntrada);
    // Seconds per change × raw SELECTs per second gives how many raw SELECTs fit in one change:
    // 0.05 s × 200000/s = 10000.
    std::printf("%-58s %12.2f ms/troca  %7.3f ms/item  %7.0fx o SELECT bruto (%.0f SELECTs brutos)\n",
                "Troca da tabela de preço, 200 itens repreciados", sTroca * 1e3, sTroca * 1e3 / 200,
                sTroca * base.porSegundo, sTroca * base.porSegundo);
    std::printf("%-58s %12.0f itens/s    %7.1fx o SELECT bruto por item\n", "", 200 / sTroca,
                sTroca * base.porSegundo / 200);

    DMPrincipal = nullptr;
    // The exit code depends on the sink, so the results are used. It is 1 only if the sink equals
    // −1.
    return sumidouro == -1 ? 1 : 0;
}
