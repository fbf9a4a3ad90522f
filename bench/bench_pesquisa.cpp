// The general search window over many customers: time to the first paint of
// the grid and, per keystroke of the locate-while-typing, the locate (the
// current row moved, the grid's current index set) and the repaint of the
// grid, next to raw SELECTs of the same rows read in the same run (through Qt
// SQL and through the SQLite C API). The first paint and the raw SELECTs are
// each taken several times, interleaved, and their medians compared.
//
//   bench_pesquisa [CUSTOMERS] [PICTURE.png] [--vezes N]
#include "bench/BancoBench.h"
#include "bench/Medida.h"
#include "common/AdaptadoresRecordSet.h"
#include "common/ConfiguracaoPesquisa.h"
#include "common/ui/UPesquisaGeral.h"
#include "db/Esquema.h"
#include "db/Migracoes.h"
#include "db/UBD.h"
#include "platform/os/HoraLocal.h"
#include "platform/os/PastaPrograma.h"
#include "platform/widgets/DataGrid.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QTableView>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>
#include <vector>
#include <sqlite3.h>

using namespace kivaro;

namespace {

using bench::ms;
using bench::Pintura;

} // namespace

int main(int argc, char** argv) {
    // Only an unset or empty QT_QPA_PLATFORM is replaced by "offscreen", so the window can be
    // built and painted without a display while an explicit platform choice still wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    prepararHoraLocal();  // as the program does at start
    int vezes = 5;
    QStringList posicionais;
    for (int i = 1; i < argc; ++i) {
        // std::atoi gives 0 for text that is not a number, and std::max lifts 0 or a negative
        // count to one run. A "--vezes" given as the last argument has no value after it and is
        // taken as a positional argument instead.
        if (qstrcmp(argv[i], "--vezes") == 0 && i + 1 < argc) vezes = std::max(1, std::atoi(argv[++i]));
        else posicionais << QString::fromLocal8Bit(argv[i]);
    }
    // QString::toInt gives 0 for text that is not a number, which inserts no customers at all;
    // without any positional argument the count is 50000.
    const int clientes = posicionais.size() > 0 ? posicionais[0].toInt() : 50000;
    QTemporaryDir dir;
    bench::instalarBanco(dir);
    // The number formatter and the edit masks are bound before any window opens, so the grid's
    // masked columns display through them.
    ligarFormatosRecordSet();

    static const char* nomes[] = {"MARIA", "JOSE", "ANA", "JOAO", "CARLA", "PEDRO", "LUCIA", "PAULO", "RITA", "BRUNO"};
    static const char* sobrenomes[] = {"SILVA", "SOUZA", "OLIVEIRA", "SANTOS", "LIMA", "COSTA", "PEREIRA", "ALVES"};
    {
        // All the inserts share one transaction, committed once after the loop.
        Transacao t;
        QSqlQuery q(conexao());
        q.prepare(QStringLiteral("INSERT INTO CAD0011 (CODIGO, CLIENTE, NOME, NOMEFANTASIA, CNPJ_CPF, IE_RG, DTNASCFUND, ATIVO) "
                                 "VALUES (?, ?, ?, ?, ?, ?, ?, 'S')"));
        for (int i = 1; i <= clientes; ++i) {
            q.addBindValue(i);
            q.addBindValue(i);
            // The name is first name i % 10, surname (i / 10) % 8, then the number itself. For
            // example, i = 45 gives nomes[5], sobrenomes[4] and so "PEDRO LIMA 45".
            q.addBindValue(QStringLiteral("%1 %2 %3").arg(QString::fromLatin1(nomes[i % 10]), QString::fromLatin1(sobrenomes[(i / 10) % 8])).arg(i));
            q.addBindValue(QStringLiteral("LOJA %1").arg(i));
            // 10000000000 + i keeps the document field at eleven digits for any count this run can
            // reach.
            q.addBindValue(QStringLiteral("%1").arg(10000000000LL + i));
            q.addBindValue(QStringLiteral("%1").arg(i * 7));
            // Birth dates repeat every 20000 days from 1950-01-01 and are stored as text with a
            // midnight time.
            q.addBindValue(QDate(1950, 1, 1).addDays(i % 20000).toString(QStringLiteral("yyyy-MM-dd 00:00:00")));
            q.exec();
        }
        t.commit();
    }
    // An empty condition leaves the default active-customer condition in place, and CODIGO is the
    // return field.
    const TConfigPesquisa c = ConfigPesquisaCliente(QStringLiteral("bench"), QStringLiteral("CLI"), QString(), QStringLiteral("CODIGO"), QString());

    // Baseline: the same statement read row by row, every column.
    auto lerQt = [&c](qint64& linhas) {
        QElapsedTimer r;
        r.start();
        linhas = 0;
        QSqlQuery q(conexao());
        // Forward-only lets the driver drop each row after it is read instead of keeping rows for
        // moving backwards.
        q.setForwardOnly(true);
        q.exec(c.Comando());
        while (q.next()) {
            // Seven is the number of columns the customer search selects. Reading every value
            // makes the driver convert each one, as the grid must.
            for (int col = 0; col < 7; ++col) (void)q.value(col);
            ++linhas;
        }
        return ms(r.nsecsElapsed());
    };
    // The same through the C API: every column of every row, texts as UTF-16.
    auto lerC = [&c] {
        QElapsedTimer r;
        r.start();
        // The QSQLITE driver's handle is a QVariant holding the sqlite3 pointer, so this reads the
        // same open database as Qt SQL.
        sqlite3* db = *static_cast<sqlite3* const*>(conexao().driver()->handle().data());
        sqlite3_stmt* st = nullptr;
        const QString sql = c.Comando();
        // The length is given in bytes: UTF-16 code units times two.
        sqlite3_prepare16_v2(db, sql.utf16(), static_cast<int>(sql.size() * 2), &st, nullptr);
        while (sqlite3_step(st) == SQLITE_ROW)
            for (int col = 0; col < 7; ++col) {
                // Each value is fetched in its stored type. Text and blobs go through the default
                // branch as UTF-16, the form a QString holds.
                switch (sqlite3_column_type(st, col)) {
                case SQLITE_INTEGER: (void)sqlite3_column_int64(st, col); break;
                case SQLITE_FLOAT: (void)sqlite3_column_double(st, col); break;
                case SQLITE_NULL: break;
                default: (void)sqlite3_column_text16(st, col); break;
                }
            }
        sqlite3_finalize(st);
        return ms(r.nsecsElapsed());
    };
    // The window: created, configured, shown, until the grid has painted.
    auto abrir = [&c] {
        QElapsedTimer r;
        r.start();
        auto janela = std::make_unique<TfrmPesquisaGeral>(nullptr, c.sForm, c.sAcao, c.bMudarCampoPesquisa);
        janela->Configurar(c);
        Pintura pintura;
        // The loop below polls pintura.pintou after the grid's viewport has painted, so the
        // measured time covers construction, loading and the first paint.
        janela->grid->view()->viewport()->installEventFilter(&pintura);
        janela->resize(800, 600);
        janela->show();
        while (!pintura.pintou) QApplication::processEvents();
        const double t = ms(r.nsecsElapsed());
        // The filter is removed before pintura goes out of scope, because the window outlives this
        // lambda.
        janela->grid->view()->viewport()->removeEventFilter(&pintura);
        // The window is returned still open, so the last run's window can be reused for the typing
        // test.
        return std::make_pair(t, std::move(janela));
    };
    qint64 linhas = 0;
    std::vector<double> qt, capi, pinturas;
    std::unique_ptr<TfrmPesquisaGeral> ultima;
    // The three measurements are interleaved in each run, so a slow phase of the machine affects
    // all of them alike.
    for (int i = 0; i < vezes; ++i) {
        qt.push_back(lerQt(linhas));
        capi.push_back(lerC());
        // The previous window is hidden and destroyed, and its pending events are drained, before
        // the next timing starts, so its teardown is not counted against the next window.
        if (ultima) ultima->hide();
        ultima.reset();
        QApplication::processEvents();
        auto [t, janela] = abrir();
        pinturas.push_back(t);
        ultima = std::move(janela);
    }
    TfrmPesquisaGeral& janela = *ultima;

    // Locate while typing: one keystroke at a time, painted after each.
    janela.ClicarTitulo(janela.colunaDe(QStringLiteral("NOME")), false);
    // This lets the events from clicking the NOME title settle before the typing begins.
    QApplication::processEvents();
    // The rows named "RITA SOUZA…" are those with i % 10 == 8 and (i / 10) % 8 == 1. For example,
    // i = 498 gives "RITA SOUZA 498", which starts with all twelve typed characters.
    const QString digitado = QStringLiteral("RITA SOUZA 4");
    qint64 piorLoc = 0, somaLoc = 0, piorPint = 0, somaPint = 0;
    QString texto;
    QElapsedTimer relogio;
    relogio.start();
    for (const QChar ch : digitado) {
        texto += ch;
        relogio.restart();
        // Only setText is inside the locate timing, so the locate has to run synchronously from
        // the edit's change handling to be counted.
        janela.edtPesquisa->setText(texto);
        const qint64 loc = relogio.nsecsElapsed();
        relogio.restart();
        // repaint() paints at once instead of queueing, and processEvents then runs anything the
        // paint scheduled.
        janela.grid->view()->viewport()->repaint();
        QApplication::processEvents();
        const qint64 pint = relogio.nsecsElapsed();
        somaLoc += loc;
        somaPint += pint;
        piorLoc = std::max(piorLoc, loc);
        piorPint = std::max(piorPint, pint);
    }
    // The sums are divided by the twelve keystrokes to give the means.
    const double n = static_cast<double>(digitado.size());
    const double bruto = bench::mediana(qt), brutoC = bench::mediana(capi), primeiraPintura = bench::mediana(pinturas);
    std::printf("Search window over %lld customers (rows listed: %d; medians of %d runs)\n", static_cast<long long>(linhas),
                janela.cdsPesquisa.recordCount(), vezes);
    std::printf("  raw SELECT through Qt SQL:          %9.2f ms\n", bruto);
    std::printf("  raw SELECT through the C API:       %9.2f ms\n", brutoC);
    std::printf("  window to first paint:              %9.2f ms  (%.2fx the Qt SELECT, %.2fx the C-API SELECT)\n",
                primeiraPintura, primeiraPintura / bruto, primeiraPintura / brutoC);
    // The first run is reported on its own, because it pays for cold caches that the medians leave
    // out.
    std::printf("  first run alone: window %.2f ms, Qt SELECT %.2f ms (%.2fx)\n", pinturas.front(), qt.front(),
                pinturas.front() / qt.front());
    std::printf("  per keystroke, locate:              %9.3f ms mean, %.3f ms worst\n", ms(somaLoc) / n, ms(piorLoc));
    std::printf("  per keystroke, repaint:             %9.3f ms mean, %.3f ms worst\n", ms(somaPint) / n, ms(piorPint));
    std::printf("  per keystroke, locate + repaint:    %9.3f ms mean\n", (ms(somaLoc) + ms(somaPint)) / n);
    std::printf("  current row after typing: %s\n", qPrintable(janela.cdsPesquisa.value(QStringLiteral("NOME")).toString()));
    // A second positional argument is the file the window's picture is saved to.
    if (posicionais.size() > 1) janela.grab().save(posicionais[1]);  // a picture of the window
    janela.hide();
    return 0;
}
