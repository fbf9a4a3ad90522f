#include "app/UPrincipal.h"

#include "app/RegistroTelas.h"
#include "app/UConfig.h"
#include "app/UDMMensagem.h"
#include "app/UInfo.h"
#include "db/Identidade.h"
#include "db/UBD.h"
#include "db/UDMPrincipal.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/os/TeclasGlobais.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

namespace kivaro {

QPointer<TfrmPrincipal> frmPrincipal;

namespace {

// How many times CriarForm tries to create a screen that failed to open.
constexpr int tentativasCriarForm = 3;

// The child-window area with the program's centred background picture.
class AreaFilhas : public QMdiArea {
public:
    using QMdiArea::QMdiArea;

protected:
    void paintEvent(QPaintEvent* e) override {
        QMdiArea::paintEvent(e);
        QPainter p(viewport());
        const QRect r = viewport()->rect();
        QLinearGradient g(r.topLeft(), r.bottomLeft());
        g.setColorAt(0, QColor(0xF4, 0xF6, 0xF8));
        g.setColorAt(1, QColor(0xD9, 0xE0, 0xE8));
        p.fillRect(r, g);
        QFont f(QStringLiteral("Segoe UI"), 36, QFont::Light);
        p.setFont(f);
        p.setPen(QColor(0x9A, 0xA8, 0xB8));
        p.drawText(r, Qt::AlignCenter, NomeSistemaKivaro);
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
    for (QToolButton* b : {btnCliente, btnProduto, btnPedido, btnHistorico, btnSincronizar, btnMensagem, btnConfig, spInfo})
        barra->addWidget(b);
    auto* espaco = new QWidget(barra);
    espaco->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    barra->addWidget(espaco);
    barra->addWidget(btnSair);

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
    for (int i = 0; i < 6; ++i) {
        auto* painel = new QLabel(QString::fromUtf8(textos[i]), statusBar());
        painel->setMinimumWidth(larguras[i]);
        painel->setFrameShape(QFrame::StyledPanel);
        statusBar()->addWidget(painel);
        paineisStatus << painel;
    }
    // Notices: the "Avisos" button follows the stored notices; the fetch runs
    // on its own thread, never two at a time.
    connect(&avisosMensagens(), &AvisosMensagens::alteradas, this, [this] { protegido([this] { FormataBotaoAviso(); }); },
            Qt::QueuedConnection);
    TimerMensagens = new QTimer(this);
    TimerMensagens->setObjectName(QStringLiteral("TimerMensagens"));
    TimerMensagens->setInterval(9000);
    connect(TimerMensagens, &QTimer::timeout, this, [this] { protegido([this] { TimerMensagensTimer(); }); });
    TimerMensagens->start();
    frmPrincipal = this;
}

void TfrmPrincipal::TimerMensagensTimer() {
    TimerMensagens->setInterval(900000);
    if (trRecebeMensagens_ && trRecebeMensagens_->isRunning()) return;
    auto* t = new ThRecebeMensagens;
    connect(t, &QThread::finished, t, &QObject::deleteLater);
    trRecebeMensagens_ = t;
    t->start();
}

TfrmPrincipal::~TfrmPrincipal() {
    if (trRecebeMensagens_) trRecebeMensagens_->wait();
}

QToolButton* TfrmPrincipal::novoBotao(const QString& nome, const QString& titulo, const QString& dica, int icone) {
    auto* b = new QToolButton(this);
    b->setObjectName(nome);
    b->setText(titulo);
    b->setToolTip(dica);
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
    return true;
}

void TfrmPrincipal::PreencheRotulos() {
    lblInfo->setText(DMPrincipal->FsFantasiaEmpresa);
    lblDispositivo->setText(DMPrincipal->FsNomeUsuario + QStringLiteral(" (") + DMPrincipal->FsCodDispositivo +
                            QStringLiteral(")"));
    lblNAtualizacao->setText(QStringLiteral("Nº Atualização: ") + QString::number(DMPrincipal->FiVersaoSistema));
}

void TfrmPrincipal::FormataBotaoAviso() {
    int n = 0;
    try {
        n = TemMensagensNaoLida();
    } catch (const std::exception&) {
        n = 0;
    }
    QFont f = btnMensagem->font();
    QPalette p = btnMensagem->palette();
    if (n > 0) {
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
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TfrmPrincipal::AcertarCaption() {
    QString titulo = NomeEmpresa + QStringLiteral(" - ") + NomeSistemaKivaro;
    if (!DMPrincipal->FbAmbienteProducao) titulo += QStringLiteral(" - Ambiente Homologação");
    setWindowTitle(titulo);
}

void TfrmPrincipal::RegistrarTeclas() {
    if (!teclas_) {
        teclas_ = new TeclasGlobais(this);
        connect(teclas_, &TeclasGlobais::acionada, this, [this](int id) { protegido([&] { WMHotkey(id); }); });
    }
    teclas_->liberarTodas();
    const Qt::Key teclasF[] = {Qt::Key_F2, Qt::Key_F3, Qt::Key_F4, Qt::Key_F5, Qt::Key_F6};
    for (int id = 1; id <= 5; ++id) teclas_->registrar(id, QKeySequence(Qt::CTRL | teclasF[id - 1]));
}

void TfrmPrincipal::WMHotkey(int id) {
    QToolButton* botoes[] = {btnCliente, btnProduto, btnPedido, btnHistorico, btnSincronizar};
    if (id < 1 || id > 5) return;
    QToolButton* b = botoes[id - 1];
    if (b->isEnabled()) b->click();
}

void TfrmPrincipal::CriarForm(const QString& ClasseForm, QPointer<QWidget>& Objeto, bool bBringToFront) {
    if (!ClasseRegistrada(ClasseForm)) return;
    if (Objeto) {
        auto* sub = qobject_cast<QMdiSubWindow*>(Objeto->parentWidget());
        if (sub && mdiArea->subWindowList().contains(sub)) {
            if (sub->isMinimized())
                sub->showNormal();
            else if (bBringToFront)
                mdiArea->setActiveSubWindow(sub);
            sub->raise();
            return;
        }
        Objeto.clear();  // stale: created anew below
    }
    for (int tentativa = 0; tentativa < tentativasCriarForm && !Objeto; ++tentativa) {
        try {
            QWidget* tela = CriarTelaRegistrada(ClasseForm, this);
            if (!tela) continue;
            QMdiSubWindow* sub = mdiArea->addSubWindow(tela);
            sub->setAttribute(Qt::WA_DeleteOnClose);
            Objeto = tela;
            sub->show();
            const int alturaTela = screen() ? screen()->availableGeometry().height() : height();
            const int topo = static_cast<int>(std::lround((alturaTela - sub->height()) / 2.0)) - 70;
            sub->move(sub->x(), std::max(0, topo));
            if (bBringToFront) mdiArea->setActiveSubWindow(sub);
        } catch (const AbortSilencioso&) {
            Objeto.clear();
            throw;
        } catch (const std::exception&) {
            Objeto.clear();
            if (tentativa == tentativasCriarForm - 1) throw;
        }
    }
}

void TfrmPrincipal::DestroiJanelas() {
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
    if (exibida_) return;
    exibida_ = true;
    // After the window has painted.
    QMetaObject::invokeMethod(this, [this] {
        protegido([this] { FormShow(); });
        emit primeiraExibicaoTratada();
    }, Qt::QueuedConnection);
}

void TfrmPrincipal::FormShow() {
    if (DMPrincipal->FiCodRepres == 0 && !DMPrincipal->FsCodDispositivo.isEmpty()) {
        MensagemAviso(QStringLiteral("Sincronize os dados no botão [Receber Dados] para conseguir utilizar o sistema!"));
        CriarForm(QStringLiteral("TfrmSincronizar"), frmSincronizar, true);
    }
}

void TfrmPrincipal::closeEvent(QCloseEvent* e) {
    DestroiJanelas();
    if (!mdiArea->subWindowList().isEmpty()) {
        // A child window refused to close (for example a running synchronisation).
        e->ignore();
        return;
    }
    Desconectar();
    QMainWindow::closeEvent(e);
}

} // namespace kivaro
