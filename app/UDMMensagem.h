#pragma once

#include "common/UPadrao001DM.h"

#include <QObject>
#include <QString>
#include <QThread>

namespace kivaro {

// A notice's date as shown: "2025-01-11" (as stored) becomes "11/01/2025";
// any other text is shown as it is.
QString DataMensagemExibida(const QString& sData);

// Number of company notices not yet read (rows whose LIDA is empty are not counted).
int TemMensagensNaoLida();

// Whether a server file name is one the notice import reads ("MSG*.xml") and
// can be written inside the download folder as it is.
bool NomeArquivoMensagemValido(const QString& nome);

// Fetches the device's new notice files ("MSG" in the name) from the server
// into the download folder and marks them taken. A name the import would not
// read, or a file that cannot be written, is reported in the API log, left on
// the server and skipped. Skipped while a synchronisation runs; holds the run
// guard while it works.
void BuscaMensagensWS(const QString& sCodDispositivo, const QString& sDiretorioDown);
// Imports every notice file ("MSG*.xml") of the download folder in one write,
// deleting the files imported. When another connection holds the write lock
// for longer than kEsperaEscritaMensagensMs, nothing is done (the files wait
// for the next fetch) and nothing is shown.
inline constexpr int kEsperaEscritaMensagensMs = 500;
void PercorreArquivosMensagens(const QString& sDiretorioDown);
// Imports one notice file; true when the file may be deleted.
bool CadastraAtualizaMensagem(const QString& sNomeArquivo);

// Told whenever the stored notices change (the main window refreshes its
// "Avisos" button on it, on its own thread).
class AvisosMensagens : public QObject {
    Q_OBJECT
signals:
    void alteradas();
};
AvisosMensagens& avisosMensagens();

// One notice fetch: nothing unless connected, with a representative and a
// device; then fetch and import.
class ThRecebeMensagens : public QThread {
    Q_OBJECT
public:
    // The settings are read here, on the creating thread.
    ThRecebeMensagens();

protected:
    void run() override;

private:
    bool bConectado_ = false;
    int iCodRepres_ = 0;
    QString sCodDispositivo_;
    QString sDiretorioDown_;
};

// The notice window's data module, a standard data module over MSG: every
// notice ordered by number (PesquisaRapida opens one by its number); only
// LIDA is written back, by CODIGO, through the standard save.
class TDMMensagem : public TDMPADRAO001 {
    Q_OBJECT
public:
    explicit TDMMensagem(QObject* parent = nullptr);
    // Marks the current notice read and saves it at once.
    void MarcarLida();
    // "DELETE FROM MSG", reloads the list and logs it.
    void ApagarTodas();
};

} // namespace kivaro
