/*
 * Runs the program's main window: a command bar whose buttons open registered screens as child
 * windows through CriarForm, status labels, and a status bar. Three timers start background
 * threads (connection check, notice fetch, version check), each tracked by a QPointer so that a
 * running one is never started twice. Results come back to the user-interface thread through
 * queued connections or finished handlers. A separate thread downloads the installer, then the
 * program is closed. On shutdown the child windows close first, then timers stop, threads are
 * asked to stop, and the destructor waits for them.
 */
#include "app/UPrincipal.h"

#include "app/RegistroTelas.h"
#include "app/UConfig.h"
#include "app/UDMConexao.h"
#include "app/UDMMensagem.h"
#include "app/UInfo.h"
#include "db/Identidade.h"
#include "db/UBD.h"
#include "db/Recebimento.h"
#include "db/UDMPrincipal.h"
#include "common/ui/UFuncTela.h"
#include "platform/ValoresImplantacao.h"
#include "platform/dataset/TextoExibido.h"
#include "platform/os/AbrirNoSistema.h"
#include "platform/os/PastaPrograma.h"
#include "server/TarvoHTTP.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/os/TeclasGlobais.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QShortcut>
#include <QPainter>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>

namespace kivaro {

// Assigned at the end of the constructor; being a QPointer, it becomes null once the window is
// destroyed, which encerrarPrograma checks.
QPointer<TfrmPrincipal> frmPrincipal;

namespace {

// How many times CriarForm tries to create a screen that failed to open.
constexpr int tentativasCriarForm = 3;

// The program's background picture: an emblem with the program's and the
// maker's names, drawn once.
QPixmap figuraFundo() {
    // Drawn on the first call and kept in a function-level static; every later paint reuses the
    // stored picture.
    static QPixmap figura;
    if (!figura.isNull()) return figura;
    QPixmap pm(520, 300);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 0, 300);
    g.setColorAt(0, QColor(0xFF, 0xFF, 0xFF, 0xD0));
    g.setColorAt(1, QColor(0xE4, 0xEA, 0xF1, 0xD0));
    p.setPen(QPen(QColor(0xB8, 0xC4, 0xD2), 2));
    p.setBrush(g);
    p.drawRoundedRect(QRectF(2, 2, 516, 296), 28, 28);
    // A stylised order sheet.
    p.setPen(QPen(QColor(0x3B, 0x6E, 0xA5), 5));
    p.setBrush(QColor(0xF7, 0xFA, 0xFD));
    p.drawRoundedRect(QRectF(40, 60, 120, 160), 10, 10);
    p.setPen(QPen(QColor(0x8F, 0xA9, 0xC6), 4, Qt::SolidLine, Qt::RoundCap));
    // Lines are drawn at y = 100, 126, 152 and 178, while y stays at or below 180.
    for (int y = 100; y <= 180; y += 26) p.drawLine(62, y, 138, y);
    p.setPen(QPen(QColor(0x2E, 0x9E, 0x5B), 7, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(QPolygonF({QPointF(120, 200), QPointF(140, 222), QPointF(178, 170)}));
    p.setPen(QColor(0x2C, 0x3E, 0x55));
    // Whole whatever font the system gives for Segoe UI.
    QFont titulo(QStringLiteral("Segoe UI"), 30, QFont::DemiBold);
    // The title starts at 30 points and loses one point at a time until the name fits in 310
    // pixels or reaches 12 points. For example, a name 360 pixels wide at 30 points keeps
    // shrinking until it measures 310 or less.
    while (titulo.pointSize() > 12 && QFontMetrics(titulo).horizontalAdvance(NomeSistemaKivaro) > 310)
        titulo.setPointSize(titulo.pointSize() - 1);
    p.setFont(titulo);
    p.drawText(QRectF(190, 80, 320, 60), Qt::AlignLeft | Qt::AlignVCenter, NomeSistemaKivaro);
    p.setPen(QColor(0x6A, 0x7C, 0x90));
    p.setFont(QFont(QStringLiteral("Segoe UI"), 13));
    p.drawText(QRectF(192, 140, 320, 30), Qt::AlignLeft | Qt::AlignVCenter, NomeEmpresa);
    p.drawText(QRectF(192, 172, 320, 30), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Pedidos de venda"));
    p.end();
    figura = pm;
    return figura;
}

// The child-window area with the program's background picture, centred.
class AreaFilhas : public QMdiArea {
public:
    using QMdiArea::QMdiArea;

protected:
    void paintEvent(QPaintEvent* e) override {
        QMdiArea::paintEvent(e);
        QPainter p(viewport());
        const QRect r = viewport()->rect();
        // The viewport is filled with a flat colour over the base painting, then the 520×300
        // picture is centred: in a 1000×600 viewport it is drawn at (240, 150).
        p.fillRect(r, QColor(0xDD, 0xE3, 0xEA));
        const QPixmap figura = figuraFundo();
        p.drawPixmap(r.center().x() - figura.width() / 2, r.center().y() - figura.height() / 2, figura);
    }
};

} // namespace

TfrmPrincipal::TfrmPrincipal(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("frmPrincipal"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFont(QFont(QStringLiteral("Segoe UI"), 9));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0xF4, 0xF7, 0xFC));  // inactive border colour
    setPalette(pal);

    // Command bar.
    auto* barra = new QToolBar(this);
    barra->setObjectName(QStringLiteral("barraComandos"));
    barra->setMovable(false);
    barra->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    barra->setIconSize(QSize(32, 32));
    addToolBar(Qt::TopToolBarArea, barra);
    btnCliente = novoBotao(QStringLiteral("btnCliente"), QStringLiteral("Clientes"), QStringLiteral("Cadastrar/Consultar clientes"), QStyle::SP_DirHomeIcon);
    btnProduto = novoBotao(QStringLiteral("btnProduto"), QStringLiteral("Produtos"), QStringLiteral("Consultar produtos"), QStyle::SP_FileDialogContentsView);
    btnPedido = novoBotao(QStringLiteral("btnPedido"), QStringLiteral("Pedidos"), QStringLiteral("Cadastrar Pedidos"), QStyle::SP_FileDialogDetailedView);
    btnHistorico = novoBotao(QStringLiteral("btnHistorico"), QStringLiteral("Histórico"), QStringLiteral("Histórico de vendas"), QStyle::SP_FileDialogListView);
    btnSincronizar = novoBotao(QStringLiteral("btnSincronizar"), QStringLiteral("Sincronizar"), QStringLiteral("Sincronizar dados com a empresa"), QStyle::SP_BrowserReload);
    btnMensagem = novoBotao(QStringLiteral("btnMensagem"), QStringLiteral("Avisos"), QStringLiteral("Mensagens"), QStyle::SP_MessageBoxInformation);
    btnConfig = novoBotao(QStringLiteral("btnConfig"), QStringLiteral("Config."), QStringLiteral("Configurações"), QStyle::SP_FileDialogInfoView);
    spInfo = novoBotao(QStringLiteral("spInfo"), QStringLiteral("Informações"), QStringLiteral("Informações"), QStyle::SP_DialogHelpButton);
    btnSair = novoBotao(QStringLiteral("btnSair"), QStringLiteral("Sair"), QStringLiteral("Sair do sistema"), QStyle::SP_DialogCloseButton);
    // btnSair is left out of this loop and added after an expanding spacer, so it sits at the
    // right end of the bar.
    for (QToolButton* b : {btnCliente, btnProduto, btnPedido, btnHistorico, btnSincronizar, btnMensagem, btnConfig, spInfo})
        barra->addWidget(b);
    auto* espaco = new QWidget(barra);
    espaco->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    barra->addWidget(espaco);
    barra->addWidget(btnSair);

    // Each screen button is enabled only when its class is registered. A click passes the member
    // QPointer by reference to CriarForm, which stores the opened screen there, so later clicks
    // bring that same screen back. classe points to a string literal, which outlives the lambda.
    auto abre = [this](QToolButton* b, const char* classe, QPointer<QWidget>& ref) {
        b->setEnabled(ClasseRegistrada(QString::fromLatin1(classe)));
        connect(b, &QToolButton::clicked, this, [this, classe, &ref] {
            protegido([&] { CriarForm(QString::fromLatin1(classe), ref, true); });
        });
    };
    abre(btnCliente, "TfrmCAD0014", frmCAD0014);
    abre(btnProduto, "TfrmCAD0030", frmCAD0030);
    abre(btnPedido, "TfrmFAT0001", frmFAT0001);
    abre(btnHistorico, "TfrmHistoricoVenda", frmHistoricoVenda);
    abre(btnSincronizar, "TfrmSincronizar", frmSincronizar);
    abre(btnMensagem, "TfrmMensagem", frmMensagem);
    connect(btnConfig, &QToolButton::clicked, this, [this] { protegido([this] { btnConfigClick(); }); });
    connect(spInfo, &QToolButton::clicked, this, [this] {
        protegido([this] {
            TfrmInfo info(this);
            info.exec();
        });
    });
    // Sair goes through closeEvent, so a child window that refuses to close keeps the program
    // open.
    connect(btnSair, &QToolButton::clicked, this, &QWidget::close);

    // Client area: status labels above the child-window area.
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* faixa = new QWidget(central);
    faixa->setObjectName(QStringLiteral("faixaRotulos"));
    auto* lf = new QHBoxLayout(faixa);
    lf->setContentsMargins(12, 6, 12, 6);
    lblInfo = new QLabel(QStringLiteral("empresa"), faixa);
    lblInfo->setObjectName(QStringLiteral("lblInfo"));
    lblInfo->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 16pt;"));
    lblDispositivo = new QLabel(QStringLiteral("usuário"), faixa);
    lblDispositivo->setObjectName(QStringLiteral("lblDispositivo"));
    lblDispositivo->setStyleSheet(QStringLiteral("color: blue; font-weight: 600;"));
    lblStatus = new QLabel(QStringLiteral("Status"), faixa);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    lblStatus->setStyleSheet(QStringLiteral("font-weight: 600;"));
    lblNAtualizacao = new QLabel(QStringLiteral("Nº Atualização:"), faixa);
    lblNAtualizacao->setObjectName(QStringLiteral("lblNAtualizacao"));
    lblNAtualizacao->setStyleSheet(QStringLiteral("color: maroon;"));
    lblAtualizar = new QLabel(QStringLiteral("Nova versão do sistema disponível. Clique aqui para baixar!"), faixa);
    lblAtualizar->setObjectName(QStringLiteral("lblAtualizar"));
    lblAtualizar->setStyleSheet(QStringLiteral("color: red;"));
    lblAtualizar->setCursor(Qt::PointingHandCursor);
    // Stays hidden until MostraNovaVersao receives true from the version check.
    lblAtualizar->hide();
    auto* coluna = new QVBoxLayout;
    coluna->addWidget(lblInfo);
    coluna->addWidget(lblDispositivo);
    lf->addLayout(coluna);
    lf->addStretch();
    auto* colunaDireita = new QVBoxLayout;
    colunaDireita->addWidget(lblStatus, 0, Qt::AlignRight);
    colunaDireita->addWidget(lblNAtualizacao, 0, Qt::AlignRight);
    colunaDireita->addWidget(lblAtualizar, 0, Qt::AlignRight);
    lf->addLayout(colunaDireita);
    layout->addWidget(faixa);
    mdiArea = new AreaFilhas(central);
    mdiArea->setObjectName(QStringLiteral("areaFilhas"));
    layout->addWidget(mdiArea, 1);
    setCentralWidget(central);

    // Status bar: six panels.
    const int larguras[] = {100, 110, 100, 110, 120, 200};
    const char* textos[] = {"Ctrl+F2- Cliente", "Ctrl+F3- Produto", "Ctrl+F4- Pedido", "Ctrl+F5- Histórico",
                            "Ctrl+F6- Sincronizar", "Status:"};
    // Panels 0–4 hold the hot-key hints; panel 5 is reached by index in
    // TrVerificaConexaoTerminated to show the connection status, so the order of these arrays
    // matters.
    for (int i = 0; i < 6; ++i) {
        auto* painel = new QLabel(QString::fromUtf8(textos[i]), statusBar());
        painel->setMinimumWidth(larguras[i]);
        painel->setFrameShape(QFrame::StyledPanel);
        statusBar()->addWidget(painel);
        paineisStatus << painel;
    }
    // Data freshness, at the right end of the status bar.
    lblFrescor = new QLabel(statusBar());
    lblFrescor->setObjectName(QStringLiteral("lblFrescor"));
    lblFrescor->setFrameShape(QFrame::StyledPanel);
    lblFrescor->setContentsMargins(6, 0, 6, 0);
    statusBar()->addPermanentWidget(lblFrescor);
    // Queued, so AtualizaFrescor runs on this window's thread whichever thread emits registrado.
    connect(&avisosRecebimento(), &AvisosRecebimento::registrado, this, [this] { protegido([this] { AtualizaFrescor(); }); },
            Qt::QueuedConnection);
    // The age changes while the program stays open.
    auto* timerFrescor = new QTimer(this);
    // One hour: 60 × 60 × 1000 = 3,600,000 ms.
    timerFrescor->setInterval(60 * 60 * 1000);
    connect(timerFrescor, &QTimer::timeout, this, [this] { protegido([this] { AtualizaFrescor(); }); });
    timerFrescor->start();

    // The new-version link reacts to a click.
    lblAtualizar->installEventFilter(this);
    // Help for the main window.
    auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(f1, &QShortcut::activated, this, [this] { protegido([this] { Ajuda(objectName()); }); });

    // Notices: the "Avisos" button follows the stored notices; the fetch runs
    // on its own thread, never two at a time.
    connect(&avisosMensagens(), &AvisosMensagens::alteradas, this, [this] { protegido([this] { FormataBotaoAviso(); }); },
            Qt::QueuedConnection);
    // Background checks: the connection at once, the notices and the version
    // once the first connection check has ended.
    TimerConexao = new QTimer(this);
    TimerConexao->setObjectName(QStringLiteral("TimerConexao"));
    // The first tick comes after 1 s; TimerConexaoTimer then sets 900,000 ms, so every later check
    // runs every 15 minutes.
    TimerConexao->setInterval(1000);
    connect(TimerConexao, &QTimer::timeout, this, [this] { protegido([this] { TimerConexaoTimer(); }); });
    TimerMensagens = new QTimer(this);
    TimerMensagens->setObjectName(QStringLiteral("TimerMensagens"));
    // The first fetch comes after 9 s, then every 15 minutes once the handler has reset the
    // interval.
    TimerMensagens->setInterval(9000);
    connect(TimerMensagens, &QTimer::timeout, this, [this] { protegido([this] { TimerMensagensTimer(); }); });
    TimerAtualizacaoSistema = new QTimer(this);
    TimerAtualizacaoSistema->setObjectName(QStringLiteral("TimerAtualizacaoSistema"));
    // The first tick comes after 9,999 ms; the handler stops this timer, so the version is checked
    // once per start.
    TimerAtualizacaoSistema->setInterval(9999);
    connect(TimerAtualizacaoSistema, &QTimer::timeout, this,
            [this] { protegido([this] { TimerAtualizacaoSistemaTimer(); }); });
    for (QTimer* t : {TimerConexao, TimerMensagens, TimerAtualizacaoSistema}) t->start();
    // Assigned last, once every widget and timer exists.
    frmPrincipal = this;
}

// Used by fimDownload to end the program. It is a replaceable std::function, and it does nothing
// once the main window is gone.
std::function<void()> TfrmPrincipal::encerrarPrograma = [] {
    if (frmPrincipal) frmPrincipal->close();
};

void TfrmPrincipal::TimerConexaoTimer() {
    TimerConexao->setInterval(900000);
    // While a check is still running this tick is skipped; the next one comes 15 minutes later.
    if (trVerificaConexao_ && trVerificaConexao_->isRunning()) return;
    auto* t = new ThVerificaConexao;
    // Queued to this window: the end handler runs on the user-interface thread.
    connect(t, &QThread::finished, this, [this, t] {
        // The status text is copied before deleteLater is scheduled, while the thread object is
        // still sure to exist.
        const QString texto = t->FsStatusConexao;
        t->deleteLater();
        protegido([&] { TrVerificaConexaoTerminated(texto); });
    });
    trVerificaConexao_ = t;
    t->start();
}

void TfrmPrincipal::TrVerificaConexaoTerminated(const QString& sStatusConexao) {
    paineisStatus.at(5)->setText(sStatusConexao);
    lblStatus->setText(sStatusConexao);
    // Reset to false first, so any text other than TextoConectado leaves the flag false. Without
    // DMPrincipal, only the labels change.
    if (DMPrincipal) DMPrincipal->FbConectadoInternet = false;
    if (sStatusConexao == TextoConectado) {
        lblStatus->setStyleSheet(QStringLiteral("font-weight: 600; color: green;"));
        if (DMPrincipal) DMPrincipal->FbConectadoInternet = true;
    } else {
        lblStatus->setStyleSheet(QStringLiteral("font-weight: 600; color: red;"));
    }
}

void TfrmPrincipal::TimerMensagensTimer() {
    TimerMensagens->setInterval(900000);
    if (trRecebeMensagens_ && trRecebeMensagens_->isRunning()) return;
    auto* t = new ThRecebeMensagens;
    // The thread deletes itself once finished, and the QPointer then reads null, so a new fetch
    // can start.
    connect(t, &QThread::finished, t, &QObject::deleteLater);
    trRecebeMensagens_ = t;
    t->start();
}

void TfrmPrincipal::TimerAtualizacaoSistemaTimer() {
    // Stopped before anything else. If a check is still running, none is started and the timer
    // stays stopped.
    TimerAtualizacaoSistema->stop();
    if (trVerificaVersao_ && trVerificaVersao_->isRunning()) return;
    auto* t = new ThVerificaVersao;
    connect(t, &ThVerificaVersao::resultado, this, [this](bool r) { protegido([&] { MostraNovaVersao(r); }); },
            Qt::QueuedConnection);
    connect(t, &QThread::finished, t, &QObject::deleteLater);
    trVerificaVersao_ = t;
    t->start();
}

void TfrmPrincipal::MostraNovaVersao(bool bNovaVersao) { lblAtualizar->setVisible(bNovaVersao); }

bool TfrmPrincipal::verificacoesEmAndamento() const {
    for (const QPointer<QThread>& t : {trVerificaConexao_, trRecebeMensagens_, trVerificaVersao_, trDownload_})
        if (t && t->isRunning()) return true;
    return false;
}

void TfrmPrincipal::lblAtualizarClick() {
    // Ignored while the label is disabled, from the click until fimDownload re-enables it, or
    // while a download thread is running.
    if (!lblAtualizar->isEnabled() || (trDownload_ && trDownload_->isRunning())) return;
    lblAtualizar->setEnabled(false);
    // Repainted at once so the disabled look shows before the wait cursor and the thread take
    // over.
    lblAtualizar->repaint();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const QString destino = caminhoNoPrograma(valoresImplantacao().nomeInstalador);
    const QString origem = valoresImplantacao().urlInstalador;
    // The worker thread writes the result and the finished handler reads it on the user-interface
    // thread; the shared_ptr keeps it alive for both lambdas, and the atomic keeps those two
    // accesses apart.
    auto resultado = std::make_shared<std::atomic<bool>>(false);
    QThread* t = QThread::create([origem, destino, resultado] {
        QThread* eu = QThread::currentThread();
        try {
            *resultado = DownloadArquivo(origem, destino, 90000, [eu] { return eu->isInterruptionRequested(); });
        } catch (...) {
            *resultado = false;
        }
    });
    connect(t, &QThread::finished, this, [this, t, resultado, destino] {
        // An interrupted download, which happens when the window closes, only restores the cursor:
        // no message is shown and fimDownload is not called.
        const bool interrompido = t->isInterruptionRequested();
        t->deleteLater();
        QApplication::restoreOverrideCursor();
        if (interrompido) return;
        protegido([&] { fimDownload(*resultado, destino); });
    });
    trDownload_ = t;
    t->start();
}

void TfrmPrincipal::fimDownload(bool bSucesso, const QString& sDestino) {
    // The guard re-enables the label on every way out of this method, including an exception from
    // a dialog.
    struct Reabilita {
        QLabel* l;
        ~Reabilita() { l->setEnabled(true); }
    } reabilita{lblAtualizar};
    if (!bSucesso) {
        dialogs().mensagem(QStringLiteral("Erro ao fazer o download do instalador do ") + NomeSistemaKivaro +
                               QStringLiteral("."),
                           QStringLiteral("Aviso"), Icone::Erro, BotaoOk);
        emit downloadConcluido(false);
        return;
    }
    dialogs().mensagem(QStringLiteral("Download concluido! O Sistema será fechado para atualização do sistema."),
                       QStringLiteral("Aviso"), Icone::Informacao, BotaoOk);
    // Installers are programs: on systems that mark them, the saved file is
    // made executable for its owner.
    QFile::setPermissions(sDestino, QFile::permissions(sDestino) | QFileDevice::ExeOwner | QFileDevice::ExeUser);
    // The installer is opened, listeners are told of the success, and one second later
    // encerrarPrograma closes the main window.
    AbrirNoSistema(sDestino);
    emit downloadConcluido(true);
    // With this as context, the call is dropped if the window has already been destroyed.
    QTimer::singleShot(1000, this, [] {
        if (encerrarPrograma) encerrarPrograma();
    });
}

void TfrmPrincipal::AtualizaFrescor() {
    if (!DMPrincipal) return;
    QDateTime ultimo;
    try {
        // An error leaves ultimo as a null QDateTime, which is passed on to AvaliaFrescor as it
        // is.
        ultimo = UltimoRecebimento();
    } catch (const std::exception&) {
    }
    // The last argument is true when no representative is set (FiCodRepres 0).
    const FrescorDados f = AvaliaFrescor(ultimo, QDateTime::currentDateTime(), DMPrincipal->FiCodRepres == 0);
    lblFrescor->setText(f.texto);
    switch (f.nivel) {
    case FrescorDados::Recente:
        // Recente clears the style sheet, giving back the panel's default look.
        lblFrescor->setStyleSheet(QString());
        break;
    case FrescorDados::Antigo:
        lblFrescor->setStyleSheet(QStringLiteral("background-color: #FFBF00; color: black; font-weight: 600;"));
        break;
    case FrescorDados::MuitoAntigo:
        lblFrescor->setStyleSheet(QStringLiteral("background-color: #D00000; color: white; font-weight: 600;"));
        break;
    }
}

void TfrmPrincipal::pararTrabalhos() {
    // Timers are stopped first so no new thread can start, then each living thread is asked to
    // stop; a request only, and each thread ends on its own.
    for (QTimer* t : {TimerConexao, TimerMensagens, TimerAtualizacaoSistema}) t->stop();
    for (const QPointer<QThread>& t : {trVerificaConexao_, trRecebeMensagens_, trVerificaVersao_, trDownload_})
        if (t) t->requestInterruption();
}

TfrmPrincipal::~TfrmPrincipal() {
    pararTrabalhos();
    // Waits for every thread still alive, so none runs after this window's members are gone. A
    // thread already removed through deleteLater reads as null and is skipped.
    for (const QPointer<QThread>& t : {trVerificaConexao_, trRecebeMensagens_, trVerificaVersao_, trDownload_})
        if (t) t->wait();
}

bool TfrmPrincipal::eventFilter(QObject* o, QEvent* e) {
    if (o == lblAtualizar && e->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) {
        protegido([this] { lblAtualizarClick(); });
        // Returning true consumes the release, so the label gets no further handling of it.
        return true;
    }
    return QMainWindow::eventFilter(o, e);
}

QToolButton* TfrmPrincipal::novoBotao(const QString& nome, const QString& titulo, const QString& dica, int icone) {
    auto* b = new QToolButton(this);
    b->setObjectName(nome);
    b->setText(titulo);
    b->setToolTip(dica);
    // icone carries a QStyle::StandardPixmap value as an int.
    b->setIcon(style()->standardIcon(static_cast<QStyle::StandardPixmap>(icone)));
    b->setIconSize(QSize(32, 32));
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    b->setAutoRaise(true);
    b->setFixedSize(75, 62);
    // Captions stay whole even where the system font is wider than the
    // representatives' one.
    QFont f = b->font();
    while (f.pointSizeF() > 6 && QFontMetrics(f).horizontalAdvance(titulo) > 71) f.setPointSizeF(f.pointSizeF() - 0.5);
    b->setFont(f);
    return b;
}

// Requires a loaded DMPrincipal, which is used here without a check. Hot keys, labels and the
// Avisos button are set up before the first-run check; false tells the caller not to go on.
bool TfrmPrincipal::FormCreate() {
    RegistrarTeclas();
    PreencheRotulos();
    FormataBotaoAviso();
    if (DMPrincipal->FsCodDispositivo.isEmpty()) {
        // First run: only the settings screen, then the program ends.
        try {
            TfrmConfig config(true, this);
            config.exec();
        } catch (...) {
        }
        MensagemAviso(QStringLiteral("O sistema será encerrado para efetivar as configurações. Abra-o novamente!"));
        return false;
    }
    AcertarCaption();
    AtualizaFrescor();
    return true;
}

void TfrmPrincipal::PreencheRotulos() {
    lblInfo->setText(TextoExibido(DMPrincipal->FsFantasiaEmpresa));
    lblDispositivo->setText(TextoExibido(DMPrincipal->FsNomeUsuario) + QStringLiteral(" (") +
                            DMPrincipal->FsCodDispositivo + QStringLiteral(")"));
    lblNAtualizacao->setText(QStringLiteral("Nº Atualização: ") + QString::number(DMPrincipal->FiVersaoSistema));
}

void TfrmPrincipal::FormataBotaoAviso() {
    int n = 0;
    try {
        n = TemMensagensNaoLida();
    } catch (const std::exception&) {
        // A failed count is treated as zero, so the button shows its plain caption.
        n = 0;
    }
    QFont f = btnMensagem->font();
    QPalette p = btnMensagem->palette();
    if (n > 0) {
        // Three unread notices give "Avisos (+3)" in bold red.
        btnMensagem->setText(QStringLiteral("Avisos (+") + QString::number(n) + QStringLiteral(")"));
        f.setBold(true);
        p.setColor(QPalette::ButtonText, Qt::red);
    } else {
        btnMensagem->setText(QStringLiteral("Avisos"));
        f.setBold(false);
        p.setColor(QPalette::ButtonText, Qt::black);
    }
    btnMensagem->setFont(f);
    btnMensagem->setPalette(p);
    // The caption stays whole, in bold too.
    btnMensagem->setFixedWidth(std::max(75, QFontMetrics(f).horizontalAdvance(btnMensagem->text()) + 14));
    // Pending paint and other non-input events run now, so the new caption shows at once without
    // handling user clicks here.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TfrmPrincipal::AcertarCaption() {
    QString titulo = NomeEmpresa + QStringLiteral(" - ") + NomeSistemaKivaro;
    if (!DMPrincipal->FbAmbienteProducao) titulo += QStringLiteral(" - Ambiente Homologação");
    setWindowTitle(titulo);
}

void TfrmPrincipal::RegistrarTeclas() {
    // The key handler is created and connected only once. Each call first releases every
    // registered key, so calling this again never registers a key twice.
    if (!teclas_) {
        teclas_ = new TeclasGlobais(this);
        connect(teclas_, &TeclasGlobais::acionada, this, [this](int id) { protegido([&] { WMHotkey(id); }); });
    }
    teclas_->liberarTodas();
    const Qt::Key teclasF[] = {Qt::Key_F2, Qt::Key_F3, Qt::Key_F4, Qt::Key_F5, Qt::Key_F6};
    // Ids 1–5 map to Ctrl+F2 through Ctrl+F6, matching the button order in WMHotkey and the
    // status-panel hints.
    for (int id = 1; id <= 5; ++id) teclas_->registrar(id, QKeySequence(Qt::CTRL | teclasF[id - 1]));
}

void TfrmPrincipal::WMHotkey(int id) {
    QToolButton* botoes[] = {btnCliente, btnProduto, btnPedido, btnHistorico, btnSincronizar};
    if (id < 1 || id > 5) return;
    QToolButton* b = botoes[id - 1];
    // A disabled button, one whose screen class is not registered, ignores its key.
    if (b->isEnabled()) b->click();
}

namespace {

// A screen's own close command (its exit button) closes the widget inside the
// child window; this closes the child window's frame with it, so that no empty
// titled frame stays behind.
class FechaMoldura : public QObject {
public:
    // Parented to the screen, so this filter is deleted together with it.
    FechaMoldura(QWidget* tela, QMdiSubWindow* sub) : QObject(tela), tela_(tela), sub_(sub) {
        tela->installEventFilter(this);
        // Queued: runs only if the frame outlives its screen (a screen deleted
        // on its own), never while the frame itself is being destroyed.
        QObject::connect(
            tela, &QObject::destroyed, sub, [sub] {
                if (sub->isVisible()) sub->close();
            },
            Qt::QueuedConnection);
    }

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (o == tela_ && e->type() == QEvent::Close) {
            // Whether the screen accepted is known only after its handler ran.
            QMetaObject::invokeMethod(this, [this] {
                // The frame is closed only when the screen is no longer shown inside it, that is,
                // when the screen accepted its close. A screen that ignored the close stays
                // visible, and the frame stays open.
                if (tela_ && sub_ && sub_->isVisible() && !tela_->isVisibleTo(sub_)) sub_->close();
            }, Qt::QueuedConnection);
        }
        // Returns false, so the close event still reaches the screen unchanged.
        return false;
    }

private:
    QPointer<QWidget> tela_;
    QPointer<QMdiSubWindow> sub_;
};

// An open screen whose window is whole (not closed, not emptied).
QMdiSubWindow* janelaViva(QMdiArea* area, QWidget* tela) {
    auto* sub = qobject_cast<QMdiSubWindow*>(tela->parentWidget());
    // A screen whose frame belongs to another area, or to none, counts as not open.
    if (!sub || !area->subWindowList().contains(sub)) return nullptr;
    if (!sub->isVisible() || sub->widget() != tela) return nullptr;
    // A minimised window hides its screen; any other hidden screen was closed.
    if (!sub->isMinimized() && !tela->isVisibleTo(sub)) return nullptr;
    return sub;
}

} // namespace

// Opens the screen registered as ClasseForm, or brings back the one held in Objeto. Unregistered
// classes are ignored.
void TfrmPrincipal::CriarForm(const QString& ClasseForm, QPointer<QWidget>& Objeto, bool bBringToFront) {
    if (!ClasseRegistrada(ClasseForm)) return;
    if (Objeto) {
        if (QMdiSubWindow* sub = janelaViva(mdiArea, Objeto)) {
            // A minimised window is restored; otherwise it is activated only when bBringToFront is
            // set. It is raised in both cases.
            if (sub->isMinimized())
                sub->showNormal();
            else if (bBringToFront)
                mdiArea->setActiveSubWindow(sub);
            sub->raise();
            return;
        }
        // Stale or half closed: its frame goes, and the screen is created anew.
        if (auto* resto = qobject_cast<QMdiSubWindow*>(Objeto->parentWidget()); resto && resto->isVisible()) resto->close();
        Objeto.clear();
    }
    // Up to three tries, ending as soon as Objeto holds a screen. A null screen uses up a try
    // without an error, so three nulls open nothing and throw nothing.
    for (int tentativa = 0; tentativa < tentativasCriarForm && !Objeto; ++tentativa) {
        try {
            QWidget* tela = CriarTelaRegistrada(ClasseForm, this);
            if (!tela) continue;
            QMdiSubWindow* sub = mdiArea->addSubWindow(tela);
            sub->setAttribute(Qt::WA_DeleteOnClose);
            // The frame is deleted when closed, and FechaMoldura closes it when the screen closes
            // itself.
            new FechaMoldura(tela, sub);
            Objeto = tela;
            sub->show();
            // Never larger than the space under the labels, so that the
            // screen's own bars stay in sight.
            const QSize espaco = mdiArea->viewport()->size();
            if (espaco.isValid() && !espaco.isEmpty())
                sub->resize(std::min(sub->width(), espaco.width()), std::min(sub->height(), espaco.height()));
            const int alturaTela = screen() ? screen()->availableGeometry().height() : height();
            // With an available height of 1040 and a 600-pixel window: round(440 / 2) − 70 = 150,
            // then clamped to between 0 and the free height of the area.
            const int topo = static_cast<int>(std::lround((alturaTela - sub->height()) / 2.0)) - 70;
            const int limite = std::max(0, espaco.height() - sub->height());
            // x is kept between 0 and the free width; a window wider than the area gets max(0, …)
            // = 0.
            sub->move(std::clamp(sub->x(), 0, std::max(0, espaco.width() - sub->width())), std::clamp(topo, 0, limite));
            if (bBringToFront) mdiArea->setActiveSubWindow(sub);
        } catch (const AbortSilencioso&) {
            Objeto.clear();
            // AbortSilencioso ends the retries at once and is passed on to the caller.
            throw;
        } catch (const std::exception&) {
            Objeto.clear();
            // Other errors are retried; the error from the last try is passed on.
            if (tentativa == tentativasCriarForm - 1) throw;
        }
    }
}

void TfrmPrincipal::DestroiJanelas() {
    // The list is copied first, so closing a window cannot change the list being walked; any
    // window may refuse to close.
    const auto filhas = mdiArea->subWindowList(QMdiArea::CreationOrder);
    for (QMdiSubWindow* s : filhas) s->close();
}

void TfrmPrincipal::btnConfigClick() {
    {
        TfrmConfig config(false, this);
        config.exec();
    }
    DMPrincipal->CarregaDadosFilial();
    AcertarCaption();
}

void TfrmPrincipal::showEvent(QShowEvent* e) {
    QMainWindow::showEvent(e);
    // Only the first show is handled; later shows, such as a restore, skip this.
    if (exibida_) return;
    exibida_ = true;
    // After the window has painted.
    QMetaObject::invokeMethod(this, [this] {
        protegido([this] { FormShow(); });
        emit primeiraExibicaoTratada();
    }, Qt::QueuedConnection);
}

void TfrmPrincipal::FormShow() {
    // A configured device with no representative must synchronise before use, so the
    // synchronisation screen opens.
    if (DMPrincipal->FiCodRepres == 0 && !DMPrincipal->FsCodDispositivo.isEmpty()) {
        MensagemAviso(QStringLiteral("Sincronize os dados no botão [Receber Dados] para conseguir utilizar o sistema!"));
        CriarForm(QStringLiteral("TfrmSincronizar"), frmSincronizar, true);
    }
}

void TfrmPrincipal::closeEvent(QCloseEvent* e) {
    DestroiJanelas();
    // When a child window is still open, the main window stays open and its timers and threads
    // keep running.
    if (!mdiArea->subWindowList().isEmpty()) {
        // A child window refused to close (for example a running synchronisation).
        e->ignore();
        return;
    }
    // Background work ends now, so that the process ends with the window.
    pararTrabalhos();
    // Disconnects only after the background threads have been asked to stop.
    Desconectar();
    QMainWindow::closeEvent(e);
}

} // namespace kivaro
