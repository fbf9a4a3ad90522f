#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QThread>

class QLabel;
class QMdiArea;
class QTimer;
class QToolButton;

namespace kivaro {

class TeclasGlobais;

// The main window: a maximised frame holding every screen as a child window,
// with the command bar, status labels, status bar and system-wide hot keys.
class TfrmPrincipal : public QMainWindow {
    Q_OBJECT
public:
    explicit TfrmPrincipal(QWidget* parent = nullptr);
    ~TfrmPrincipal() override;

    // Creation steps after the widgets exist. False: first run, the settings
    // screen was shown and the program must end.
    bool FormCreate();

    // Surfaces the open window of a screen or creates it as a child window.
    void CriarForm(const QString& ClasseForm, QPointer<QWidget>& Objeto, bool bBringToFront = true);
    // Asks every open child window to close, in order.
    void DestroiJanelas();
    // Refreshes the "Avisos" button from the unread-notice count.
    void FormataBotaoAviso();
    // Main window caption (company, program, test environment).
    void AcertarCaption();
    void RegistrarTeclas();
    // Acts as if the button of hot key `id` (1 to 5) had been clicked.
    void WMHotkey(int id);
    // Fills the labels from the settings record.
    void PreencheRotulos();

    QMdiArea* mdiArea = nullptr;
    QToolButton* btnCliente = nullptr;
    QToolButton* btnProduto = nullptr;
    QToolButton* btnPedido = nullptr;
    QToolButton* btnHistorico = nullptr;
    QToolButton* btnSincronizar = nullptr;
    QToolButton* btnMensagem = nullptr;
    QToolButton* btnConfig = nullptr;
    QToolButton* spInfo = nullptr;
    QToolButton* btnSair = nullptr;
    QLabel* lblInfo = nullptr;
    QLabel* lblDispositivo = nullptr;
    QLabel* lblStatus = nullptr;
    QLabel* lblNAtualizacao = nullptr;
    QLabel* lblAtualizar = nullptr;
    QList<QLabel*> paineisStatus;
    // Notice fetch: 9 s after start, then every 15 minutes.
    QTimer* TimerMensagens = nullptr;
    void TimerMensagensTimer();

signals:
    // The first show of the window has been handled (tests wait on it).
    void primeiraExibicaoTratada();

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    QToolButton* novoBotao(const QString& nome, const QString& titulo, const QString& dica, int icone);
    void btnConfigClick();
    void FormShow();

    TeclasGlobais* teclas_ = nullptr;
    QPointer<QThread> trRecebeMensagens_;
    bool exibida_ = false;
};

// The process's main window (null before it exists and after it closes).
extern QPointer<TfrmPrincipal> frmPrincipal;

} // namespace kivaro
