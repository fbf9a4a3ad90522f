// Archive unpacking: entry names, sizes and broken archives. Whatever the
// input, nothing is written outside the folder and nothing unbounded.
#include "sync/UDMSincronizar.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, size_t tam) {
    static QTemporaryDir dir;
    const QString zip = dir.filePath(QStringLiteral("CAD0030.ZIP"));
    const QString destino = dir.filePath(QStringLiteral("down"));
    QDir(destino).removeRecursively();
    QDir().mkpath(destino);
    {
        QFile f(zip);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 0;
        f.write(reinterpret_cast<const char*>(dados), static_cast<qint64>(tam));
    }
    try {
        QStringList ignoradas;
        kivaro::TDMSincronizar::DesZiparArquivo(zip, destino, QStringLiteral("CAD0030.XML"), &ignoradas);
    } catch (const std::exception&) {
    }
    // Only the expected entry may have been written.
    const QStringList escritos = QDir(destino).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    if (escritos.size() > 1 || (escritos.size() == 1 && escritos[0].compare(QStringLiteral("CAD0030.XML"), Qt::CaseInsensitive)))
        __builtin_trap();
    return 0;
}
