// The customer window with a large company: opening it and loading a customer
// with 20 phones, 5 addresses and 200 receivables; saving a customer with
// detail changes. Each next to a raw baseline measured in the same run: the
// same rows read with prepared SELECTs, the same changes written with
// prepared statements in one transaction.
#include "bench/Medida.h"
#include "bench/BancoBench.h"
#include "common/AdaptadoresRecordSet.h"
#include "db/Esquema.h"
#include "db/Migracoes.h"
#include "db/UBD.h"
#include "platform/dialogs/DialogsRoteirizados.h"
#include "platform/os/PastaPrograma.h"
#include "registers/ui/CAD0014.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTabWidget>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

using namespace kivaro;

namespace {

using bench::ms;

// Median of raw nanosecond timings, in milliseconds. It sorts its own copy and takes the element
// at size/2, so with the 30 runs made here it is the upper of the two middle values (index 15).
// bench::mediana works on doubles; this one takes the integer timings as they come.
double mediana(std::vector<qint64> v) {
    std::sort(v.begin(), v.end());
    return ms(v[v.size() / 2]);
}

// Many customers, each with a phone, an address and a receivable; customer 1
// (the one measured) with 20 phones, 5 addresses and 200 receivables.
void povoar(int clientes) {
    // A single transaction covers the whole fill and is committed at the end. Each of the four
    // prepared inserts is bound and run once per row.
    Transacao t;
    QSqlQuery c(conexao()), f(conexao()), e(conexao()), r(conexao());
    c.prepare(QStringLiteral("INSERT INTO CAD0011 (CODIGO, CLIENTE, NOME, NOMEFANTASIA, CNPJ_CPF, TIPOPESSOA, ATIVO, BLOQUEADO) "
                             "VALUES (?, ?, ?, ?, ?, 'F', 'S', 'N')"));
    f.prepare(QStringLiteral("INSERT INTO CAD0012 (CODPESSOA, CODINTERNO, TIPO, DDD, FONE) VALUES (?, ?, 'T', '48', ?)"));
    e.prepare(QStringLiteral("INSERT INTO CAD0013 (CODPESSOA, CODSEQ, TIPO, ENDERECO, CEP, CODCIDADE) VALUES (?, ?, ?, ?, '88000000', 1)"));
    r.prepare(QStringLiteral("INSERT INTO FIN0001 (CODIGO, PARCELA, CODPESSOA, DUPLICATA, DTEMISSAO, DTVENCTO, VLRRECEBER) "
                             "VALUES (?, ?, ?, ?, '2024-01-10', ?, 100.5)"));
    // Every address inserted below points at this one city, CODCIDADE 1, with the same CEP.
    executarSQL(QStringLiteral("INSERT INTO CAD0005 (UF, NOME) VALUES ('SC', 'Santa Catarina')"));
    executarSQL(QStringLiteral("INSERT INTO CAD0006 (CODIGO, NOME, UF, CEP) VALUES (1, 'Florianópolis', 'SC', '88000000')"));
    // These counters run across all customers, so phone CODINTERNO, address CODSEQ and receivable
    // CODIGO are unique over the whole table. For example, customer 1 takes phones 1 to 20 and
    // customer 2 takes phone 21.
    int fone = 0, endereco = 0, titulo = 0;
    const char* tipos = "PEC";
    for (int i = 1; i <= clientes; ++i) {
        c.addBindValue(i);
        // Customer 1 gets CLIENTE 0; every other customer gets its own number.
        c.addBindValue(i == 1 ? 0 : i);
        c.addBindValue(QStringLiteral("CLIENTE %1").arg(i));
        c.addBindValue(QStringLiteral("LOJA %1").arg(i));
        // The measured customer holds a valid CPF: its saves pass the checks.
        c.addBindValue(i == 1 ? QStringLiteral("52998224725") : QString::number(10000000000LL + i));
        // Five values are bound in column order; TIPOPESSOA, ATIVO and BLOQUEADO are literals in
        // the statement.
        c.exec();
        // Customer 1 gets 20 phone rows and every other customer one. The 20 left after each run's
        // cleanup in main are CODINTERNO 1 to 20.
        for (int k = 0; k < (i == 1 ? 20 : 1); ++k) {
            f.addBindValue(i);
            f.addBindValue(++fone);
            f.addBindValue(QStringLiteral("3333-%1").arg(fone % 10000));
            f.exec();
        }
        for (int k = 0; k < (i == 1 ? 5 : 1); ++k) {
            e.addBindValue(i);
            e.addBindValue(++endereco);
            // The first address of each customer has type P, and further ones take tipos[k % 3].
            // Customer 1's five addresses are therefore P, E, C, P, E.
            e.addBindValue(k == 0 ? QStringLiteral("P") : QString(QLatin1Char(tipos[k % 3])));
            e.addBindValue(QStringLiteral("RUA %1").arg(endereco));
            e.exec();
        }
        for (int k = 0; k < (i == 1 ? 200 : 1); ++k) {
            r.addBindValue(++titulo);
            r.addBindValue(1);
            r.addBindValue(i);
            r.addBindValue(QStringLiteral("%1/1").arg(titulo));
            // Due dates step three days apart per receivable, so customer 1's 200 span 597 days.
            // The extra ORDER BY keys in lerBruto break any ties.
            r.addBindValue(QDate(2024, 1, 1).addDays(k * 3).toString(QStringLiteral("yyyy-MM-dd")));
            r.exec();
        }
    }
    // Stores in CAD0000 the last customer code, phone CODINTERNO and address CODSEQ that the fill
    // used, under their AI_ codes.
    executarSQL(QStringLiteral("UPDATE CAD0000 SET VALOR = ? WHERE CODIGO = 'AI_CAD0011_CODIGO'"), {clientes});
    executarSQL(QStringLiteral("UPDATE CAD0000 SET VALOR = ? WHERE CODIGO = 'AI_CAD0012_CODINTERNO'"), {fone});
    executarSQL(QStringLiteral("UPDATE CAD0000 SET VALOR = ? WHERE CODIGO = 'AI_CAD0013_CODSEQ'"), {endereco});
    t.commit();
}

// The same rows the window reads, with prepared SELECTs.
qint64 lerBruto() {
    // Times the four reads the window makes for customer 1: the master row with its joins, phones,
    // addresses and receivables.
    QElapsedTimer relogio;
    relogio.start();
    static const char* sqls[] = {
        "SELECT A.*, B.NOME, C.NOME FROM CAD0011 A LEFT JOIN CAD0038 B ON B.CODIGO = A.CODPRAZO "
        "LEFT JOIN CAD0028 C ON C.CODIGO = A.CODTABPRECO WHERE A.CODIGO = ? AND (A.ATIVO = 'S' OR A.ATIVO = 'S')",
        "SELECT * FROM CAD0012 WHERE CODPESSOA = ? ORDER BY CODINTERNO",
        "SELECT A.*, B.NOME, B.UF FROM CAD0013 A LEFT JOIN CAD0006 B ON B.CODIGO = A.CODCIDADE WHERE A.CODPESSOA = ? ORDER BY A.CODSEQ",
        "SELECT * FROM FIN0001 WHERE CODPESSOA = ? ORDER BY DTVENCTO, DUPLICATA, PARCELA"};
    // Each query is forward-only and reads every column of every row through value(i). The cost of
    // fetching values is counted, not just the cost of stepping rows.
    for (const char* s : sqls) {
        QSqlQuery q(conexao());
        q.setForwardOnly(true);
        q.prepare(QString::fromLatin1(s));
        q.addBindValue(1);
        q.exec();
        while (q.next())
            for (int i = 0; i < q.record().count(); ++i) (void)q.value(i);
    }
    return relogio.nsecsElapsed();
}

// The same changes the window writes (name, 5 phones changed, one added, one
// address changed, the log row), with prepared statements in one transaction.
qint64 gravarBruto(int n) {
    // The run number n is part of every written value, so each run really changes the row.
    QElapsedTimer relogio;
    relogio.start();
    Transacao t;
    QSqlQuery q(conexao());
    q.prepare(QStringLiteral("UPDATE CAD0011 SET NOME = ? WHERE CODIGO = 1"));
    q.addBindValue(QStringLiteral("BRUTO %1").arg(n));
    q.exec();
    // One query object is re-prepared for each statement. The five phone updates hit CODINTERNO 1
    // to 5, which customer 1 holds from povoar.
    q.prepare(QStringLiteral("UPDATE CAD0012 SET FONE = ? WHERE CODPESSOA = 1 AND CODINTERNO = ?"));
    for (int k = 1; k <= 5; ++k) {
        q.addBindValue(QStringLiteral("9999-%1").arg(n));
        q.addBindValue(k);
        q.exec();
    }
    q.prepare(QStringLiteral("INSERT INTO CAD0012 (CODPESSOA, CODINTERNO, TIPO, FONE) VALUES (1, ?, 'C', ?)"));
    // CODINTERNO 1000000 + n keeps the added phone clear of povoar's numbers and distinct per run.
    // main deletes every customer-1 phone above 20 after each run.
    q.addBindValue(1000000 + n);
    q.addBindValue(QStringLiteral("8888-%1").arg(n));
    q.exec();
    // There is no CODPESSOA filter. CODSEQ 2 is customer 1's second address only because endereco
    // counts across all customers in povoar.
    q.prepare(QStringLiteral("UPDATE CAD0013 SET NUMERO = ? WHERE CODSEQ = 2"));
    q.addBindValue(QString::number(n));
    q.exec();
    // The log row, whose six values are bound positionally from the list in column order.
    q.prepare(QStringLiteral("INSERT INTO SIS0005 (LOGIN, DATA, OPERACAO, MODULO, VALORCHAVE, DESCRICAO) VALUES (?, ?, ?, ?, ?, ?)"));
    for (const QVariant& v : QVariantList{QStringLiteral("LOGIN"), QStringLiteral("2024-01-01 00:00:00.000"), QStringLiteral("A"),
                                          QStringLiteral("CAD0014"), QStringLiteral("1"), QStringLiteral("bruto")})
        q.addBindValue(v);
    q.exec();
    t.commit();
    return relogio.nsecsElapsed();
}

// Makes the same kinds of change through the window's datasets. The master goes into edit first,
// each detail row is posted on its own, and the closing cdsTABM1.post() falls inside the timing.
qint64 gravarTela(TDMCAD0014& dm, int n) {
    QElapsedTimer relogio;
    relogio.start();
    dm.cdsTABM1.edit();
    dm.cdsTABM1.setValue(QStringLiteral("NOME"), QStringLiteral("TELA %1").arg(n));
    // Starts from the first phone row and edits five rows in a row, calling next() after each
    // post.
    dm.cdsTABD1.first();
    for (int k = 0; k < 5; ++k, dm.cdsTABD1.next()) {
        dm.cdsTABD1.edit();
        dm.cdsTABD1.setValue(QStringLiteral("FONE"), QStringLiteral("7777-%1").arg(n));
        dm.cdsTABD1.post();
    }
    dm.cdsTABD1.append();
    dm.cdsTABD1.setValue(QStringLiteral("TIPO"), QStringLiteral("C"));
    dm.cdsTABD1.setValue(QStringLiteral("FONE"), QStringLiteral("6666-%1").arg(n));
    dm.cdsTABD1.post();
    // Locates the address with CODSEQ 2, the same row gravarBruto changes.
    dm.cdsTABD2.locate(QStringLiteral("CODSEQ"), {2});
    dm.cdsTABD2.edit();
    dm.cdsTABD2.setValue(QStringLiteral("NUMERO"), QString::number(n));
    dm.cdsTABD2.post();
    dm.cdsTABM1.post();
    return relogio.nsecsElapsed();
}

} // namespace

int main(int argc, char** argv) {
    // Uses the offscreen platform unless the caller set one, so the benchmark runs without a
    // display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The first argument is the customer count (default 50000). The second is a prefix for page
    // pictures, and the third is how many seconds to keep painting afterwards.
    const int clientes = argc > 1 ? std::atoi(argv[1]) : 50000;
    const int voltas = 30;
    DialogsDeTeste dialogos;  // any message is recorded, never shown
    QTemporaryDir dir;
    bench::instalarBanco(dir);
    ligarFormatosRecordSet();
    povoar(clientes);

    std::vector<qint64> bruto, abrir, carregar, gravar, gravarRaw;
    // Each of the 30 runs creates a fresh window, so opening cost is measured every time. The raw
    // read runs first within the same run.
    for (int n = 0; n < voltas; ++n) {
        bruto.push_back(lerBruto());
        QElapsedTimer relogio;
        relogio.start();
        auto* tela = new TfrmCAD0014;
        tela->show();
        // Lets the show and first layout events run before the time is taken.
        QApplication::processEvents();
        abrir.push_back(relogio.nsecsElapsed());
        relogio.restart();
        // Loads customer 1, the one povoar gave the large detail sets.
        tela->DM()->PesquisaRapida(1);
        QApplication::processEvents();
        carregar.push_back(relogio.nsecsElapsed());
        // Pictures of the window's pages: <prefix>-1.png, -2.png, -3.png.
        if (n == 0 && argc > 2) {
            // Only on the first run, and only when a prefix was given, each tab is made current,
            // painted and saved.
            for (int p = 0; p < tela->pgcCliente->count(); ++p) {
                tela->pgcCliente->setCurrentIndex(p);
                QApplication::processEvents();
                tela->grab().save(QString::fromLocal8Bit(argv[2]) + QStringLiteral("-%1.png").arg(p + 1));
            }
            tela->pgcCliente->setCurrentIndex(0);
            // Time for a screenshot from outside, the window kept painting.
            QElapsedTimer espera;
            espera.start();
            while (argc > 3 && espera.elapsed() < 1000LL * std::atoi(argv[3])) QApplication::processEvents(QEventLoop::AllEvents, 50);
        }
        // Raw writes run before the window's save, and both change customer 1's rows.
        gravarRaw.push_back(gravarBruto(n));
        gravar.push_back(gravarTela(*tela->DM(), n));
        QApplication::processEvents();
        // Deleting the window each run keeps every run's open and load starting from the same
        // state.
        delete tela;
        // Back to 20 phones for the next load.
        executarSQL(QStringLiteral("DELETE FROM CAD0012 WHERE CODPESSOA = 1 AND CODINTERNO > 20"));
    }
    std::printf("Customer window, %d customers; customer with 20 phones, 5 addresses, 200 receivables; median of %d runs\n",
                clientes, voltas);
    std::printf("  raw prepared SELECTs of the same rows:   %8.2f ms\n", mediana(bruto));
    std::printf("  window opened (empty):                   %8.2f ms\n", mediana(abrir));
    // Ratio lines divide a window median by the raw one. For example, a 6 ms load against a 2 ms
    // raw read prints 3.00x.
    std::printf("  customer loaded into the window:         %8.2f ms  (%.2fx raw)\n", mediana(carregar),
                mediana(carregar) / mediana(bruto));
    std::printf("  opened + loaded:                         %8.2f ms  (%.2fx raw)\n", mediana(abrir) + mediana(carregar),
                (mediana(abrir) + mediana(carregar)) / mediana(bruto));
    std::printf("  raw prepared writes of the same changes: %8.2f ms\n", mediana(gravarRaw));
    std::printf("  save with detail changes (edit + post):  %8.2f ms  (%.2fx raw)\n", mediana(gravar),
                mediana(gravar) / mediana(gravarRaw));
    // A nonzero count means the window raised messages during loading or saving, which
    // DialogsDeTeste recorded instead of showing.
    std::printf("  messages shown: %d\n", static_cast<int>(dialogos.textos().size()));
    return 0;
}
