#include "platform/os/AbrirNoSistema.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace kivaro {

namespace {
std::function<bool(const QString&)>& substituta() {
    static std::function<bool(const QString&)> f;
    return f;
}
} // namespace

bool AbrirNoSistema(const QString& arquivoOuEndereco) {
    if (substituta()) return substituta()(arquivoOuEndereco);
    const QUrl url = QFileInfo::exists(arquivoOuEndereco) ? QUrl::fromLocalFile(QFileInfo(arquivoOuEndereco).absoluteFilePath())
                                                          : QUrl(arquivoOuEndereco);
    return QDesktopServices::openUrl(url);
}

void definirAberturaNoSistema(std::function<bool(const QString&)> abrir) { substituta() = std::move(abrir); }

} // namespace kivaro
