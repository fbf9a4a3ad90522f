/*
 * Keeps the program folder behind a mutex. A folder set by definirPastaPrograma wins over the
 * executable's folder, and relative paths are joined under it with the native separator.
 */
#include "platform/os/PastaPrograma.h"

#include <QCoreApplication>
#include <QDir>
#include <QMutex>

namespace kivaro {

namespace {
QMutex mutexPasta;
QString pastaDefinida;
} // namespace

QString pastaPrograma() {
    QMutexLocker trava(&mutexPasta);
    if (!pastaDefinida.isEmpty()) return pastaDefinida;
    return QDir::toNativeSeparators(QCoreApplication::applicationDirPath());
}

void definirPastaPrograma(const QString& pasta) {
    QMutexLocker trava(&mutexPasta);
    // Closing separators are stripped, but a lone root is kept, so "/tmp/x//" becomes "/tmp/x" and
    // "/" stays.
    QString p = QDir::toNativeSeparators(pasta);
    while (p.size() > 1 && (p.endsWith(QLatin1Char('/')) || p.endsWith(QLatin1Char('\\')))) p.chop(1);
    pastaDefinida = p;
}

QString caminhoNoPrograma(const QString& relativo) {
    return pastaPrograma() + QDir::separator() + QDir::toNativeSeparators(relativo);
}

} // namespace kivaro
