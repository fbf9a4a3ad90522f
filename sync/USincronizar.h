#pragma once

#include <QWidget>
#include <functional>
#include <memory>

class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace kivaro {

class TDMSincronizar;

// "Sincronizar dados": receive the company's data, send the orders, receive the
// product pictures. The runs work on threads; this window shows their memo
// lines, progress and coloured summary line, and refuses to close during a run.
class TfrmSincronizar : public QWidget {
    Q_OBJECT
public:
    explicit TfrmSincronizar(QWidget* parent = nullptr);
    ~TfrmSincronizar() override;

    TDMSincronizar* dm() const { return dm_.get(); }

    QGroupBox* pnlSuperior = nullptr;
    QGroupBox* pnlInferior = nullptr;
    QPushButton* btnLOCALTUDO = nullptr;
    QPushButton* btnLOCALIMAGEM = nullptr;
    QPushButton* btnEMPRESATUDO = nullptr;
    QPlainTextEdit* mmMsg = nullptr;
    QProgressBar* ggProgresso = nullptr;
    QLabel* lblAguarde = nullptr;
    QPushButton* spSair = nullptr;

    // Whether the order window is open ("Enviar dados" refuses then); set by the program.
    static std::function<bool()> telaPedidosAberta;

    void btnLOCALTUDOClick();
    void btnEMPRESATUDOClick();
    void btnLOCALIMAGEMClick();

signals:
    // A run's summary line was written (tests wait on it).
    void execucaoTerminada(const QString& sLinha, bool bErro);

protected:
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void adicionarLinha(const QString& sLinha);
    void linhaFinal(const std::pair<QString, bool>& linha);
    void aguardando(bool bSim);

    std::unique_ptr<TDMSincronizar> dm_;
};

} // namespace kivaro
