/*
 * Opens a file or web address with the desktop. A function set by a test answers instead, when one
 * is set. Otherwise, on Windows, the shell's open receives an existing file's absolute native
 * path, or the text unchanged. Elsewhere, Qt's desktop services receive a file URL or the text
 * parsed as a URL.
 */
#include "platform/os/AbrirNoSistema.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

#ifdef Q_OS_WIN
#include "platform/os/win/ShellWin.h"
#endif

namespace kivaro {

namespace {
// A function-local static exists before its first use whatever the order of static initialisation;
// it stays empty until definirAberturaNoSistema sets it.
std::function<bool(const QString&)>& substituta() {
    static std::function<bool(const QString&)> f;
    return f;
}
} // namespace

bool AbrirNoSistema(const QString& arquivoOuEndereco) {
    if (substituta()) return substituta()(arquivoOuEndereco);
#ifdef Q_OS_WIN
    // The shell's "open": an installer is started, a document opens in its
    // program, an address in the browser.
    const QString alvo = QFileInfo::exists(arquivoOuEndereco)
                             ? QDir::toNativeSeparators(QFileInfo(arquivoOuEndereco).absoluteFilePath())
                             : arquivoOuEndereco;
    return win::abrirNoShell(alvo.toStdWString());
#endif
    // An existing relative path such as "a.pdf" resolves against the current directory into a file
    // URL.
    const QUrl url = QFileInfo::exists(arquivoOuEndereco) ? QUrl::fromLocalFile(QFileInfo(arquivoOuEndereco).absoluteFilePath())
                                                          : QUrl(arquivoOuEndereco);
    return QDesktopServices::openUrl(url);
}

void definirAberturaNoSistema(std::function<bool(const QString&)> abrir) { substituta() = std::move(abrir); }

} // namespace kivaro
