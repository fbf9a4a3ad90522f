#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>

namespace kivaro {

// When the company's data last arrived: the end of the last receive run that
// ended without errors (CONFIG.DTRECEBIMENTO).
void RegistraRecebimento(const QDateTime& quando = QDateTime::currentDateTime());
// Invalid when no receive has been recorded.
QDateTime UltimoRecebimento();

// Told when a receive has been recorded (from the thread that recorded it).
class AvisosRecebimento : public QObject {
    Q_OBJECT
signals:
    void registrado();
};
AvisosRecebimento& avisosRecebimento();

// How fresh the local data is, as the status bar shows it.
struct FrescorDados {
    enum Nivel { Recente, Antigo, MuitoAntigo };
    QString texto;
    Nivel nivel = Recente;
};
// Older than 7 days: Antigo; older than 30: MuitoAntigo. No receive recorded:
// "Dados ainda não recebidos" (MuitoAntigo) when the installation was never
// synchronised, otherwise an unknown date (Antigo).
FrescorDados AvaliaFrescor(const QDateTime& ultimo, const QDateTime& agora, bool bNuncaSincronizado);

} // namespace kivaro
