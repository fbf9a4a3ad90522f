#pragma once

#include <QAbstractNativeEventFilter>
#include <QKeySequence>
#include <QObject>
#include <QVector>

#include "platform/os/win/TeclasWin.h"

class QWidget;

namespace kivaro {

// System-wide hot keys: on X11 they are grabbed from the window system so that
// they work while another program has the focus. Elsewhere (Windows included:
// there is no RegisterHotKey binding yet) and where the grab fails, the keys
// are application-wide shortcuts of the window given, working only while the
// program is active. Each key pressed emits `acionada` with its identifier.
class TeclasGlobais : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT
public:
    explicit TeclasGlobais(QWidget* janela);
    ~TeclasGlobais() override;

    // Registers key `tecla` (for example Ctrl+F2) under `id`; true when the
    // window system took it (false: only the in-program shortcut works).
    bool registrar(int id, const QKeySequence& tecla);
    void liberarTodas();

    bool nativeEventFilter(const QByteArray& tipo, void* mensagem, qintptr* resultado) override;

signals:
    void acionada(int id);

private:
    struct Registro {
        int id;
        unsigned codigoTecla;
        unsigned modificadores;
        bool sistema;
    };
    QWidget* janela_;
    QVector<Registro> registros_;
    bool filtroInstalado_ = false;
    std::uintptr_t janelaSistema_ = 0;   // native window that holds the Windows hot keys
};

// The key combination as Windows registers it (Ctrl+F2: control, VK_F2); a key
// other than F1..F24, a letter or a digit has no code.
win::TeclaSistema teclaSistemaWindows(QKeyCombination tecla);

} // namespace kivaro
