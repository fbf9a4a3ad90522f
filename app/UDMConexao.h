#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QThread>
#include <functional>

namespace kivaro {

// Texts of the connection check.
inline const QString TextoConectado = QStringLiteral("Conectado a internet");
inline const QString TextoDesconectado = QStringLiteral("Desconectado a internet");

// One connection check: asks the operating system and keeps the result text.
class ThVerificaConexao : public QThread {
    Q_OBJECT
public:
    QString FsStatusConexao;
    // Asks whether the computer is connected; sets the text and FbConectadoInternet.
    static void VerificarConexao(QString& sTexto);

protected:
    void run() override;
};

// The version walk over a listing of the version folder: true when the folder
// lists at least one name and none, up to the first match, is the running
// update number ("." and ".." skipped).
bool AvaliaListaVersoes(const QStringList& nomes, int iVersaoSistema);

// True when the version server lists a build other than the running one.
// Silent: an unreachable server, a refused login or a failed listing give
// false. `cancelar` stops a check still waiting on the server.
bool TemNovaVersao(int iVersaoSistema, const std::function<bool()>& cancelar = {});

// One version check: only when connected, with a representative and a device;
// its result goes out through `resultado` (connect it queued to reach the
// window's thread).
class ThVerificaVersao : public QThread {
    Q_OBJECT
public:
    // The settings are read here, on the creating thread.
    ThVerificaVersao();

signals:
    void resultado(bool bNovaVersao);

protected:
    void run() override;

private:
    bool bConectado_ = false;
    int iCodRepres_ = 0;
    QString sCodDispositivo_;
    int iVersaoSistema_ = 0;
};

} // namespace kivaro
