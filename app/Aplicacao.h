#pragma once

#include <QApplication>

namespace kivaro {

// The application object: every exception that reaches the event loop goes to
// the application-wide handler instead of ending the process.
class AplicacaoKivaro : public QApplication {
public:
    AplicacaoKivaro(int& argc, char** argv);
    bool notify(QObject* receptor, QEvent* evento) override;
};

// Registers the screen classes and installs the Portuguese standard texts.
void RegistrarTelas();
void InstalarTextosPadrao(QCoreApplication& app);

// The process-wide handler: with the main window open the exception is
// appended to "tarvokivaro.log" (moment, active window, message) and nothing is
// shown; before it exists the standard error box shows it.
void JvAppEventsException(const std::exception* e, const QString& mensagem);

// The whole start-up sequence and message loop; returns the exit code.
int ExecutarPrograma(AplicacaoKivaro& app);

} // namespace kivaro
