/*
 * Builds the base screens. TfrmTelaPadrao lays out a top bar (search box, a slot for extra
 * buttons, a record navigator named dbNavigator_ds1, print and close), a body layout for
 * subclasses and a status bar of key hints. It filters the application's key presses and passes
 * those aimed at itself or its children to FuncaoTeclado. On close it settles a record still in
 * editing, then saves the layout. TfrmPadrao001 adds quick and full search buttons to the slot,
 * limits the navigator to editing buttons and maps F-keys and Enter onto them. Inicializar only
 * reaches the children that exist when it runs.
 */
#include "common/ui/UPadrao001.h"

#include "common/ui/UFuncTela.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/widgets/DataControls.h"
#include "platform/widgets/Protegido.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QToolButton>

namespace kivaro {

namespace {

QToolButton* botao(QWidget* pai, const QString& nome, const QString& dica) {
    auto* b = new QToolButton(pai);
    b->setObjectName(nome);
    b->setToolTip(dica);
    b->setAutoRaise(true);
    b->setIconSize(QSize(22, 22));
    // NoFocus keeps these buttons out of the focus chain that Tab and Enter follow.
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

} // namespace

TfrmTelaPadrao::TfrmTelaPadrao(QWidget* parent) : QWidget(parent) {
    // The widget is deleted once closeEvent accepts the close.
    setAttribute(Qt::WA_DeleteOnClose);
    auto* geral = new QVBoxLayout(this);
    geral->setContentsMargins(0, 0, 0, 0);
    geral->setSpacing(0);

    pnlTopo = new QWidget(this);
    pnlTopo->setObjectName(QStringLiteral("pnlTopo"));
    auto* topo = new QHBoxLayout(pnlTopo);
    topo->setContentsMargins(4, 4, 4, 4);
    lblPesquisa = new QLabel(QStringLiteral("   Pesquisa:"), pnlTopo);
    mePesquisa = new QLineEdit(pnlTopo);
    mePesquisa->setObjectName(QStringLiteral("mePesquisa"));
    mePesquisa->setMinimumWidth(180);
    lblPesquisa->setBuddy(mePesquisa);
    topo->addWidget(lblPesquisa);
    topo->addWidget(mePesquisa, 1);
    topoBotoes_ = new QWidget(pnlTopo);
    auto* botoes = new QHBoxLayout(topoBotoes_);
    botoes->setContentsMargins(0, 0, 0, 0);
    topo->addWidget(topoBotoes_);
    // Made with no record set; the "_ds1" in its name lets CarregaDataSource bind it to the first
    // source.
    dbNavigator_ds1 = new RecordNavigator(nullptr, pnlTopo);
    dbNavigator_ds1->setObjectName(QStringLiteral("dbNavigator_ds1"));
    topo->addWidget(dbNavigator_ds1);
    spImprimir = botao(pnlTopo, QStringLiteral("spImprimir"), QStringLiteral("Imprimir"));
    spFechar = botao(pnlTopo, QStringLiteral("spFechar"), QStringLiteral("Fechar tela"));
    topo->addWidget(spImprimir);
    topo->addStretch();
    topo->addWidget(spFechar);
    geral->addWidget(pnlTopo);

    pnlCorpo = new QWidget(this);
    pnlCorpo->setObjectName(QStringLiteral("pnlCorpo"));
    layoutCorpo = new QVBoxLayout(pnlCorpo);
    layoutCorpo->setContentsMargins(4, 0, 4, 4);
    geral->addWidget(pnlCorpo, 1);

    stbTeclas = new QStatusBar(this);
    stbTeclas->setSizeGripEnabled(false);
    geral->addWidget(stbTeclas);

    connect(spFechar, &QToolButton::clicked, this, &QWidget::close);
    connect(spImprimir, &QToolButton::clicked, this, [this] { protegido([this] { spImprimirClick(); }); });
    // Cancelling through the navigator asks first; No keeps the record in editing.
    dbNavigator_ds1->beforeAction = [](NavButton b) {
        if (b == NavButton::Cancel && !Pergunta(QStringLiteral("Tem certeza que deseja cancelar?"))) Abort();
    };
    // On the whole application, so key presses bound for any child pass through eventFilter before
    // the child sees them.
    qApp->installEventFilter(this);
}

bool TfrmTelaPadrao::CarregaDataSource(const QList<RecordSet*>& fontes) { return CarregaDataSourceForm(this, fontes); }

void TfrmTelaPadrao::Inicializar() {
    CarregaGlyphs(this);
    CarregaConfiguracaoForm(this);
}

bool TfrmTelaPadrao::acionar(NavButton b) { return dbNavigator_ds1->click(b); }

bool TfrmTelaPadrao::eventFilter(QObject* o, QEvent* e) {
    if (e->type() != QEvent::KeyPress) return false;
    auto* w = qobject_cast<QWidget*>(o);
    // Keys for other windows go on untouched.
    if (!w || (w != this && !isAncestorOf(w))) return false;
    auto* k = static_cast<QKeyEvent*>(e);
    bool tratada = false;
    // The key is eaten only when FuncaoTeclado reports it handled.
    protegido([&] { tratada = FuncaoTeclado(k->key(), k->modifiers()); });
    return tratada;
}

void TfrmTelaPadrao::closeEvent(QCloseEvent* e) {
    RecordSet* rs = recordSet();
    // Only an active record set in editing brings up the question; otherwise the window goes
    // straight to saving the layout.
    if (rs && rs->active() && rs->editing()) {
        const bool salvar = Pergunta(QStringLiteral("Deseja salvar as alterações?"));
        // A save refused by a check keeps the window open with the record in editing.
        const bool ok = widgets::executarAcao([&] {
            if (salvar)
                rs->post();
            else
                rs->cancel();
        });
        if (!ok) {
            e->ignore();
            return;
        }
    }
    // The layout is saved only on the path that accepts the close.
    GravaConfiguracaoForm(this);
    e->accept();
}

// ---- Record screen ----------------------------------------------------------

TfrmPadrao001::TfrmPadrao001(QWidget* parent) : TfrmTelaPadrao(parent) {
    spPesquisaRapida = botao(topoBotoes_, QStringLiteral("spPesquisaRapida"), QStringLiteral("Pesquisa rápida"));
    spPesquisa = botao(topoBotoes_, QStringLiteral("spPesquisa"), QStringLiteral("Abrir tela de pesquisa"));
    topoBotoes_->layout()->addWidget(spPesquisaRapida);
    topoBotoes_->layout()->addWidget(spPesquisa);
    // Only the editing buttons show; First, Prior, Next and Last are left out of the list.
    dbNavigator_ds1->setVisibleButtons({NavButton::Insert, NavButton::Delete, NavButton::Edit, NavButton::Post,
                                        NavButton::Cancel, NavButton::Refresh});
    connect(spPesquisaRapida, &QToolButton::clicked, this, [this] { protegido([this] { spPesquisaRapidaClick(); }); });
    connect(spPesquisa, &QToolButton::clicked, this, [this] { protegido([this] { spPesquisaClick(); }); });
    for (const char* t : {"F5 - Incluir", "F6 - Excluir", "F7 - Editar", "F8 - Gravar", "Esc - Cancelar",
                          "F9 - Imprimir", "F10 - Pesquisa"})
        stbTeclas->addWidget(new QLabel(QString::fromUtf8(t), stbTeclas), 1);
}

bool TfrmPadrao001::FuncaoTeclado(int key, Qt::KeyboardModifiers mod) {
    RecordSet* rs = recordSet();
    const bool editando = rs && rs->active() && rs->editing();
    QWidget* foco = QApplication::focusWidget();
    switch (key) {
    // Every F-key case returns true even when nothing is done, so these keys never reach the
    // focused widget.
    case Qt::Key_F1: Ajuda(objectName()); return true;
    case Qt::Key_F5: acionar(NavButton::Insert); return true;
    case Qt::Key_F6:
        // Delete is asked of the navigator only when there is a current record.
        if (rs && rs->active() && !rs->isEmpty()) acionar(NavButton::Delete);
        return true;
    case Qt::Key_F7: acionar(NavButton::Edit); return true;
    case Qt::Key_F8:
        if (editando) acionar(NavButton::Post);
        return true;
    case Qt::Key_Escape:
        if (editando) acionar(NavButton::Cancel);
        return true;
    case Qt::Key_F9:
        // isHidden, not isVisible, so a subclass that hides the button turns F9 off even before
        // the window is shown.
        if (!spImprimir->isHidden()) spImprimir->click();
        return true;
    case Qt::Key_F10: spPesquisa->click(); return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter in the search box runs the quick search.
        if (foco == mePesquisa) {
            spPesquisaRapida->click();
            return true;
        }
        // Enter moves to the next field, as Tab does (not in memos, not on buttons).
        if (mod == Qt::NoModifier && foco && !qobject_cast<QPlainTextEdit*>(foco) && !qobject_cast<QAbstractButton*>(foco)) {
            focusNextChild();
            return true;
        }
        // Enter with a modifier, in a memo or on a button is left to the widget.
        return false;
    default: return false;
    }
}

void TfrmPadrao001::HabilitaPesquisa(bool bHabilita) {
    mePesquisa->setEnabled(bHabilita);
    spPesquisaRapida->setEnabled(bHabilita);
    spPesquisa->setEnabled(bHabilita);
    // Each spdbtnPesq button gets the opposite of bHabilita: with true the top search is on and
    // those buttons are off.
    for (QWidget* w : findChildren<QWidget*>())
        if (w->objectName().startsWith(QLatin1String("spdbtnPesq"))) w->setEnabled(!bHabilita);
}

void TfrmPadrao001::CarregaLabel() {
    for (QLabel* l : findChildren<QLabel*>()) {
        QWidget* c = l->buddy();
        // Only labels whose buddy is one of the four data-control kinds are touched; the search
        // box is left alone.
        if (!c || c == mePesquisa) continue;
        bool somenteLeitura = false;
        FieldLink* link = nullptr;
        if (auto* e = qobject_cast<DBEdit*>(c)) {
            link = e->link();
            somenteLeitura = e->isReadOnly() || !link->editable();
        } else if (auto* n = qobject_cast<DBNumberEdit*>(c)) {
            link = n->link();
            somenteLeitura = n->isReadOnly() || !link->editable();
        } else if (auto* d = qobject_cast<DBDateEdit*>(c)) {
            link = d->link();
            somenteLeitura = d->isReadOnly() || !link->editable();
        } else if (auto* cb = qobject_cast<DBComboBox*>(c)) {
            link = cb->link();
            // A combo box has no read-only flag, so a disabled combo counts as read-only.
            somenteLeitura = !cb->isEnabled() || !link->editable();
        } else {
            continue;
        }
        // The label says what the field is called.
        if (link->field().isValid()) l->setText(link->field().displayLabel());
        const QColor fundo = somenteLeitura ? CorCampoReadOnly() : palette().color(QPalette::Base);
        const QColor foco = somenteLeitura ? CorCampoReadOnly() : CorCampoOnFocus();
        // Both the normal and the focused background are set; a read-only field keeps
        // CorCampoReadOnly even with the focus.
        c->setStyleSheet(QStringLiteral("* { background: %1; } *:focus { background: %2; }").arg(fundo.name(), foco.name()));
    }
}

} // namespace kivaro
