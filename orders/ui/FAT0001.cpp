/*
 * Builds the order window: a header bound to cdsTABM1, an item grid on cdsTABD1, a hidden history
 * grid on cdsTABD2, and a footer with notes and totals. The window owns its data module, and the
 * company settings read through config() decide which boxes, buttons and grid columns appear.
 * Commands (search buttons, F3, picking several products, the two entry windows, adding a
 * quantity, copy and paste) put the header in edit before writing into the order. VerificaItens
 * refuses to leave a header that has no items; it runs before each search and before closing. The
 * entry windows get the data module, so they are deleted before it goes.
 */
#include "orders/ui/FAT0001.h"

#include "common/ConfiguracaoPesquisa.h"
#include "common/UFuncoesNumeros.h"
#include "common/UFuncoesRecordSet.h"
#include "common/ui/UFuncPesquisa.h"
#include "common/ui/UFuncTela.h"
#include "common/ui/UPesquisaGeral.h"
#include "db/Consultas.h"
#include "db/UDMPrincipal.h"
#include "orders/ui/UCopiarColarPedido.h"
#include "orders/ui/UFrmLancaProdutos.h"
#include "orders/ui/ULancaProdutosAuto.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/widgets/DataControls.h"
#include "platform/widgets/DataGrid.h"
#include "platform/widgets/Protegido.h"
#include "platform/widgets/RecordNavigator.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QSplitter>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace kivaro {

namespace {

// Falls back to one default-built TDMPrincipal, made on the first call, so the setting checks
// below read defaults instead of following a null pointer.
const TDMPrincipal& config() {
    static const TDMPrincipal vazio;
    return DMPrincipal ? *DMPrincipal : vazio;
}

// Columns of the item grid that are never typed into.
class DelegadoSomenteLeitura : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Returning no editor keeps the view from opening one, so these cells can be looked at but not
    // typed into.
    QWidget* createEditor(QWidget*, const QStyleOptionViewItem&, const QModelIndex&) const override { return nullptr; }
};

// The returned-item column: a tick box storing "S" / "N".
class DelegadoDevolveu : public QStyledItemDelegate {
public:
    // rs_ is the record set behind the grid; its record numbers count from 1 while the model rows
    // count from 0.
    DelegadoDevolveu(RecordSet* rs, QObject* pai) : QStyledItemDelegate(pai), rs_(rs) {}
    QWidget* createEditor(QWidget*, const QStyleOptionViewItem&, const QModelIndex&) const override { return nullptr; }
    // Only a mouse release or Space toggles the value. The record set is first moved to the
    // clicked row (row + 1), then put in edit. Any value other than "S" becomes "S", and "S"
    // becomes "N". Returning true consumes the event so the view does nothing else with it.
    bool editorEvent(QEvent* e, QAbstractItemModel*, const QStyleOptionViewItem&, const QModelIndex& i) override {
        const bool clique = e->type() == QEvent::MouseButtonRelease;
        const bool tecla = e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Space;
        if (!clique && !tecla) return false;
        widgets::executarAcao([&] {
            if (rs_->recNo() != i.row() + 1) rs_->setRecNo(i.row() + 1);
            rs_->edit();
            const bool marcado = rs_->value(QStringLiteral("DEVOLVEU")).toString() == QLatin1String("S");
            rs_->setValue(QStringLiteral("DEVOLVEU"), marcado ? QStringLiteral("N") : QStringLiteral("S"));
        });
        return true;
    }
    // Draws a check indicator in place of the text, ticked only when the shown value is exactly
    // "S", with the text colour set to red.
    void paint(QPainter* p, const QStyleOptionViewItem& o, const QModelIndex& i) const override {
        QStyleOptionViewItem opt = o;
        initStyleOption(&opt, i);
        opt.text = QString();
        opt.features |= QStyleOptionViewItem::HasCheckIndicator;
        opt.checkState = i.data(Qt::DisplayRole).toString() == QLatin1String("S") ? Qt::Checked : Qt::Unchecked;
        opt.palette.setColor(QPalette::Text, Qt::red);
        QApplication::style()->drawControl(QStyle::CE_ItemViewItem, &opt, p, opt.widget);
    }

private:
    RecordSet* rs_;
};

// A "..." button that never takes the focus, so Tab passes over it.
QToolButton* botaoPesquisa(QWidget* pai, const QString& nome) {
    auto* b = new QToolButton(pai);
    b->setObjectName(nome);
    b->setText(QStringLiteral("..."));
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

// The object name "edt" + field name is what the label code in montarCabecalho cuts back to find
// the field. Read-only boxes take the focus only by click, so Tab skips them.
DBEdit* campo(RecordSet* rs, const QString& nome, QWidget* pai, bool somenteLeitura, int largura = 0) {
    auto* e = new DBEdit(rs, nome, pai);
    e->setObjectName(QStringLiteral("edt") + nome);
    e->setReadOnly(somenteLeitura);
    if (somenteLeitura) e->setFocusPolicy(Qt::ClickFocus);
    if (largura > 0) e->setFixedWidth(largura);
    return e;
}

} // namespace

// The steps run in order: the data module must exist before the montar* functions bind widgets to
// its record sets, and the grid must be built before formatarGradeItens sets up its columns.
TfrmFAT0001::TfrmFAT0001(QWidget* parent) : TfrmPadrao001(parent) {
    setObjectName(QStringLiteral("frmFAT0001"));
    setWindowTitle(QStringLiteral("Pedidos"));
    // The company's settings may have changed since the program started.
    if (DMPrincipal) DMPrincipal->CarregaDadosFilial();
    dm_ = std::make_unique<TDMFAT0001>();

    QWidget* corpo = pnlCorpo;
    montarCabecalho(corpo);
    splitter = new QSplitter(Qt::Vertical, corpo);
    splitter->setObjectName(QStringLiteral("splitter"));
    auto* paginaItens = new QWidget(splitter);
    montarItens(paginaItens);
    auto* rodape = new QWidget(splitter);
    montarRodape(rodape);
    splitter->addWidget(paginaItens);
    splitter->addWidget(rodape);
    splitter->setStretchFactor(0, 1);
    layoutCorpo->addWidget(splitter, 1);

    // The print button stays disabled in this window.
    spImprimir->setEnabled(false);  // the printout comes with its own screen
    CarregaDataSource({&dm_->cdsTABM1, &dm_->cdsTABD1, &dm_->cdsTABD2});
    CarregaLabel();
    formatarGradeItens();
    HabilitaPesquisa(true);
    // Searching is allowed only while the order is not being edited. Both the module's edit signal
    // and the header's state changes keep this in step.
    connect(dm_.get(), &TDMFAT0001::edicaoAlterada, this, [this](bool editando) { HabilitaPesquisa(!editando); });
    connect(&dm_->cdsTABM1, &RecordSet::stateChanged, this, [this] { HabilitaPesquisa(!dm_->cdsTABM1.editing()); });
    resize(1000, 640);
    Inicializar();
}

TfrmFAT0001::~TfrmFAT0001() {
    // The entry windows write into this window's order: they go first.
    fecharJanelasFilhas();
}

// Deleting a null pointer does nothing, so this is harmless when a window was never opened.
void TfrmFAT0001::fecharJanelasFilhas() {
    delete frmLancaProdutos.data();
    delete frmLancaProdutosAuto.data();
}

void TfrmFAT0001::montarCabecalho(QWidget* pai) {
    RecordSet* m = &dm_->cdsTABM1;
    auto* cab = new QWidget(pai);
    auto* g = new QGridLayout(cab);
    g->setContentsMargins(0, 4, 0, 4);
    auto rotulo = [&](QWidget* c, int linha, int coluna) {
        auto* l = new QLabel(cab);
        l->setBuddy(c);
        // The field name is the object name without its prefix: two letters for "cb", three for
        // "edt" (for example "cbRASCUNHO" gives RASCUNHO and "edtDATA" gives DATA). Every widget
        // passed here must follow that naming.
        l->setText(m->fieldDef(m->fieldIndex(c->objectName().mid(c->objectName().startsWith(QLatin1String("cb")) ? 2 : 3)))
                       .displayLabel());
        g->addWidget(l, linha, coluna);
        return l;
    };
    // Row 1
    edtCODIGO = campo(m, QStringLiteral("CODIGO"), cab, true, 90);
    edtNUMTALAO = campo(m, QStringLiteral("NUMTALAO"), cab, true, 120);
    edtDATA = campo(m, QStringLiteral("DATA"), cab, true, 100);
    edtCODPESSOA_CLIENTE = campo(m, QStringLiteral("CODPESSOA_CLIENTE"), cab, true, 80);
    spdbtnPesqCliente = botaoPesquisa(cab, QStringLiteral("spdbtnPesqCliente"));
    edtNOMEPESSOA = campo(m, QStringLiteral("NOMEPESSOA"), cab, true);
    // Labels go in row 0 and boxes in row 1. The four boxes fill columns 0–3, the unlabelled
    // search button takes column 4, and the name box starts at column 5 and spans four columns.
    int c = 0;
    for (QWidget* w : std::initializer_list<QWidget*>{edtCODIGO, edtNUMTALAO, edtDATA, edtCODPESSOA_CLIENTE}) {
        rotulo(w, 0, c);
        g->addWidget(w, 1, c++);
    }
    g->addWidget(spdbtnPesqCliente, 1, c++);
    rotulo(edtNOMEPESSOA, 0, c);
    g->addWidget(edtNOMEPESSOA, 1, c, 1, 4);
    // Row 2
    const bool alteraPrazo = config().FbAlteraFormaPag;
    // The payment-term box can be edited, and its search button is shown, only when
    // FbAlteraFormaPag is set; pesquisarPrazo checks the same setting.
    edtCODPRAZO = campo(m, QStringLiteral("CODPRAZO"), cab, !alteraPrazo, 80);
    spdbtnPesqPrazo = botaoPesquisa(cab, QStringLiteral("spdbtnPesqPrazo"));
    spdbtnPesqPrazo->setVisible(alteraPrazo);
    edtNOMEPRAZO = campo(m, QStringLiteral("NOMEPRAZO"), cab, true);
    edtDTENTREGA = new DBDateEdit(m, QStringLiteral("DTENTREGA"), cab);
    edtDTENTREGA->setObjectName(QStringLiteral("edtDTENTREGA"));
    cbRASCUNHO = new DBComboBox(m, QStringLiteral("RASCUNHO"), cab);
    cbRASCUNHO->setObjectName(QStringLiteral("cbRASCUNHO"));
    cbRASCUNHO->setItems({QStringLiteral("S=Sim"), QStringLiteral("N=Não")});
    cbRASCUNHO->setStyleSheet(QStringLiteral("color: red;"));
    edtENVIADOEMPRESA = campo(m, QStringLiteral("ENVIADOEMPRESA"), cab, true, 60);
    QFont negrito = edtENVIADOEMPRESA->font();
    negrito.setBold(true);
    edtENVIADOEMPRESA->setFont(negrito);
    rotulo(edtCODPRAZO, 2, 0);
    g->addWidget(edtCODPRAZO, 3, 0);
    g->addWidget(spdbtnPesqPrazo, 3, 1);
    rotulo(edtNOMEPRAZO, 2, 2);
    g->addWidget(edtNOMEPRAZO, 3, 2, 1, 3);
    rotulo(edtDTENTREGA, 2, 5);
    g->addWidget(edtDTENTREGA, 3, 5);
    rotulo(cbRASCUNHO, 2, 6);
    g->addWidget(cbRASCUNHO, 3, 6);
    rotulo(edtENVIADOEMPRESA, 2, 7);
    g->addWidget(edtENVIADOEMPRESA, 3, 7);
    layoutCorpo->addWidget(cab);

    // Row 3: only when the company has an active price table.
    pnlTabPreco = new QWidget(pai);
    // Its visibility follows dm_->FbTemTabPreco. Its two labels strip the "edt" prefix to find
    // their field, in the same way as rotulo.
    pnlTabPreco->setObjectName(QStringLiteral("pnlTabPreco"));
    auto* t = new QGridLayout(pnlTabPreco);
    t->setContentsMargins(0, 0, 0, 4);
    edtCODTABPRECO = campo(m, QStringLiteral("CODTABPRECO"), pnlTabPreco, false, 80);
    edtCODTABPRECO->setUpperCase(true);
    spdbtnPesqTabPreco = botaoPesquisa(pnlTabPreco, QStringLiteral("spdbtnPesqTabPreco"));
    edtNOMETABPRECO = campo(m, QStringLiteral("NOMETABPRECO"), pnlTabPreco, true);
    for (auto [w, col] : {std::pair<QWidget*, int>{edtCODTABPRECO, 0}, {edtNOMETABPRECO, 2}}) {
        auto* l = new QLabel(m->fieldDef(m->fieldIndex(w->objectName().mid(3))).displayLabel(), pnlTabPreco);
        l->setBuddy(w);
        t->addWidget(l, 0, col);
    }
    t->addWidget(edtCODTABPRECO, 1, 0);
    t->addWidget(spdbtnPesqTabPreco, 1, 1);
    t->addWidget(edtNOMETABPRECO, 1, 2);
    t->setColumnStretch(2, 1);
    pnlTabPreco->setVisible(dm_->FbTemTabPreco);
    layoutCorpo->addWidget(pnlTabPreco);

    // Each button runs its command through protegido rather than calling it directly.
    connect(spdbtnPesqCliente, &QToolButton::clicked, this, [this] { protegido([this] { pesquisarCliente(); }); });
    connect(spdbtnPesqPrazo, &QToolButton::clicked, this, [this] { protegido([this] { pesquisarPrazo(); }); });
    connect(spdbtnPesqTabPreco, &QToolButton::clicked, this, [this] { protegido([this] { pesquisarTabela(); }); });
}

void TfrmFAT0001::montarItens(QWidget* pai) {
    auto* l = new QVBoxLayout(pai);
    l->setContentsMargins(0, 0, 0, 0);
    pgItens = new QTabWidget(pai);
    pgItens->setObjectName(QStringLiteral("pgItens"));
    auto* produtos = new QWidget(pgItens);
    auto* lp = new QVBoxLayout(produtos);
    auto* barra = new QHBoxLayout;
    dbNavItens_ds2 = new RecordNavigator(&dm_->cdsTABD1, produtos);
    dbNavItens_ds2->setObjectName(QStringLiteral("dbNavItens_ds2"));
    dbNavItens_ds2->setVisibleButtons({NavButton::First, NavButton::Prior, NavButton::Next, NavButton::Last,
                                       NavButton::Insert, NavButton::Delete, NavButton::Edit});
    // The three add buttons share one standard icon.
    const QIcon adicionar = style()->standardIcon(QStyle::SP_FileDialogNewFolder);
    btnPesqVarios = new QPushButton(adicionar, QStringLiteral("Pesq. vários..."), produtos);
    btnPesqVarios->setToolTip(QStringLiteral("Escolher vários produtos"));
    btnLancarAuto = new QPushButton(adicionar, QStringLiteral("Lançar auto..."), produtos);
    btnLancarAuto->setToolTip(QStringLiteral("Adicionar vários produtos automaticamente"));
    btnMostraGrade = new QPushButton(adicionar, QStringLiteral("Mostra Grade"), produtos);
    btnMostraGrade->setToolTip(
        QStringLiteral("Abre tela exibindo a grade completa do produto para informar as quantidades"));
    // Shown only when colour and size are both in use, which is the same test MostraGrade makes.
    btnMostraGrade->setVisible(config().FbUsaCor && config().FbUsaTam);
    edtQtdeAdicionar = new QSpinBox(produtos);
    edtQtdeAdicionar->setObjectName(QStringLiteral("edtQtdeAdicionar"));
    // The range goes below zero, so the amount added to every item can also be taken away.
    edtQtdeAdicionar->setRange(-99999, 99999);
    edtQtdeAdicionar->setValue(1);
    btnAdicionarQtde = new QToolButton(produtos);
    btnAdicionarQtde->setText(QStringLiteral("+"));
    btnAdicionarQtde->setToolTip(QStringLiteral("Adicionar quantidade em todos os produtos"));
    spCopiarColar = new QToolButton(produtos);
    spCopiarColar->setObjectName(QStringLiteral("spCopiarColar"));
    spCopiarColar->setToolTip(QStringLiteral("Copiar e Colar"));
    spCopiarColar->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    // These buttons never take the focus, so clicking one leaves the focus where it was.
    for (QWidget* w : std::initializer_list<QWidget*>{btnPesqVarios, btnLancarAuto, btnMostraGrade}) w->setFocusPolicy(Qt::NoFocus);
    barra->addWidget(dbNavItens_ds2);
    barra->addWidget(btnPesqVarios);
    barra->addWidget(btnLancarAuto);
    barra->addWidget(btnMostraGrade);
    barra->addStretch();
    barra->addWidget(edtQtdeAdicionar);
    barra->addWidget(btnAdicionarQtde);
    barra->addWidget(spCopiarColar);
    lp->addLayout(barra);
    grdItens_ds2 = new DataGrid(&dm_->cdsTABD1, produtos);
    grdItens_ds2->setObjectName(QStringLiteral("grdItens_ds2"));
    grdItens_ds2->setSortOnTitleClick(false);
    lp->addWidget(grdItens_ds2, 1);
    pgItens->addTab(produtos, QStringLiteral("Produtos"));

    // The status history page exists but is not shown.
    auto* historico = new QWidget(pgItens);
    auto* lh = new QVBoxLayout(historico);
    grdHistorico_ds3 = new DataGrid(&dm_->cdsTABD2, historico);
    grdHistorico_ds3->setObjectName(QStringLiteral("grdHistorico_ds3"));
    lh->addWidget(grdHistorico_ds3);
    pgItens->addTab(historico, QStringLiteral("Histórico"));
    // Tab 1 (the history page) is hidden, and the products tab is made current.
    pgItens->setTabVisible(1, false);
    pgItens->setCurrentIndex(0);
    l->addWidget(pgItens);

    connect(btnPesqVarios, &QPushButton::clicked, this, [this] { protegido([this] { AddVariosProd(); }); });
    connect(btnLancarAuto, &QPushButton::clicked, this, [this] { protegido([this] { LancarAuto(); }); });
    connect(btnMostraGrade, &QPushButton::clicked, this, [this] { protegido([this] { MostraGrade(); }); });
    connect(btnAdicionarQtde, &QToolButton::clicked, this, [this] { protegido([this] { AdicionarQuantidade(); }); });
    connect(spCopiarColar, &QToolButton::clicked, this, [this] { protegido([this] { CopiarColar(); }); });
}

void TfrmFAT0001::montarRodape(QWidget* pai) {
    RecordSet* m = &dm_->cdsTABM1;
    auto* l = new QHBoxLayout(pai);
    l->setContentsMargins(0, 4, 0, 0);
    auto* obs = new QVBoxLayout;
    obs->addWidget(new QLabel(QStringLiteral("Observações"), pai));
    memOBS = new DBMemo(m, QStringLiteral("OBS"), pai);
    memOBS->setObjectName(QStringLiteral("memOBS"));
    obs->addWidget(memOBS);
    l->addLayout(obs, 1);
    auto* totais = new QGridLayout;
    // Each number box is placed with its label in row linha and the box itself in row linha + 1.
    // The four totals fill a two-by-two grid that spans rows 0–3.
    auto numero = [&](const QString& nome, bool somenteLeitura, int linha, int coluna) {
        auto* e = new DBNumberEdit(m, nome, pai);
        e->setObjectName(QStringLiteral("edt") + nome);
        e->setReadOnly(somenteLeitura);
        e->setAlignment(Qt::AlignRight);
        e->setFixedWidth(110);
        auto* r = new QLabel(m->fieldDef(m->fieldIndex(nome)).displayLabel(), pai);
        r->setBuddy(e);
        totais->addWidget(r, linha, coluna);
        totais->addWidget(e, linha + 1, coluna);
        return e;
    };
    edtcalcVlrDesconto = numero(QStringLiteral("calcVlrDesconto"), true, 0, 0);
    edtDESCONTO = numero(QStringLiteral("DESCONTO"), false, 0, 1);
    edtVLRBRUTO = numero(QStringLiteral("VLRBRUTO"), true, 2, 0);
    edtVLRLIQUIDO = numero(QStringLiteral("VLRLIQUIDO"), true, 2, 1);
    l->addLayout(totais);
}

// The grid's column order. pesquisarItem turns a view column back into a field name through this
// same list, so it must match what formatarGradeItens gave the model.
QStringList TfrmFAT0001::colunasItens() const {
    const TDMPrincipal& c = config();
    QStringList colunas{QStringLiteral("PRODUTO"), QStringLiteral("NOMEPRODUTO")};
    if (c.FbUsaCor) colunas << QStringLiteral("CODCOR") << QStringLiteral("NOMECOR");
    if (c.FbUsaTam) colunas << QStringLiteral("CODTAMANHO");
    colunas << QStringLiteral("UNIDADE") << QStringLiteral("QTDE") << QStringLiteral("VLRUNIT");
    if (c.FbExibeDescontoItem) colunas << QStringLiteral("DESCONTO");
    colunas << QStringLiteral("calcTotalItem");
    if (c.FbDevolverItem) colunas << QStringLiteral("DEVOLVEU");
    if (c.FbTabPrecoItem) colunas << QStringLiteral("CODTABPRECO") << QStringLiteral("NOMETABPRECO");
    if (c.FbDescricaoManualItem) colunas << QStringLiteral("DESCRICAO");
    return colunas;
}

void TfrmFAT0001::formatarGradeItens() {
    const QStringList colunas = colunasItens();
    RecordSetModel* m = grdItens_ds2->model();
    m->setColumns(colunas);
    QTableView* v = grdItens_ds2->view();
    v->setSelectionBehavior(QAbstractItemView::SelectItems);
    // Typing, double-click or the edit key open a cell editor. Each column gets its width from the
    // table below, and an unknown column gets 80.
    v->setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::DoubleClicked |
                       QAbstractItemView::EditKeyPressed);
    const QHash<QString, int> larguras{{QStringLiteral("PRODUTO"), 90},     {QStringLiteral("NOMEPRODUTO"), 250},
                                       {QStringLiteral("CODCOR"), 70},      {QStringLiteral("NOMECOR"), 150},
                                       {QStringLiteral("CODTAMANHO"), 60},  {QStringLiteral("UNIDADE"), 60},
                                       {QStringLiteral("QTDE"), 70},        {QStringLiteral("VLRUNIT"), 70},
                                       {QStringLiteral("DESCONTO"), 80},    {QStringLiteral("calcTotalItem"), 100},
                                       {QStringLiteral("DEVOLVEU"), 55},    {QStringLiteral("CODTABPRECO"), 80},
                                       {QStringLiteral("NOMETABPRECO"), 200}, {QStringLiteral("DESCRICAO"), 200}};
    QStringList somenteLeitura{QStringLiteral("NOMEPRODUTO"), QStringLiteral("NOMECOR"), QStringLiteral("UNIDADE"),
                               QStringLiteral("calcTotalItem"), QStringLiteral("NOMETABPRECO")};
    // The unit price can be typed into only when FbAlterarVlrUnit is set.
    if (!config().FbAlterarVlrUnit) somenteLeitura << QStringLiteral("VLRUNIT");
    auto* leitura = new DelegadoSomenteLeitura(v);
    for (int i = 0; i < colunas.size(); ++i) {
        v->setColumnWidth(i, larguras.value(colunas[i], 80));
        if (somenteLeitura.contains(colunas[i])) v->setItemDelegateForColumn(i, leitura);
        // The tick box delegate is owned by the view, and it writes into the same record set the
        // grid shows.
        if (colunas[i] == QLatin1String("DEVOLVEU")) v->setItemDelegateForColumn(i, new DelegadoDevolveu(&dm_->cdsTABD1, v));
    }
    RecordSet* itens = &dm_->cdsTABD1;
    const int fDevolveu = itens->fieldIndex(QStringLiteral("DEVOLVEU"));
    // A returned item ("S") gets a pink row. Otherwise, every second row from the top gets
    // CorGrid: for example, row index 1 gives (1 + 1) % 2 == 0. All other rows keep the default
    // colour.
    m->setRowBackground([itens, fDevolveu](int linha) -> std::optional<QColor> {
        if (itens->valueAt(linha, fDevolveu).toString() == QLatin1String("S")) return QColor(255, 176, 176);
        if ((linha + 1) % 2 == 0) return CorGrid();
        return std::nullopt;
    });
}

// ---- Commands --------------------------------------------------------------------

void TfrmFAT0001::VerificaItens() {
    // Nothing is checked for an inactive header, or for an empty one that is not being edited.
    // closeEvent counts on Abort leaving this function without a normal return.
    RecordSet& cab = dm_->cdsTABM1;
    if (!cab.active() || (cab.isEmpty() && !cab.editing())) return;
    if (dm_->cdsTABD1.active() && dm_->cdsTABD1.isEmpty()) {
        MensagemAtencao(QStringLiteral("Os ítens não foram informados! ( Apague o registro para sair )."));
        Abort();
    }
}

void TfrmFAT0001::AbrirPedido(qlonglong iCodigo) {
    dm_->PesquisaRapida(iCodigo);
    HabilitaPesquisa(!dm_->cdsTABM1.editing());
}

// The header is checked before the order is switched. Empty text, or text such as "12a", fails the
// conversion and gives the message.
void TfrmFAT0001::spPesquisaRapidaClick() {
    VerificaItens();
    const QString texto = mePesquisa->text().trimmed();
    bool ok = false;
    const qlonglong codigo = texto.toLongLong(&ok);
    if (!ok) {
        // The conversion error, and nothing changes.
        MensagemErro(QStringLiteral("'%1' não é um valor inteiro válido").arg(texto));
        return;
    }
    AbrirPedido(codigo);
}

void TfrmFAT0001::spPesquisaClick() {
    VerificaItens();
    // A result of 0 means nothing was chosen, and the current order stays.
    const qlonglong codigo = PesquisaPedidoVenda(objectName(), QStringLiteral("PesquisaPedido"), QStringLiteral("P"));
    if (codigo != 0) AbrirPedido(codigo);
}

void TfrmFAT0001::pesquisarCliente() {
    // Works only while the header is being edited. EditarCds runs even when nothing was chosen.
    // The chosen person goes into CODPESSOA.
    if (!dm_->cdsTABM1.editing()) return;
    const qlonglong pessoa = PesquisaCliente(objectName(), QStringLiteral("PesquisaCliente"));
    EditarCds(dm_->cdsTABM1);
    if (pessoa != 0) dm_->cdsTABM1.setValue(QStringLiteral("CODPESSOA"), pessoa);
}

void TfrmFAT0001::pesquisarPrazo() {
    if (!dm_->cdsTABM1.editing() || !config().FbAlteraFormaPag) return;
    const qlonglong prazo = PesquisaPrazo(objectName(), QStringLiteral("PesquisaPrazo"));
    EditarCds(dm_->cdsTABM1);
    if (prazo != 0) dm_->cdsTABM1.setValue(QStringLiteral("CODPRAZO"), prazo);
}

void TfrmFAT0001::pesquisarTabela() {
    if (!dm_->cdsTABM1.editing()) return;
    const QString tabela = PesquisaTabelaPreco(objectName(), QStringLiteral("PesquisaTabelaPreco"));
    EditarCds(dm_->cdsTABM1);
    if (!tabela.isEmpty()) dm_->cdsTABM1.setValue(QStringLiteral("CODTABPRECO"), tabela);
}

// The command depends on the grid column that has the focus. An invalid index or a column with no
// search does nothing. Colour and size searches are limited to the current item's product, or to 0
// when there are no items. The chosen value is written to the field of the same name as the
// column.
void TfrmFAT0001::pesquisarItem() {
    QTableView* v = grdItens_ds2->view();
    const QModelIndex i = v->currentIndex();
    const QString coluna = i.isValid() ? colunasItens().value(i.column()) : QString();
    RecordSet& itens = dm_->cdsTABD1;
    const qlonglong produto = itens.isEmpty() ? 0 : itens.field(QStringLiteral("CODPRODUTO")).asInteger();
    QString valor;
    if (coluna == QLatin1String("PRODUTO"))
        valor = PesquisaProduto(objectName(), QStringLiteral("PesquisaProduto"), QStringLiteral("PRODUTO"));
    else if (coluna == QLatin1String("CODCOR"))
        valor = PesquisaCorProduto(objectName(), QStringLiteral("PesquisaCorProduto"), produto);
    else if (coluna == QLatin1String("CODTAMANHO"))
        valor = PesquisaTamanhoProduto(objectName(), QStringLiteral("PesquisaTamanhoProduto"), produto);
    else if (coluna == QLatin1String("UNIDADE"))
        valor = PesquisaUnidade(objectName(), QStringLiteral("PesquisaUnidade"));
    else if (coluna == QLatin1String("CODTABPRECO"))
        valor = PesquisaTabelaPreco(objectName(), QStringLiteral("PesquisaTabelaPreco"));
    else
        return;
    EditarCds(itens);
    if (!valor.isEmpty()) itens.setValue(coluna, valor);
}

void TfrmFAT0001::PesquisarCampo() {
    // F3 is routed by which box has the focus. Any widget inside the item grid, such as a cell
    // editor, counts as the grid.
    QWidget* foco = QApplication::focusWidget();
    if (foco == edtCODPESSOA_CLIENTE) pesquisarCliente();
    else if (foco == edtCODPRAZO) pesquisarPrazo();
    else if (foco == edtCODTABPRECO) pesquisarTabela();
    else if (foco && grdItens_ds2->isAncestorOf(foco)) pesquisarItem();
}

// The header goes into edit first, because each item added below is posted along with it.
void TfrmFAT0001::AddVariosProd() {
    EditarCds(dm_->cdsTABM1);
    const bool cor = config().FbUsaCor;
    const bool tam = config().FbUsaTam;
    TConfigPesquisa c;
    c.sForm = objectName();
    c.sAcao = QStringLiteral("PesquisaVariosProduto");
    c.FsTabelaPesquisa = QStringLiteral("CAD0030 A ");
    if (cor)
        c.FsTabelaPesquisa += QStringLiteral(" LEFT JOIN CAD0031 B ON B.CODPRODUTO = A.CODIGO  LEFT JOIN CAD0003 C ON C.CODIGO = B.CODCOR ");
    if (tam) c.FsTabelaPesquisa += QStringLiteral(" LEFT JOIN CAD0007 CC ON CC.CODPRODUTO = A.CODIGO ");
    // With colour and size both in use, a colour and size pair that has no CAD0049 row counts as
    // active, through COALESCE(SUSP.ATIVO, 'S').
    if (cor && tam)
        c.FsTabelaPesquisa += QStringLiteral(
            " LEFT JOIN CAD0049 SUSP ON             SUSP.CODPRODUTO = A.CODIGO          AND SUSP.CODCOR = B.CODCOR   "
            "       AND SUSP.CODTAMANHO = CC.CODTAMANHO");
    c.FsCamposPesquisa = QStringLiteral("A.CODIGO, A.PRODUTO, A.NOME ");
    if (cor) c.FsCamposPesquisa += QStringLiteral(", B.CODCOR, C.NOME NOMECOR");
    if (tam) c.FsCamposPesquisa += QStringLiteral(", CC.CODTAMANHO");
    c.FsCamposPesquisa += QStringLiteral(", A.COMPLEMENTO, A.PCOVENDA ");
    c.FsCondicaoPesquisa = QStringLiteral(" A.PRODUTO IS NOT NULL  AND A.ATIVO = ") + QuotedStr(QStringLiteral("S"));
    if (cor) c.FsCondicaoPesquisa += QStringLiteral(" AND B.ATIVO = ") + QuotedStr(QStringLiteral("S"));
    if (tam) c.FsCondicaoPesquisa += QStringLiteral(" AND CC.ATIVO = ") + QuotedStr(QStringLiteral("S"));
    if (cor && tam) c.FsCondicaoPesquisa += QStringLiteral(" AND COALESCE(SUSP.ATIVO, 'S') = ") + QuotedStr(QStringLiteral("S"));
    c.FsCampoRetorno = QStringLiteral("PRODUTO");
    c.FsCampoVisibleFalse = {QStringLiteral("CODIGO")};
    // Titles and masks line up one to one with the selected fields; the first, empty entry belongs
    // to the hidden CODIGO field.
    c.FsCamposOrdem = cor ? QStringLiteral("PRODUTO;NOMECOR") : QStringLiteral("PRODUTO");
    c.FvTitulos = {QString(), QStringLiteral("Código"), QStringLiteral("Descrição")};
    c.FvMascara = {QString(), QString(), QString()};
    if (cor) {
        c.FvTitulos << QStringLiteral("Cod. Cor") << QStringLiteral("Descr. Cor");
        c.FvMascara << QString() << QString();
    }
    if (tam) {
        c.FvTitulos << QStringLiteral("Tamanho");
        c.FvMascara << QString();
    }
    c.FvTitulos << QStringLiteral("Complemento") << QStringLiteral("Vlr. Venda");
    c.FvMascara << QString() << MaskValor();
    c.FbCheckBoxSelect = true;

    auto janela = std::make_unique<TfrmPesquisaGeral>(this, c.sForm, c.sAcao, true);
    janela->Configurar(c);
    // When exibirPesquisaVarios is set, it shows the window in place of exec.
    const int r = exibirPesquisaVarios ? exibirPesquisaVarios(*janela) : janela->exec();
    if (r != QDialog::Accepted) return;

    // Every ticked row, in row order, with its colour and size.
    struct Linha {
        QString produto, cor, tamanho;
    };
    std::vector<Linha> linhas;
    RecordSet& p = janela->cdsPesquisa;
    std::vector<int> posicoes;
    // Ticked bookmarks that no longer map to a row (rowOf below 0) are dropped. The rest are
    // sorted, so items are added in grid order rather than in the order they were ticked.
    for (Bookmark b : janela->grid->model()->tickedBookmarks()) {
        const int pos = p.rowOf(b);
        if (pos >= 0) posicoes.push_back(pos);
    }
    std::sort(posicoes.begin(), posicoes.end());
    // A colour or size field that is not part of the query has index -1, and its value is then
    // left empty.
    const int fProduto = p.fieldIndex(QStringLiteral("PRODUTO"));
    const int fCor = p.fieldIndex(QStringLiteral("CODCOR"));
    const int fTam = p.fieldIndex(QStringLiteral("CODTAMANHO"));
    for (int pos : posicoes)
        linhas.push_back({p.valueAt(pos, fProduto).toString(), fCor >= 0 ? p.valueAt(pos, fCor).toString() : QString(),
                          fTam >= 0 ? p.valueAt(pos, fTam).toString() : QString()});
    // The window is destroyed only after every value has been copied out of its record set.
    janela.reset();

    RecordSet& itens = dm_->cdsTABD1;
    RecordSet& cab = dm_->cdsTABM1;
    try {
        for (const Linha& l : linhas) {
            itens.append();
            itens.setValue(QStringLiteral("PRODUTO"), l.produto);
            if (cor) itens.setValue(QStringLiteral("CODCOR"), l.cor);
            if (tam) itens.setValue(QStringLiteral("CODTAMANHO"), l.tamanho);
            // A new item has no quantity and the order refuses to be saved
            // with one: each chosen row starts with 1.
            itens.setValue(QStringLiteral("QTDE"), 1.0);
            // Each item is posted together with the header, and the header goes back into edit. An
            // item that is refused stops the loop and leaves the earlier items in place.
            itens.post();
            cab.post();
            EditarCds(cab);
        }
    } catch (...) {
        // The refused item is not left half-entered; the ones before stay.
        if (itens.editing()) itens.cancel();
        if (!itens.isEmpty()) itens.first();
        throw;
    }
    // After the loop, or after a failure, the grid goes back to the first item.
    if (!itens.isEmpty()) itens.first();
}

// A minimized window is restored before it is raised and activated.
void TfrmFAT0001::trazerParaFrente(QWidget* w) {
    if (w->isMinimized()) w->showNormal();
    w->show();
    w->raise();
    w->activateWindow();
}

void TfrmFAT0001::LancarAuto() {
    // Only one auto-entry window exists at a time. Later clicks bring the same window forward, and
    // it writes through this window's data module.
    EditarCds(dm_->cdsTABM1);
    if (!frmLancaProdutosAuto) frmLancaProdutosAuto = new TfrmLancaProdutosAuto(*dm_, this);
    trazerParaFrente(frmLancaProdutosAuto);
}

void TfrmFAT0001::MostraGrade() {
    // Works only when colour and size are both in use. The current item's product is passed only
    // when the window is first created; after that, clicks just bring it forward with whatever
    // product it already has.
    if (!(config().FbUsaCor && config().FbUsaTam)) return;
    if (!frmLancaProdutos) {
        const QString produto = dm_->cdsTABD1.active() && !dm_->cdsTABD1.isEmpty()
                                    ? dm_->cdsTABD1.value(QStringLiteral("PRODUTO")).toString()
                                    : QString();
        frmLancaProdutos = new TfrmLancaProdutos(*dm_, produto, this);
    }
    trazerParaFrente(frmLancaProdutos);
}

void TfrmFAT0001::AdicionarQuantidade() {
    // The question shows the box's text, while the whole-number value (which may be negative) is
    // what gets added.
    const QString texto = edtQtdeAdicionar->text();
    if (!Pergunta(QStringLiteral("Deseja somar +") + texto + QStringLiteral(" em todos os ítens abaixo?"))) return;
    EditarCds(dm_->cdsTABM1);
    dm_->AdicionaQtde(edtQtdeAdicionar->value());
}

// Does nothing for an inactive header, or for an empty one not being edited. An order being edited
// is posted first, so the copy is made from the saved order.
void TfrmFAT0001::CopiarColar() {
    RecordSet& cab = dm_->cdsTABM1;
    if (!cab.active() || (cab.isEmpty() && !cab.editing())) return;
    if (cab.editing()) cab.post();
    TfrmCopiarColarPedido copia(QStringLiteral("P"), cab.value(QStringLiteral("NOMEPESSOA")).toString(),
                                cab.value(QStringLiteral("CODPESSOA_CLIENTE")).toLongLong(),
                                cab.value(QStringLiteral("CODIGO")).toLongLong(), this);
    // When exibirCopia is set, it shows the dialog in place of exec. A new order code other than 0
    // opens that order here.
    const int r = exibirCopia ? exibirCopia(copia) : copia.exec();
    if (r == QDialog::Accepted && copia.FiCodPedidoNovo != 0) AbrirPedido(copia.FiCodPedidoNovo);
}

// ---- Keys and closing -----------------------------------------------------------------

bool TfrmFAT0001::FuncaoTeclado(int key, Qt::KeyboardModifiers mod) {
    // Returning true means the key has been handled. Returning false lets the focused widget have
    // it. All other keys go to the base window.
    QWidget* foco = QApplication::focusWidget();
    QTableView* v = grdItens_ds2->view();
    const bool naGrade = foco && (foco == v || v->isAncestorOf(foco));
    switch (key) {
    case Qt::Key_F3: PesquisarCampo(); return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter moves to the next cell of the item grid.
        if (foco == v && mod == Qt::NoModifier) {
            const QModelIndex i = v->currentIndex();
            if (i.isValid() && i.column() + 1 < v->model()->columnCount())
                v->setCurrentIndex(v->model()->index(i.row(), i.column() + 1));
            return true;
        }
        // Enter with a modifier on the grid itself also reaches this point and is left to the
        // view.
        if (naGrade) return false;  // the cell editor stores its value
        break;
    case Qt::Key_Escape:
        // Esc in a cell editor undoes the cell, not the order.
        if (naGrade && foco != v) return false;
        break;
    default: break;
    }
    return TfrmPadrao001::FuncaoTeclado(key, mod);
}

void TfrmFAT0001::closeEvent(QCloseEvent* e) {
    bool ok = true;
    // ok is cleared before the check and set again only if VerificaItens returns normally. If it
    // leaves early, the close is refused.
    protegido([&] {
        ok = false;
        VerificaItens();
        ok = true;
    });
    if (!ok) {
        e->ignore();
        return;
    }
    TfrmPadrao001::closeEvent(e);
    // The entry windows are deleted only when the base window has accepted the close.
    if (e->isAccepted()) fecharJanelasFilhas();
}

} // namespace kivaro
