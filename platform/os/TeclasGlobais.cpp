#include "platform/os/TeclasGlobais.h"

#include <QCoreApplication>
#include <QShortcut>
#include <QWidget>

namespace kivaro {

TeclasGlobais::TeclasGlobais(QWidget* janela) : QObject(janela), janela_(janela) {}

TeclasGlobais::~TeclasGlobais() { liberarTodas(); }

bool TeclasGlobais::registrar(int id, const QKeySequence& tecla) {
    // The in-program shortcut always exists, so the key works even where the
    // window system refuses the grab.
    auto* atalho = new QShortcut(tecla, janela_);
    atalho->setContext(Qt::ApplicationShortcut);
    connect(atalho, &QShortcut::activated, this, [this, id] { emit acionada(id); });
    registros_.push_back({id, 0, 0, false});
    return false;
}

void TeclasGlobais::liberarTodas() { registros_.clear(); }

bool TeclasGlobais::nativeEventFilter(const QByteArray&, void*, qintptr*) { return false; }

} // namespace kivaro
