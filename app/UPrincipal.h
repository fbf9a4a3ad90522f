#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QThread>
#include <functional>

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
    QLabel* lblFrescor = nullptr;  // when the company's data last arrived
    // Connection check: 1 s after start, then every 15 minutes.
    QTimer* TimerConexao = nullptr;
    // Notice fetch: 9 s after start, then every 15 minutes.
    QTimer* TimerMensagens = nullptr;
    // Version check: once, about 10 s after start.
    QTimer* TimerAtualizacaoSistema = nullptr;
    // Each tick starts its background work unless a run of the same kind is
    // still going on.
    void TimerConexaoTimer();
    void TimerMensagensTimer();
    void TimerAtualizacaoSistemaTimer();
    // A connection check ended: status texts, colour and FbConectadoInternet.
    void TrVerificaConexaoTerminated(const QString& sStatusConexao);
    // Shows or hides the new-version link (result of the version check).
    void MostraNovaVersao(bool bNovaVersao);
    // Downloads the new installer, starts it and ends the program; nothing
    // while a download is going on.
    void lblAtualizarClick();
    // Refreshes the data-freshness text and its colour.
    void AtualizaFrescor();
    // Background checks still running (tests wait on them).
    bool verificacoesEmAndamento() const;

    // How the program ends after starting the installer (tests replace it).
    static std::function<void()> encerrarPrograma;

signals:
    // The first show of the window has been handled (tests wait on it).
    void primeiraExibicaoTratada();
    // The installer download ended (after its message).
    void downloadConcluido(bool bSucesso);

protected:
    bool eventFilter(QObject* o, QEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    QToolButton* novoBotao(const QString& nome, const QString& titulo, const QString& dica, int icone);
    void btnConfigClick();
    void FormShow();

    TeclasGlobais* teclas_ = nullptr;
    void fimDownload(bool bSucesso, const QString& sDestino);
    void pararTrabalhos();

    QPointer<QThread> trRecebeMensagens_;
    QPointer<QThread> trVerificaConexao_;
    QPointer<QThread> trVerificaVersao_;
    QPointer<QThread> trDownload_;
    bool exibida_ = false;
};

// The process's main window (null before it exists and after it closes).
extern QPointer<TfrmPrincipal> frmPrincipal;

} // namespace kivaro
