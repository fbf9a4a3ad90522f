/*
 * Lists stored orders for a chosen sending status and date period, with the gross and net values
 * summed in the grid footer. The constructor builds the status, period, search and action rows
 * over one record set owned by the data module, and wires each control to a handler. A click on a
 * column title picks the search field, and that choice decides whether the text box or the date
 * box is shown. The date box's event filter lets the grid be navigated while typing a date.
 * Opening, printing and e-mailing go through the static AbrirPedidoJanela callback, and the form's
 * layout settings are loaded in the constructor and saved on close.
 */
#include "orders/ui/UHistoricoVenda.h"

#include "common/ui/ImagensBotoes.h"
#include "common/ui/UFuncTela.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/widgets/DataGrid.h"
#include "platform/widgets/RecordNavigator.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyle>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace kivaro {

// Empty until the program assigns it, which leaves the open, print and e-mail buttons disabled in
// windows built before that.
std::function<void(qlonglong, bool, bool)> TfrmHistoricoVenda::AbrirPedidoJanela;
// False by default, so printing and e-mail stay disabled until the program turns them on.
bool TfrmHistoricoVenda::ImpressaoDisponivel = false;

namespace {

// The empty state of a date box is its minimum date, shown blank.
const QDate kDataVazia(1752, 9, 14);

// Builds a date box whose minimum date is the empty state, so setting that date shows the
// single-space special text instead of a date.
QDateEdit* caixaData(QWidget* pai, const QString& nome) {
    auto* d = new QDateEdit(pai);
    d->setObjectName(nome);
    d->setMinimumDate(kDataVazia);
    d->setSpecialValueText(QStringLiteral(" "));
    d->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    d->setCalendarPopup(true);
    return d;
}

// Maps the empty state to a null QDate, so callers get an invalid date for a blank box.
QDate dataDe(const QDateEdit* d) { return d->date() == kDataVazia ? QDate() : d->date(); }

// Action buttons take no focus, so clicking one leaves the cursor in the search or date box.
QToolButton* botao(QWidget* pai, const QString& nome, const QString& dica, const QIcon& icone) {
    auto* b = new QToolButton(pai);
    b->setObjectName(nome);
    b->setToolTip(dica);
    b->setAutoRaise(true);
    b->setIconSize(QSize(22, 22));
    b->setIcon(icone);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

} // namespace

TfrmHistoricoVenda::TfrmHistoricoVenda(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("frmHistoricoVenda"));
    setWindowTitle(QStringLiteral("Histórico de vendas"));
    setAttribute(Qt::WA_DeleteOnClose);
    resize(1040, 600);
    // The data module is parented to the form and is deleted with it.
    DMHistoricoVenda = new TDMHistoricoVenda(this);
    // The navigator and the grid are both bound to this same record set.
    RecordSet* rs = &DMHistoricoVenda->cdsHistorico;

    auto* geral = new QVBoxLayout(this);
    geral->setContentsMargins(6, 6, 6, 6);

    // Status, period, close.
    auto* topo = new QHBoxLayout;
    auto* grpStatus = new QGroupBox(QStringLiteral("Status dos pedidos"), this);
    auto* ls = new QGridLayout(grpStatus);
    rgStatus = new QButtonGroup(this);
    const QStringList& status = TDMHistoricoVenda::StatusPedido();
    for (int i = 0; i < status.size(); ++i) {
        auto* r = new QRadioButton(status[i], grpStatus);
        r->setObjectName(QStringLiteral("rgStatus%1").arg(i));
        rgStatus->addButton(r, i);
        // Two buttons per row, so the entry with index 3 goes to row 1, column 1.
        ls->addWidget(r, i / 2, i % 2);
    }
    // Starts with the second status entry checked, which requires StatusPedido() to have at least
    // two entries, since button(1) would otherwise be null.
    rgStatus->button(1)->setChecked(true);
    topo->addWidget(grpStatus);
    auto* grpPeriodo = new QGroupBox(QStringLiteral("Informe o período:"), this);
    auto* lp = new QHBoxLayout(grpPeriodo);
    edtDataIni = caixaData(grpPeriodo, QStringLiteral("edtDataIni"));
    edtDataFim = caixaData(grpPeriodo, QStringLiteral("edtDataFim"));
    edtDataIni->setDate(QDate::currentDate());
    edtDataFim->setDate(QDate::currentDate());
    btnBuscar = new QPushButton(QStringLiteral("Buscar..."), grpPeriodo);
    btnBuscar->setObjectName(QStringLiteral("btnBuscar"));
    btnBuscar->setIcon(ImagemBotao(QStringLiteral("Spd_Pesquisa")));
    lp->addWidget(edtDataIni);
    lp->addWidget(new QLabel(QStringLiteral("a"), grpPeriodo));
    lp->addWidget(edtDataFim);
    lp->addWidget(btnBuscar);
    topo->addWidget(grpPeriodo);
    topo->addStretch();
    spFechar = botao(this, QStringLiteral("spFechar"), QStringLiteral("Fechar tela"), ImagemBotao(QStringLiteral("Spd_Sair")));
    topo->addWidget(spFechar, 0, Qt::AlignTop);
    geral->addLayout(topo);

    // Search line.
    auto* pesquisa = new QHBoxLayout;
    lblPesquisa = new QLabel(QStringLiteral("Pesquisa por:"), this);
    lblPesquisa->setObjectName(QStringLiteral("lblPesquisa"));
    edtPesquisa = new QLineEdit(this);
    edtPesquisa->setObjectName(QStringLiteral("edtPesquisa"));
    edtPesquisa->setMinimumWidth(220);
    edtPesquisaData = caixaData(this, QStringLiteral("edtPesquisaData"));
    edtPesquisaData->hide();
    // Arrow and page keys in the date box are handled by eventFilter below.
    edtPesquisaData->installEventFilter(this);
    dbNavigator = new RecordNavigator(rs, this);
    dbNavigator->setObjectName(QStringLiteral("dbNavigator"));
    dbNavigator->setVisibleButtons({NavButton::First, NavButton::Prior, NavButton::Next, NavButton::Last});
    spAbrir = botao(this, QStringLiteral("spAbrir"), QStringLiteral("Abrir a tela do pedido"),
                    ImagemBotao(QStringLiteral("Spd_Trazer")));
    spReenviar = botao(this, QStringLiteral("spReenviar"),
                       QStringLiteral("Marcar o pedido como NÃO ENVIADO para ser possível reenvia-lo depois ao clicar no menu "
                                      "Sincronizar"),
                       ImagemBotao(QStringLiteral("Spd_Refresh")));
    spImprimir = botao(this, QStringLiteral("spImprimir"), QStringLiteral("Imprimir o pedido na tela"),
                       ImagemBotao(QStringLiteral("Spd_Imprimir")));
    spEmail = botao(this, QStringLiteral("spEmail"), QStringLiteral("Enviar o pedido por email"),
                    ImagemBotao(QStringLiteral("spd_Email")));
    pesquisa->addWidget(lblPesquisa);
    pesquisa->addWidget(edtPesquisa);
    pesquisa->addWidget(edtPesquisaData);
    pesquisa->addWidget(dbNavigator);
    for (QToolButton* b : {spAbrir, spReenviar, spImprimir, spEmail}) pesquisa->addWidget(b);
    pesquisa->addStretch();
    geral->addLayout(pesquisa);

    // The list.
    grdHistorico = new DataGrid(rs, this);
    grdHistorico->setObjectName(QStringLiteral("grdHistorico"));
    // A width of 0 leaves that column at the view's default width instead of setting one.
    const std::pair<const char*, int> colunas[] = {{"CODIGO", 80},  {"NUMTALAO", 80},  {"DATA", 90},
                                                   {"CNPJ_CPF", 100}, {"CLIENTE", 80},  {"NOME", 250},
                                                   {"VLRBRUTO", 100}, {"VLRLIQUIDO", 100}, {"ENVIADOEMPRESA", 0}};
    QStringList nomes;
    for (const auto& [nome, largura] : colunas) nomes << QString::fromLatin1(nome);
    RecordSetModel* m = grdHistorico->model();
    m->setColumns(nomes);
    m->setReadOnly(true);
    for (int i = 0; i < nomes.size(); ++i)
        if (colunas[i].second > 0) grdHistorico->view()->setColumnWidth(i, colunas[i].second);
    // Sums under the two value columns; they are recalculated by atualizarRodape after each
    // search, filter or resend.
    m->setFooter(m->columnOf(QStringLiteral("VLRBRUTO")), FooterKind::Sum);
    m->setFooter(m->columnOf(QStringLiteral("VLRLIQUIDO")), FooterKind::Sum);
    grdHistorico->view()->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdHistorico->view()->setSelectionBehavior(QAbstractItemView::SelectRows);
    PintarLinhasPares(grdHistorico);
    geral->addWidget(grdHistorico, 1);

    // These states are read once here, so assigning the callback or the flag later does not change
    // an open window.
    spAbrir->setEnabled(static_cast<bool>(AbrirPedidoJanela));
    spImprimir->setEnabled(AbrirPedidoJanela && ImpressaoDisponivel);
    spEmail->setEnabled(AbrirPedidoJanela && ImpressaoDisponivel);

    // Picking another status runs the search again at once with the current period.
    connect(rgStatus, &QButtonGroup::idClicked, this, [this](int) { protegido([this] { btnBuscarClick(); }); });
    connect(btnBuscar, &QPushButton::clicked, this, [this] { protegido([this] { btnBuscarClick(); }); });
    connect(spFechar, &QToolButton::clicked, this, [this] {
        // Inside an MDI sub-window the sub-window is closed so its frame goes too; otherwise the
        // form closes itself, and WA_DeleteOnClose deletes it.
        if (auto* sub = parentWidget(); sub && sub->inherits("QMdiSubWindow"))
            sub->close();
        else
            close();
    });
    connect(grdHistorico, &DataGrid::titleClicked, this, [this](int c) { protegido([this, c] { EscolherColunaPesquisa(c); }); });
    connect(edtPesquisa, &QLineEdit::textChanged, this, [this](const QString& t) { protegido([this, t] { pesquisarTexto(t); }); });
    connect(edtPesquisaData, &QDateEdit::editingFinished, this, [this] {
        protegido([this] {
            // A blank date does nothing here; clearing the date filter takes F3 in eventFilter.
            if (dataDe(edtPesquisaData).isValid()) filtrarData();
        });
    });
    connect(spAbrir, &QToolButton::clicked, this, [this] { protegido([this] { AbrirPedido(false, false); }); });
    connect(spImprimir, &QToolButton::clicked, this, [this] { protegido([this] { AbrirPedido(true, false); }); });
    connect(spEmail, &QToolButton::clicked, this, [this] { protegido([this] { AbrirPedido(true, true); }); });
    connect(spReenviar, &QToolButton::clicked, this, [this] { protegido([this] { spReenviarClick(); }); });

    // Restores the saved layout; closeEvent writes it back.
    CarregaConfiguracaoForm(this);
}

TfrmHistoricoVenda::~TfrmHistoricoVenda() = default;

QString TfrmHistoricoVenda::StatusEscolhido() const {
    const int id = rgStatus->checkedId();
    // checkedId() is -1 when no button is checked, and value() gives an empty string for an id
    // outside the list.
    return id >= 0 ? TDMHistoricoVenda::StatusPedido().value(id) : QString();
}

void TfrmHistoricoVenda::btnBuscarClick() {
    // A blank period box is passed as an invalid QDate.
    DMHistoricoVenda->ObtemDados(StatusEscolhido(), dataDe(edtDataFim), dataDe(edtDataIni));
    atualizarRodape();
}

void TfrmHistoricoVenda::atualizarRodape() {
    // Recomputes the footer sums from the loaded rows, then repaints the viewport so the new
    // totals show.
    CalculaFooter(grdHistorico);
    grdHistorico->view()->viewport()->update();
}

void TfrmHistoricoVenda::EscolherColunaPesquisa(int iColuna) {
    RecordSetModel* m = grdHistorico->model();
    const int f = m->fieldOf(iColuna);
    // Columns that map to no field are ignored, so the current search field and label stay as they
    // were.
    if (f < 0) return;
    const FieldDef& def = DMHistoricoVenda->cdsHistorico.fieldDef(f);
    DMHistoricoVenda->FsCampoPesquisa = def.name;
    lblPesquisa->setText(QStringLiteral("Pesquisa por ") + def.displayLabel());
    // Date and date-time fields swap the text box for the date box, which is reset to its blank
    // state.
    const bool data = def.type == FieldType::Date || def.type == FieldType::DateTime;
    edtPesquisa->setVisible(!data);
    edtPesquisaData->setVisible(data);
    if (data) {
        edtPesquisaData->setDate(kDataVazia);
        edtPesquisaData->setFocus();
    } else {
        // Blocking signals keeps the clear from firing textChanged and starting a search.
        const QSignalBlocker b(edtPesquisa);
        edtPesquisa->clear();
        edtPesquisa->setFocus();
    }
}

void TfrmHistoricoVenda::pesquisarTexto(const QString& sTexto) {
    // An emptied box leaves the current record where it is.
    if (sTexto.isEmpty()) return;
    // A rejected value warns and empties the box, again without re-entering this handler.
    if (!DMHistoricoVenda->Pesquisar(sTexto)) {
        MensagemAtencao(QStringLiteral("Valor de pesquisa inválido."));
        const QSignalBlocker b(edtPesquisa);
        edtPesquisa->clear();
    }
}

void TfrmHistoricoVenda::filtrarData() {
    DMHistoricoVenda->FiltrarData(dataDe(edtPesquisaData));
    atualizarRodape();
}

void TfrmHistoricoVenda::AbrirPedido(bool bImprimir, bool bEnviaEmail) {
    const qlonglong codigo = DMHistoricoVenda->CodigoAtual();
    // A code of 0 means there is no current order, so nothing opens.
    if (codigo == 0 || !AbrirPedidoJanela) return;
    AbrirPedidoJanela(codigo, bImprimir, bEnviaEmail);
}

void TfrmHistoricoVenda::spReenviarClick() {
    // The footer is refreshed only when the order was actually marked.
    if (DMHistoricoVenda->MarcarParaReenviar()) atualizarRodape();
}

bool TfrmHistoricoVenda::eventFilter(QObject* o, QEvent* e) {
    // Only key presses in the date search box are handled; everything else goes to the base class.
    if (o != edtPesquisaData || e->type() != QEvent::KeyPress) return QWidget::eventFilter(o, e);
    auto* k = static_cast<QKeyEvent*>(e);
    RecordSet& rs = DMHistoricoVenda->cdsHistorico;
    const bool ctrl = k->modifiers() & Qt::ControlModifier;
    bool tratada = true;
    protegido([&] {
        if (k->key() == Qt::Key_F3) {
            filtrarData();  // an empty date removes the filter
            return;
        }
        // With no data loaded, keys other than F3 reach the date box unchanged.
        if (!rs.active()) {
            tratada = false;
            return;
        }
        // Rows per page is the viewport height divided by the row height, each at least 1; a
        // 400-pixel viewport with 25-pixel rows moves 16 records per page.
        const int visiveis = std::max(1, grdHistorico->view()->viewport()->height() /
                                             std::max(1, grdHistorico->view()->verticalHeader()->defaultSectionSize()));
        if (k->key() == Qt::Key_Down) rs.next();
        else if (k->key() == Qt::Key_Up) rs.prior();
        else if (k->key() == Qt::Key_PageDown) rs.moveBy(visiveis);
        else if (k->key() == Qt::Key_PageUp) rs.moveBy(-visiveis);
        else if (ctrl && k->key() == Qt::Key_Home) rs.first();
        else if (ctrl && k->key() == Qt::Key_End) rs.last();
        else if (ctrl && k->key() == Qt::Key_A) QApplication::sendEvent(grdHistorico->view(), e);
        else tratada = false;
    });
    // Unmatched keys return false, so the date box still receives digits and editing keys.
    return tratada;
}

void TfrmHistoricoVenda::closeEvent(QCloseEvent* e) {
    GravaConfiguracaoForm(this);
    e->accept();
}

} // namespace kivaro
