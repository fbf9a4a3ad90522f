// The product list ("Produtos") over the large sample company: time from
// creating the window to the first paint of its grid, next to raw SELECTs of
// the same rows measured in the same run (through Qt SQL, every column read,
// and through the SQLite C API).
//
//   bench_produtos [--banco FILE] [--vezes N]
// FILE keeps the large company's database between runs (made on first use).
#include "bench/EmpresaGrande.h"
#include "bench/Medida.h"
#include "common/AdaptadoresRecordSet.h"
#include "db/UDMPrincipal.h"
#include "platform/os/HoraLocal.h"
#include "platform/os/PastaPrograma.h"
#include "platform/widgets/DataGrid.h"
#include "registers/CAD0030DM.h"
#include "registers/ui/CAD0030.h"

#include <QApplication>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QTableView>
#include <algorithm>
#include <sqlite3.h>
#include <vector>

using namespace kivaro;

namespace {


using bench::ms;
using bench::Pintura;

using bench::mediana;

long long brutoQt(qint64& ns) {
    QElapsedTimer r;
    r.start();
    long long n = 0;
    QSqlQuery q(conexao());
    q.setForwardOnly(true);
    q.exec(TDMCAD0030::ComandoLista());
    while (q.next()) {
        for (int c = 0; c < 8; ++c) (void)q.value(c);
        ++n;
    }
    ns = r.nsecsElapsed();
    return n;
}

long long brutoC(qint64& ns) {
    sqlite3* db = *static_cast<sqlite3* const*>(conexao().driver()->handle().data());
    QElapsedTimer r;
    r.start();
    long long n = 0;
    sqlite3_stmt* st = nullptr;
    const QByteArray comando = TDMCAD0030::ComandoLista().toUtf8();
    sqlite3_prepare_v2(db, comando.constData(), -1, &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW) {
        for (int c = 0; c < 8; ++c) {
            switch (sqlite3_column_type(st, c)) {
            case SQLITE_INTEGER: (void)sqlite3_column_int64(st, c); break;
            case SQLITE_FLOAT: (void)sqlite3_column_double(st, c); break;
            case SQLITE_NULL: break;
            default: (void)sqlite3_column_text16(st, c); break;
            }
        }
        ++n;
    }
    sqlite3_finalize(st);
    ns = r.nsecsElapsed();
    return n;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    prepararHoraLocal();  // as the program does at start
    QTemporaryDir dir;
    const auto [guardado, vezes] = bench::lerOpcoes(argc, argv, 3, dir);
    if (!bench::prepararEmpresaGrande(guardado, QStringLiteral(KIVARO_DATA_GENERATOR))) return 1;
    definirPastaPrograma(dir.path());
    QDir().mkpath(dir.filePath(QStringLiteral("data")));
    QFile::copy(guardado, dir.filePath(QStringLiteral("data/NAVELIS")));
    ligarFormatosRecordSet();
    TDMPrincipal dm;
    DMPrincipal = &dm;
    dm.Criar();

    std::vector<double> qt, c, abrir;
    long long linhas = 0;
    int listadas = 0;
    for (int i = 0; i < vezes; ++i) {
        qint64 ns = 0;
        linhas = brutoQt(ns);
        qt.push_back(ms(ns));
        brutoC(ns);
        c.push_back(ms(ns));

        // The window as Ctrl+F3 makes it: created, shown, until its grid has painted.
        QElapsedTimer r;
        r.start();
        auto* janela = new TfrmCAD0030;
        Pintura pintura;
        janela->smdbGrid_ds1->view()->viewport()->installEventFilter(&pintura);
        janela->show();
        while (!pintura.pintou) QApplication::processEvents();
        abrir.push_back(ms(r.nsecsElapsed()));
        listadas = janela->DM()->cdsTABM1.recordCount();
        janela->smdbGrid_ds1->view()->viewport()->removeEventFilter(&pintura);
        delete janela;
        QApplication::processEvents();
    }
    const double bq = mediana(qt), bc = mediana(c), ab = mediana(abrir);
    std::printf("Product list over the large company: %lld rows read, %d listed (median of %d runs)\n", linhas, listadas,
                vezes);
    std::printf("  raw SELECT through Qt SQL:        %9.2f ms\n", bq);
    std::printf("  raw SELECT through the C API:     %9.2f ms\n", bc);
    std::printf("  window to first paint:            %9.2f ms  (%.2fx the Qt SELECT, %.2fx the C-API SELECT)\n", ab,
                ab / bq, ab / bc);
    DMPrincipal = nullptr;
    return 0;
}
