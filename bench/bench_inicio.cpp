// Start-up of the program on the large sample company's database: from
// starting the process to the main window's first paint (the real program's
// start-up sequence, offscreen), next to opening the database alone and to the
// main data module's creation, measured in the same run.
//
//   bench_inicio [--banco FILE] [--vezes N]
// FILE keeps the large company's database between runs (made on first use).
#include "bench/Medida.h"
#include "bench/EmpresaGrande.h"
#include "db/UDMPrincipal.h"
#include "platform/os/PastaPrograma.h"

#include <QCoreApplication>
#include <QProcessEnvironment>
#include <algorithm>
#include <vector>

using namespace kivaro;

namespace {

using bench::ms;

double mediana(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const auto [guardado, vezes] = bench::lerOpcoes(argc, argv, 5, dir);
    if (!bench::prepararEmpresaGrande(guardado, QStringLiteral(KIVARO_DATA_GENERATOR))) return 1;
    const QString pasta = dir.filePath(QStringLiteral("programa"));
    QDir().mkpath(pasta + QStringLiteral("/data"));
    const QString banco = pasta + QStringLiteral("/data/NAVELIS");
    QFile::copy(guardado, banco);
    // The program applies its migrations at its first start: this is a later one.
    definirCaminhoBanco(banco);
    AtualizaBanco();
    Desconectar();

    std::vector<double> soBanco, modulo, processo, desdeMain;
    for (int i = 0; i < vezes; ++i) {
        // The database alone: connection and a first statement.
        QElapsedTimer r;
        r.start();
        definirCaminhoBanco(banco);
        Conectar();
        valorUnico(QStringLiteral("SELECT COUNT(*) FROM sqlite_master"));
        soBanco.push_back(ms(r.nsecsElapsed()));
        Desconectar();

        // The main data module: connection, migrations, settings, order-number generator.
        definirPastaPrograma(pasta);
        r.restart();
        {
            TDMPrincipal dm;
            DMPrincipal = &dm;
            dm.Criar();
            modulo.push_back(ms(r.nsecsElapsed()));
            DMPrincipal = nullptr;
        }
        Desconectar();

        // The real program, from the process's start to its main window painted.
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::SeparateChannels);
        r.restart();
        p.start(QStringLiteral(KIVARO_INICIO_MEDIDO), {pasta});
        QByteArray saida;
        double mostrada = -1, main = -1;
        while (p.state() != QProcess::NotRunning || p.bytesAvailable() > 0) {
            p.waitForReadyRead(50);
            saida += p.readAllStandardOutput();
            const qsizetype k = saida.indexOf("mostrada_ms=");
            if (k >= 0 && saida.indexOf('\n', k) > k && mostrada < 0) {
                mostrada = ms(r.nsecsElapsed());
                main = saida.mid(k + 12, saida.indexOf('\n', k) - k - 12).toDouble();
            }
            if (p.state() == QProcess::NotRunning && p.bytesAvailable() == 0) break;
        }
        p.waitForFinished(-1);
        if (mostrada < 0) {
            std::fprintf(stderr, "o programa terminou sem mostrar a janela principal:\n%s\n%s\n", saida.constData(),
                         p.readAllStandardError().constData());
            return 1;
        }
        processo.push_back(mostrada);
        desdeMain.push_back(main);
    }
    std::printf("Start-up on the large company's database (median of %d runs)\n", vezes);
    std::printf("  opening the database alone:                 %9.2f ms\n", mediana(soBanco));
    std::printf("  main data module created (in process):      %9.2f ms  (%.2fx the database alone)\n", mediana(modulo),
                mediana(modulo) / mediana(soBanco));
    std::printf("  process start to main window painted:       %9.2f ms  (%.2fx the database alone)\n", mediana(processo),
                mediana(processo) / mediana(soBanco));
    std::printf("    of which main() to main window painted:   %9.2f ms\n", mediana(desdeMain));
    return 0;
}
