// The reading side of the import, file by file: what the importing thread
// spends taking the records of a download file (read, checked and decoded on
// the reader's thread), next to the old way's passes on that thread (checking
// into a working copy, reading it back, hashing the file) and a raw read of
// the file's bytes, all in the same run. No database is written.
//
//   bench_leitura_xml --pasta DIR_WITH_THE_FILES
#include "sync/LeitorXML.h"
#include "sync/UDMSincronizar.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryFile>
#include <cstdio>
#include <ctime>
#include <sys/resource.h>

using namespace kivaro;

namespace {

double cpuThread() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}

// Every record as the imports take them: whole, except the children of an
// "itens" element, taken one by one (a price table's millions of prices).
long long percorrer(LeitorXML& l) {
    long long n = 0;
    while (l.proximoFilho()) {
        while (l.proximoFilho()) {
            if (l.nome() == u"itens") {
                while (l.proximoFilho()) {
                    (void)l.lerElemento();
                    ++n;
                }
            } else {
                (void)l.lerElemento();
            }
        }
        ++n;
    }
    l.terminar();
    return n;
}

double cpuProcesso() {
    rusage r{};
    getrusage(RUSAGE_SELF, &r);
    return r.ru_utime.tv_sec + r.ru_utime.tv_usec / 1e6 + r.ru_stime.tv_sec + r.ru_stime.tv_usec / 1e6;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QString pasta;
    for (int i = 1; i + 1 < argc; ++i)
        if (qstrcmp(argv[i], "--pasta") == 0) pasta = QString::fromLocal8Bit(argv[++i]);
    if (pasta.isEmpty()) {
        std::fprintf(stderr, "uso: bench_leitura_xml --pasta PASTA\n");
        return 1;
    }
    std::printf("%-12s %7s %9s | %8s | %8s %8s %8s %8s | %8s %8s %8s %7s\n", "arquivo", "MB", "registros", "bruto s",
                "verif s", "cópia s", "hash s", "antes s", "parede s", "CPU s", "import s", "razão");
    double tBruto = 0, tAntes = 0, tParede = 0, tImport = 0;
    for (const char* nome : {"CAD0030.XML", "CAD0011.XML", "CAD0028.XML", "CAD0125.XML"}) {
        const QString caminho = QDir(pasta).filePath(QString::fromLatin1(nome));
        if (!QFile::exists(caminho)) continue;
        QElapsedTimer t;
        // Raw: the file's bytes read once.
        t.start();
        {
            QFile f(caminho);
            f.open(QIODevice::ReadOnly);
            char buf[1 << 16];
            while (f.read(buf, sizeof buf) > 0) {
            }
        }
        const double bruto = t.nsecsElapsed() / 1e9;
        // Before: the check into a working copy, the copy read back, the hash;
        // all on the importing thread.
        t.restart();
        QTemporaryFile copia;
        copia.open();
        VerificarXML(caminho, nullptr, &copia);
        const double verif = t.nsecsElapsed() / 1e9;
        t.restart();
        {
            LeitorXML l(&copia);
            percorrer(l);
        }
        const double leitura = t.nsecsElapsed() / 1e9;
        t.restart();
        (void)HashArquivo(caminho);
        const double hash = t.nsecsElapsed() / 1e9;
        const double antes = verif + leitura + hash;
        // Now: the reader's thread checks, decodes and hashes; the importing
        // thread takes the records (its CPU time is what it pays).
        t.restart();
        const double cpu0 = cpuThread(), cpuP0 = cpuProcesso();
        long long registros = 0;
        {
            LeitorXML l(caminho, LeituraParalela{});
            registros = percorrer(l);
            (void)l.hash();
        }
        const double importa = cpuThread() - cpu0, cpuTotal = cpuProcesso() - cpuP0;
        const double parede = t.nsecsElapsed() / 1e9;
        tBruto += bruto;
        tAntes += antes;
        tParede += parede;
        tImport += importa;
        std::printf("%-12s %7.1f %9lld | %8.3f | %8.3f %8.3f %8.3f %8.3f | %8.3f %8.3f %8.3f %7.2f\n", nome,
                    QFile(caminho).size() / 1048576.0, registros, bruto, verif, leitura, hash, antes, parede, cpuTotal,
                    importa, antes / importa);
    }
    std::printf("%-12s %7s %9s | %8.3f | %8s %8s %8s %8.3f | %8.3f %8s %8.3f %7.2f\n", "total", "", "", tBruto, "", "", "",
                tAntes, tParede, "", tImport, tAntes / tImport);
    std::printf("(antes = verificação com cópia + leitura da cópia + hash, na thread da importação; parede = leitura "
                "paralela inteira;\n CPU = das duas threads nela; import = tempo de CPU da thread da importação nela; razão = antes ÷ import)\n");
    return 0;
}
