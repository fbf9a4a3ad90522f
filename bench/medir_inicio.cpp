// The real program's start, timed: the same start-up sequence and main window
// as the program's own entry point, on the program folder given as the first
// argument. When the main window first paints, prints the time since main()
// began ("mostrada_ms=…") and closes the window, which ends the program.
#include "app/Aplicacao.h"
#include "platform/dialogs/DialogsQt.h"
#include "platform/os/PastaPrograma.h"

#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>
#include <cstdio>

namespace {

class Vigia : public QObject {
public:
    explicit Vigia(const QElapsedTimer& r) : relogio_(r) {}
    bool eventFilter(QObject* o, QEvent* e) override {
        if (!feito_ && e->type() == QEvent::Paint && o->isWidgetType()) {
            QWidget* janela = static_cast<QWidget*>(o)->window();
            if (janela->objectName() == QLatin1String("frmPrincipal")) {
                feito_ = true;
                std::printf("mostrada_ms=%.3f\n", static_cast<double>(relogio_.nsecsElapsed()) / 1e6);
                std::fflush(stdout);
                QTimer::singleShot(0, janela, [janela] { janela->close(); });
            }
        }
        return false;
    }

private:
    const QElapsedTimer& relogio_;
    bool feito_ = false;
};

} // namespace

int main(int argc, char** argv) {
    QElapsedTimer relogio;
    relogio.start();
    if (argc > 1) kivaro::definirPastaPrograma(QString::fromLocal8Bit(argv[1]));
    kivaro::AplicacaoKivaro app(argc, argv);
    kivaro::DialogsQt dialogos;
    kivaro::definirDialogs(&dialogos);
    Vigia vigia(relogio);
    app.installEventFilter(&vigia);
    const int r = kivaro::ExecutarPrograma(app);
    kivaro::definirDialogs(nullptr);
    return r;
}
