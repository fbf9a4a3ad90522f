/*
 * Registers hot keys by identifier and emits acionada when one is pressed. On X11 each key is
 * grabbed on the root window with every lock variant, and a native event filter matches the key
 * presses. On Windows RegisterHotKey is tried on the main window, and WM_HOTKEY messages are
 * matched by id. A key the window system does not take becomes an application-wide QShortcut on
 * the window. The filter is installed on the first accepted key; liberarTodas, also run by the
 * destructor, releases keys, removes the filter and forgets the records.
 */
#include "platform/os/TeclasGlobais.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QShortcut>
#include <QWidget>

#if defined(KIVARO_TECLAS_X11)
#include <QtGui/qguiapplication_platform.h>
#include <X11/keysym.h>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#endif

namespace kivaro {

// Modifiers map one to one. Ctrl+F2 gives ctrl with codigoTeclaFuncao(2). Letters and digits pass
// their Qt key value, which equals the upper-case ASCII character. Any other key leaves code 0,
// which registrarTeclaSistema refuses.
win::TeclaSistema teclaSistemaWindows(QKeyCombination tecla) {
    win::TeclaSistema t;
    const Qt::KeyboardModifiers m = tecla.keyboardModifiers();
    t.ctrl = m.testFlag(Qt::ControlModifier);
    t.shift = m.testFlag(Qt::ShiftModifier);
    t.alt = m.testFlag(Qt::AltModifier);
    t.logotipo = m.testFlag(Qt::MetaModifier);
    const Qt::Key k = tecla.key();
    if (k >= Qt::Key_F1 && k <= Qt::Key_F24)
        t.codigoVirtual = win::codigoTeclaFuncao(static_cast<int>(k - Qt::Key_F1) + 1);
    else if ((k >= Qt::Key_A && k <= Qt::Key_Z) || (k >= Qt::Key_0 && k <= Qt::Key_9))
        t.codigoVirtual = win::codigoTeclaCaractere(static_cast<char>(k));
    return t;
}

#if defined(KIVARO_TECLAS_X11)
namespace {

xcb_connection_t* conexaoX11() {
    // Null on any platform other than xcb (Wayland, for one), so every key then falls back to a
    // shortcut.
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return nullptr;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

// The root window of the first screen listed in the setup.
xcb_window_t raiz(xcb_connection_t* c) { return xcb_setup_roots_iterator(xcb_get_setup(c)).data->root; }

// Num Lock and Caps Lock must not stop a hot key: it is grabbed with each of
// their combinations.
const uint16_t variantesBloqueio[] = {0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2, XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2};

uint16_t modificadoresX11(Qt::KeyboardModifiers m) {
    uint16_t r = 0;
    if (m & Qt::ControlModifier) r |= XCB_MOD_MASK_CONTROL;
    if (m & Qt::ShiftModifier) r |= XCB_MOD_MASK_SHIFT;
    // Alt is taken as Mod1 and Meta as Mod4; the filter compares against these same bits.
    if (m & Qt::AltModifier) r |= XCB_MOD_MASK_1;
    if (m & Qt::MetaModifier) r |= XCB_MOD_MASK_4;
    return r;
}

xcb_keysym_t simboloX11(Qt::Key k) {
    // Only function keys get a keysym, F1..F35 being consecutive in both Qt and X; any other key
    // gives 0 and thus no grab.
    if (k >= Qt::Key_F1 && k <= Qt::Key_F35) return XK_F1 + static_cast<xcb_keysym_t>(k - Qt::Key_F1);
    return 0;
}

} // namespace
#endif

TeclasGlobais::TeclasGlobais(QWidget* janela) : QObject(janela), janela_(janela) {}

TeclasGlobais::~TeclasGlobais() { liberarTodas(); }

bool TeclasGlobais::registrar(int id, const QKeySequence& tecla) {
    // Only the first combination of the sequence is used.
    const QKeyCombination combinacao = tecla[0];
    Registro r{id, 0, 0, false};
#if defined(KIVARO_TECLAS_X11)
    if (xcb_connection_t* c = conexaoX11()) {
        const xcb_keysym_t simbolo = simboloX11(combinacao.key());
        xcb_key_symbols_t* simbolos = xcb_key_symbols_alloc(c);
        // A null symbol table or an unmapped keysym leaves codigos null, and free(nullptr) below
        // does nothing.
        xcb_keycode_t* codigos = simbolos ? xcb_key_symbols_get_keycode(simbolos, simbolo) : nullptr;
        if (simbolo && codigos && codigos[0] != XCB_NO_SYMBOL) {
            r.codigoTecla = codigos[0];
            r.modificadores = modificadoresX11(combinacao.keyboardModifiers());
            bool ok = true;
            // Each of the four lock variants is grabbed and checked synchronously; a single
            // refusal makes sistema false, so the shortcut fallback is used.
            for (uint16_t v : variantesBloqueio) {
                xcb_void_cookie_t ck =
                    xcb_grab_key_checked(c, 1, raiz(c), static_cast<uint16_t>(r.modificadores | v),
                                         static_cast<xcb_keycode_t>(r.codigoTecla), XCB_GRAB_MODE_ASYNC,
                                         XCB_GRAB_MODE_ASYNC);
                if (xcb_generic_error_t* e = xcb_request_check(c, ck)) {
                    ok = false;  // another program holds this key
                    free(e);
                }
            }
            r.sistema = ok;
        }
        free(codigos);
        if (simbolos) xcb_key_symbols_free(simbolos);
        // The filter is installed once, on the first key the window system accepts.
        if (r.sistema && !filtroInstalado_) {
            QCoreApplication::instance()->installNativeEventFilter(this);
            filtroInstalado_ = true;
        }
    }
#elif defined(Q_OS_WIN)
    // WM_HOTKEY reaches the main window; the filter turns it into `acionada`.
    janelaSistema_ = static_cast<std::uintptr_t>(janela_->winId());
    r.sistema = win::registrarTeclaSistema(janelaSistema_, id, teclaSistemaWindows(combinacao));
    if (r.sistema && !filtroInstalado_) {
        QCoreApplication::instance()->installNativeEventFilter(this);
        filtroInstalado_ = true;
    }
#endif
    if (!r.sistema) {
        // Where the window system refuses the key it is at least a shortcut
        // inside the program.
        auto* atalho = new QShortcut(tecla, janela_);
        // The shortcut belongs to the window, not to this object, and liberarTodas leaves it in
        // place.
        atalho->setContext(Qt::ApplicationShortcut);
        connect(atalho, &QShortcut::activated, this, [this, id] { emit acionada(id); });
    }
    // Refused keys are recorded too, with sistema false, so the filter and the release skip them.
    registros_.push_back(r);
    return r.sistema;
}

void TeclasGlobais::liberarTodas() {
#if defined(KIVARO_TECLAS_X11)
    if (xcb_connection_t* c = conexaoX11()) {
        for (const Registro& r : registros_) {
            if (!r.sistema) continue;
            // Ungrabs the same four lock variants that registrar grabbed; the flush sends these
            // unchecked requests at once.
            for (uint16_t v : variantesBloqueio)
                xcb_ungrab_key(c, static_cast<xcb_keycode_t>(r.codigoTecla), raiz(c),
                               static_cast<uint16_t>(r.modificadores | v));
        }
        xcb_flush(c);
    }
    // The instance check lets this run from the destructor after the application is gone.
    if (filtroInstalado_ && QCoreApplication::instance()) {
        QCoreApplication::instance()->removeNativeEventFilter(this);
        filtroInstalado_ = false;
    }
#elif defined(Q_OS_WIN)
    for (const Registro& r : registros_)
        if (r.sistema) win::liberarTeclaSistema(janelaSistema_, r.id);
    if (filtroInstalado_ && QCoreApplication::instance()) {
        QCoreApplication::instance()->removeNativeEventFilter(this);
        filtroInstalado_ = false;
    }
#endif
    registros_.clear();
}

bool TeclasGlobais::nativeEventFilter(const QByteArray& tipo, void* mensagem, qintptr*) {
#if defined(KIVARO_TECLAS_X11)
    if (tipo != "xcb_generic_event_t") return false;
    auto* ev = static_cast<xcb_generic_event_t*>(mensagem);
    // The top bit marks events sent by another client; masking it lets those presses match as
    // well.
    if ((ev->response_type & ~0x80) != XCB_KEY_PRESS) return false;
    auto* k = reinterpret_cast<xcb_key_press_event_t*>(ev);
    // Lock bits are dropped from the state, so a press matches whichever lock variant the grab
    // caught.
    const unsigned mods = k->state & (XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_1 | XCB_MOD_MASK_4);
    for (const Registro& r : registros_) {
        if (r.sistema && r.codigoTecla == k->detail && r.modificadores == mods) {
            const int id = r.id;
            // Handled after the native event, on the window's thread.
            QMetaObject::invokeMethod(this, [this, id] { emit acionada(id); }, Qt::QueuedConnection);
            return true;
        }
    }
#elif defined(Q_OS_WIN)
    // The dispatcher sees thread and window messages first; a key consumed
    // there is not seen again by the window procedure.
    if (tipo != "windows_dispatcher_MSG" && tipo != "windows_generic_MSG") return false;
    // Yields 0 for anything but a WM_HOTKEY in the id range, so such messages pass on untouched.
    const int id = win::idTeclaAcionada(mensagem);
    if (id == 0) return false;
    for (const Registro& r : registros_) {
        // Only ids the system accepted are answered; returning true keeps the message from the
        // window procedure.
        if (r.sistema && r.id == id) {
            QMetaObject::invokeMethod(this, [this, id] { emit acionada(id); }, Qt::QueuedConnection);
            return true;
        }
    }
#else
    Q_UNUSED(tipo);
    Q_UNUSED(mensagem);
#endif
    return false;
}

} // namespace kivaro
