#pragma once

#include <QDialog>
#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace kivaro {

// The settings screen: the installation's device code, representative and
// environment (table CONFIG), behind the settings password.
class TfrmConfig : public QDialog {
    Q_OBJECT
public:
    // `bSenhaLiberada`: open with the password step already passed (first run).
    explicit TfrmConfig(bool bSenhaLiberada = false, QWidget* parent = nullptr);

    // Sends a copy of the database to the company's support (asking first and
    // telling the outcome). Not set: the button stays disabled.
    static void definirEnvioBanco(std::function<void()> envio);

    void CarregaConfiguracao();
    void spLoginClick();
    void spSalvarClick();
    void spEnviarBackupClick();
    void spFecharClick();

    QWidget* pnlSenha = nullptr;
    QWidget* pnlConfig = nullptr;
    QPushButton* spEnviarBackup = nullptr;
    QLineEdit* lblSenha = nullptr;
    QPushButton* spLogin = nullptr;
    QLineEdit* lblCodDispositivo = nullptr;
    QLineEdit* lblCodRepres = nullptr;
    QLineEdit* lblUsuario = nullptr;
    QLineEdit* lblCaminhoImagemWS = nullptr;
    QLabel* rotuloAmbiente = nullptr;
    QComboBox* cmbAmbiente = nullptr;
    QPushButton* spSalvar = nullptr;
    QPushButton* spFechar = nullptr;

protected:
    bool eventFilter(QObject* alvo, QEvent* evento) override;
};

} // namespace kivaro
