/*
 * The synchronisation window: three buttons start the receive, send and picture runs of its own
 * TDMSincronizar, a read-only memo shows their lines and a bar their progress. Each click first
 * checks the shared guard and the module's running state, then asks the user, then calls the
 * module's starter, which takes the guard atomically. The module's signals feed the memo and the
 * bar, and each end signal calls the matching end handler, whose summary line colours the memo and
 * is emitted again as execucaoTerminada. Closing is refused while a run goes on.
 */
#include "sync/USincronizar.h"

#include "db/UDMPrincipal.h"
#include "platform/dialogs/Dialogs.h"
#include "sync/UDMSincronizar.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>

namespace kivaro {

// Installed from outside; while it is empty the send button does not check for an orders window.
std::function<bool()> TfrmSincronizar::telaPedidosAberta;

TfrmSincronizar::TfrmSincronizar(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("frmSincronizar"));
    setWindowTitle(QStringLiteral("Sincronizar dados"));
    setAttribute(Qt::WA_DeleteOnClose);
    // Created here, on the user-interface thread, because the module's constructor reloads the
    // settings record and takes its snapshot.
    dm_ = std::make_unique<TDMSincronizar>();

    auto* layout = new QVBoxLayout(this);
    pnlSuperior = new QGroupBox(QStringLiteral("Atualizar o \"Meu Computador\""), this);
    auto* ls = new QHBoxLayout(pnlSuperior);
    btnLOCALTUDO = new QPushButton(QStringLiteral("Receber dados    "), pnlSuperior);
    btnLOCALTUDO->setObjectName(QStringLiteral("btnLOCALTUDO"));
    btnLOCALTUDO->setToolTip(QStringLiteral("Atualizar meus dados"));
    btnLOCALTUDO->setIcon(style()->standardIcon(QStyle::SP_ArrowDown));
    btnLOCALIMAGEM = new QPushButton(QStringLiteral("Receber Imagens"), pnlSuperior);
    btnLOCALIMAGEM->setObjectName(QStringLiteral("btnLOCALIMAGEM"));
    btnLOCALIMAGEM->setToolTip(QStringLiteral("Download das imagens dos produtos"));
    btnLOCALIMAGEM->setIcon(style()->standardIcon(QStyle::SP_DirIcon));
    // Shown only when the main module exists and a catalogue key is configured.
    btnLOCALIMAGEM->setVisible(DMPrincipal && !DMPrincipal->FsCaminhoImagensWS.isEmpty());
    for (QPushButton* b : {btnLOCALTUDO, btnLOCALIMAGEM}) {
        b->setMinimumHeight(40);
        ls->addWidget(b);
    }
    ls->addStretch();
    pnlInferior = new QGroupBox(QStringLiteral("Enviar Dados para \"Empresa\""), this);
    auto* li = new QHBoxLayout(pnlInferior);
    btnEMPRESATUDO = new QPushButton(QStringLiteral("Enviar dados"), pnlInferior);
    btnEMPRESATUDO->setObjectName(QStringLiteral("btnEMPRESATUDO"));
    btnEMPRESATUDO->setToolTip(QStringLiteral("Enviar meus dados para a empresa"));
    btnEMPRESATUDO->setIcon(style()->standardIcon(QStyle::SP_ArrowUp));
    btnEMPRESATUDO->setMinimumHeight(40);
    li->addWidget(btnEMPRESATUDO);
    li->addStretch();
    mmMsg = new QPlainTextEdit(this);
    mmMsg->setObjectName(QStringLiteral("mmMsg"));
    mmMsg->setReadOnly(true);
    mmMsg->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    ggProgresso = new QProgressBar(this);
    ggProgresso->setObjectName(QStringLiteral("ggProgresso"));
    // A placeholder range until the module sends its own maximum through progressoMaximo.
    ggProgresso->setRange(0, 1000);
    ggProgresso->setValue(0);
    auto* rodape = new QHBoxLayout;
    lblAguarde = new QLabel(QStringLiteral("Aguarde... "), this);
    lblAguarde->setObjectName(QStringLiteral("lblAguarde"));
    lblAguarde->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
    lblAguarde->hide();
    spSair = new QPushButton(QStringLiteral("Fechar"), this);
    spSair->setObjectName(QStringLiteral("spSair"));
    spSair->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
    rodape->addWidget(lblAguarde);
    rodape->addStretch();
    rodape->addWidget(spSair);
    layout->addWidget(pnlSuperior);
    layout->addWidget(pnlInferior);
    layout->addWidget(mmMsg, 1);
    layout->addWidget(ggProgresso);
    layout->addLayout(rodape);
    setMinimumSize(560, 440);

    connect(btnLOCALTUDO, &QPushButton::clicked, this, [this] { protegido([this] { btnLOCALTUDOClick(); }); });
    connect(btnEMPRESATUDO, &QPushButton::clicked, this, [this] { protegido([this] { btnEMPRESATUDOClick(); }); });
    connect(btnLOCALIMAGEM, &QPushButton::clicked, this, [this] { protegido([this] { btnLOCALIMAGEMClick(); }); });
    // Inside an MDI area the window sits in a subwindow, so the subwindow is closed rather than
    // the widget alone.
    connect(spSair, &QPushButton::clicked, this, [this] {
        if (auto* sub = parentWidget(); sub && sub->inherits("QMdiSubWindow"))
            sub->close();
        else
            close();
    });

    TDMSincronizar* dm = dm_.get();
    connect(dm, &TDMSincronizar::memo, this, &TfrmSincronizar::adicionarLinha);
    // A range of 0 to 0 would turn the bar into a busy indicator, so the maximum is at least 1: a
    // maximum of 0 gives the range 0 to 1.
    connect(dm, &TDMSincronizar::progressoMaximo, ggProgresso, [this](int m) { ggProgresso->setRange(0, std::max(1, m)); });
    connect(dm, &TDMSincronizar::progressoPosicao, ggProgresso, &QProgressBar::setValue);
    connect(dm, &TDMSincronizar::fimAtualizarXMLDOWN, this, [this] {
        protegido([this] {
            // Read before the end handler runs, so nothing that handler does to the module can
            // change this decision.
            const bool primeiroUso = dm_->FbPrimeiroUso;
            linhaFinal(dm_->ThAtualizarXMLDOWNTerminated());
            if (primeiroUso) {
                MensagemAviso(QStringLiteral("Sincronizado com sucesso! O sistema será encerrado. Abra-o Novamente!"));
                // May be empty (tests replace it), hence the check before the call.
                if (TDMSincronizar::encerrarAplicacao) TDMSincronizar::encerrarAplicacao();
            }
        });
    });
    connect(dm, &TDMSincronizar::fimGerarXMLUP, this, [this] { protegido([this] { linhaFinal(dm_->ThGerarXMLUPTerminated()); }); });
    connect(dm, &TDMSincronizar::fimDownImagens, this, [this] {
        protegido([this] {
            // The picture run left both panels disabled (see btnLOCALIMAGEMClick); only its end
            // enables them again.
            pnlSuperior->setEnabled(true);
            pnlInferior->setEnabled(true);
            linhaFinal(dm_->ThDownImagensTerminated());
        });
    });
}

// Freed in the body, while every child widget still exists; the module's destructor waits for a
// run still going on.
TfrmSincronizar::~TfrmSincronizar() { dm_.reset(); }

void TfrmSincronizar::adicionarLinha(const QString& sLinha) {
    mmMsg->appendPlainText(sLinha);
    // Keeps the newest line in view.
    mmMsg->verticalScrollBar()->setValue(mmMsg->verticalScrollBar()->maximum());
}

void TfrmSincronizar::linhaFinal(const std::pair<QString, bool>& linha) {
    // The memo's font takes the colour of the outcome.
    QPalette p = mmMsg->palette();
    // The flag is the error flag: red for an error line, blue for any other.
    p.setColor(QPalette::Text, linha.second ? Qt::red : Qt::blue);
    mmMsg->setPalette(p);
    adicionarLinha(linha.first);
    // Outside listeners get the same summary line and flag.
    emit execucaoTerminada(linha.first, linha.second);
}

void TfrmSincronizar::aguardando(bool bSim) {
    lblAguarde->setVisible(bSim);
    // repaint() draws the label at once instead of waiting for the event loop.
    if (bSim) lblAguarde->repaint();
}

void TfrmSincronizar::btnLOCALTUDOClick() {
    btnLOCALTUDO->setEnabled(false);
    aguardando(true);
    // Restaura enables the button and hides the label on every return path; the run goes on in its
    // own thread, so a second click while it runs is turned away by the checks below.
    struct Restaura {
        TfrmSincronizar* f;
        ~Restaura() {
            f->btnLOCALTUDO->setEnabled(true);
            f->aguardando(false);
        }
    } restaura{this};
    // Only a quick check before the question; the deciding check is the atomic one in XMLDOWNAll.
    if (DMPrincipal->FbSincronizando || dm_->emExecucao()) {
        MensagemAtencao(QStringLiteral("Aguarde. Atualização em execução..."));
        return;
    }
    mmMsg->clear();
    if (!Pergunta(QStringLiteral("Deseja atualizar seus dados com o da empresa?"))) return;
    // The guard is taken atomically here: a notice fetch may have started
    // while the question was open.
    if (!dm_->XMLDOWNAll()) MensagemAtencao(QStringLiteral("Aguarde. Atualização em execução..."));
}

void TfrmSincronizar::btnEMPRESATUDOClick() {
    // Sending is refused while the installed callback reports the orders window as open.
    if (telaPedidosAberta && telaPedidosAberta()) {
        MensagemAtencao(QStringLiteral("Feche a tela de pedidos para enviar os dados!"));
        return;
    }
    if (DMPrincipal->FbSincronizando || dm_->emExecucao()) {
        MensagemAtencao(QStringLiteral("Aguarde. Envio em execução..."));
        return;
    }
    mmMsg->clear();
    if (!Pergunta(QStringLiteral("Deseja enviar seus dados para a empresa?"))) return;
    // False when another run holds the guard or the thread could not start.
    if (!dm_->XMLUPAll()) MensagemAtencao(QStringLiteral("Aguarde. Envio em execução..."));
}

void TfrmSincronizar::btnLOCALIMAGEMClick() {
    pnlSuperior->setEnabled(false);
    aguardando(true);
    // Tells Restaura whether the run started, so it knows whether to give the upper panel back.
    bool iniciou = false;
    struct Restaura {
        TfrmSincronizar* f;
        bool& iniciou;
        ~Restaura() {
            // While the picture run goes on, the panels stay disabled.
            if (!iniciou) f->pnlSuperior->setEnabled(true);
            f->aguardando(false);
        }
    } restaura{this, iniciou};
    if (DMPrincipal->FbSincronizando || dm_->emExecucao()) {
        MensagemAtencao(QStringLiteral("Aguarde. Atualização em execução..."));
        return;
    }
    if (DMPrincipal->FsCaminhoImagensWS.isEmpty()) {
        MensagemAtencao(QStringLiteral("Caminho das imagens dos produtos não configurado. Solicite que a empresa lhe "
                                       "forneça as atualizações."));
        return;
    }
    mmMsg->clear();
    if (!Pergunta(QStringLiteral("Deseja baixar as imagens dos produtos? É necessário ter uma boa conexão com a internet.")))
        return;
    // A second confirmation because the picture run clears the local picture folder.
    if (!Pergunta(QStringLiteral("Se existir imagens dos produtos já existentes em seu computador serão deletadas. Deseja "
                                 "prosseguir?")))
        return;
    if (!dm_->DownImagensThread()) {
        MensagemAtencao(QStringLiteral("Aguarde. Atualização em execução..."));
        return;
    }
    // Set only once the thread has started; from here on both panels stay disabled until
    // fimDownImagens.
    iniciou = true;
    pnlInferior->setEnabled(false);
}

void TfrmSincronizar::closeEvent(QCloseEvent* e) {
    // The run works with this window's data module: closing waits for its end.
    if (dm_ && dm_->emExecucao()) {
        MensagemAtencao(QStringLiteral("Aguarde o término da sincronização para fechar a tela."));
        // Ignoring the event keeps the window open.
        e->ignore();
        return;
    }
    QWidget::closeEvent(e);
}

void TfrmSincronizar::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Escape) {
        // Escape takes the same path as the close button, including the subwindow case.
        spSair->click();
        return;
    }
    QWidget::keyPressEvent(e);
}

} // namespace kivaro
