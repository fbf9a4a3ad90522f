/*
 * Builds the customer register window over a TDMCAD0014 data module, with three tabs: registration
 * data with phone and address grids, additional information with credit options, and receivables.
 * The constructor creates the module, builds the tabs in order, hands the module's four record
 * sets to CarregaDataSource, and then ties the person-type radio buttons to TIPOPESSOA so they and
 * the CPF/CNPJ mask follow the current customer. The search buttons and F3 write a chosen code
 * into the master or address set. Button handlers run their work through protegido.
 */
#include "registers/ui/CAD0014.h"

#include "common/UFuncoesRecordSet.h"
#include "common/UFuncoesTexto.h"
#include "common/ui/ImagensBotoes.h"
#include "common/ui/UFuncPesquisa.h"
#include "common/ui/UFuncTela.h"
#include "db/UDMPrincipal.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/widgets/DataControls.h"
#include "platform/widgets/DataGrid.h"
#include "platform/widgets/Protegido.h"

#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace kivaro {

namespace {

// A field the user only reads (filled by the data module): shown, never typed into.
QLineEdit* campoExibicao(QWidget* pai, RecordSet* rs, const QString& campo, const QString& nome) {
    // The edit belongs to the page, not to the record set: it never writes the field and only
    // mirrors the field's display text.
    auto* e = new QLineEdit(pai);
    e->setObjectName(nome);
    e->setReadOnly(true);
    e->setFocusPolicy(Qt::NoFocus);
    const auto mostrar = [e, rs, campo] {
        const Field f = rs->findField(campo);
        // No value is shown when the set is closed, or when it holds no row and is not being
        // edited. This keeps the previous customer's text from lingering after a search that finds
        // nothing.
        const bool temRegistro = rs->active() && (rs->editing() || !rs->isEmpty());
        e->setText(temRegistro && f.isValid() ? f.displayText() : QString());
    };
    // Five signals are used because the shown value can change by navigating, reloading, a state
    // switch, a field write or a record change. Passing e as the context object drops each
    // connection when the edit is destroyed.
    QObject::connect(rs, &RecordSet::currentChanged, e, mostrar);
    QObject::connect(rs, &RecordSet::dataSetChanged, e, mostrar);
    QObject::connect(rs, &RecordSet::stateChanged, e, mostrar);
    QObject::connect(rs, &RecordSet::fieldChanged, e, mostrar);
    QObject::connect(rs, &RecordSet::recordChanged, e, mostrar);
    // One fill now, so the edit is right before any of these signals fires.
    mostrar();
    return e;
}

// Type columns: the names offered in a drop-down list, the name's code stored.
class TipoDelegate : public QStyledItemDelegate {
public:
    // pares_ holds the "code=name" pairs from TiposTelefone or TiposEndereco.
    TipoDelegate(const QStringList& pares, QObject* pai) : QStyledItemDelegate(pai), pares_(pares) {}
    QWidget* createEditor(QWidget* pai, const QStyleOptionViewItem&, const QModelIndex&) const override {
        auto* c = new QComboBox(pai);
        // Only the text after '=' is offered, so a pair "T=Telefone" adds the item "Telefone".
        for (const QString& p : pares_) c->addItem(p.section(QLatin1Char('='), 1));
        return c;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        auto* c = static_cast<QComboBox*>(editor);
        // findText gives -1 when the cell's text is not among the names, for example an empty cell
        // on a new row. std::max then selects the first name instead of leaving no selection.
        c->setCurrentIndex(std::max(0, c->findText(index.data(Qt::DisplayRole).toString())));
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
        // The chosen name is passed to the model as the edit value. Nothing in this delegate maps
        // it to its code.
        model->setData(index, static_cast<QComboBox*>(editor)->currentText(), Qt::EditRole);
    }

private:
    QStringList pares_;
};

// Columns shown but never typed into (the city's name and state).
class SomenteLeituraDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Returning no editor keeps these cells from being edited even when the grid's model accepts
    // edits.
    QWidget* createEditor(QWidget*, const QStyleOptionViewItem&, const QModelIndex&) const override { return nullptr; }
};

QLabel* rotulo(QWidget* pai, RecordSet& rs, const char* campo, QWidget* controle) {
    // The caption is the field's display label from the data module's field definitions. The buddy
    // lets the label's mnemonic move focus to the control.
    auto* l = new QLabel(rs.field(QString::fromLatin1(campo)).displayLabel(), pai);
    l->setBuddy(controle);
    return l;
}

// Shows the listed fields as columns in the given order, with the last column stretched to the
// grid's width.
DataGrid* grade(QWidget* pai, RecordSet* rs, const char* nome, const std::vector<std::pair<const char*, int>>& colunas) {
    auto* g = new DataGrid(rs, pai);
    g->setObjectName(QString::fromLatin1(nome));
    QStringList campos;
    for (const auto& [campo, largura] : colunas) campos << QString::fromLatin1(campo);
    g->model()->setColumns(campos);
    // Widths are applied by position, so each width must stay paired with its field in colunas.
    for (int i = 0; i < campos.size(); ++i) g->view()->setColumnWidth(i, colunas[static_cast<size_t>(i)].second);
    g->view()->horizontalHeader()->setStretchLastSection(true);
    PintarLinhasPares(g);
    return g;
}

RecordNavigator* navegador(QWidget* pai, const char* nome, const std::vector<NavButton>& botoes) {
    // Created with no record set; only the listed buttons are visible.
    auto* n = new RecordNavigator(nullptr, pai);
    n->setObjectName(QString::fromLatin1(nome));
    n->setVisibleButtons(botoes);
    return n;
}

} // namespace

TfrmCAD0014::TfrmCAD0014(QWidget* parent) : TfrmPadrao001(parent) {
    setObjectName(QStringLiteral("frmCAD0014"));
    setWindowTitle(QStringLiteral("Cadastro/Consulta de Clientes"));
    resize(940, 640);
    // The module is created first because every montar step below reads its record sets.
    DMCAD0014 = new TDMCAD0014(this);

    pgcCliente = new QTabWidget(pnlCorpo);
    pgcCliente->setObjectName(QStringLiteral("pgcCliente"));
    layoutCorpo->addWidget(pgcCliente);
    montarDadosCadastrais();
    montarInformacoes();
    montarFinanceiro();

    CarregaDataSource({&DMCAD0014->cdsTABM1, &DMCAD0014->cdsTABD1, &DMCAD0014->cdsTABD2, &DMCAD0014->cdsTABD3});
    CarregaLabel();
    spImprimir->hide();

    // The search controls are enabled only while the module reports that no edit is open.
    connect(DMCAD0014, &TDMCAD0014::edicaoAlterada, this, [this](bool editando) { HabilitaPesquisa(!editando); });
    // A navigator click can move to another customer or change the set's state, so the mask is
    // worked out again from the radio buttons.
    connect(dbNavigator_ds1, &RecordNavigator::clicked, this, [this](NavButton) { AjustaMascaraDocumento(); });
    RecordSet* m = &DMCAD0014->cdsTABM1;
    // Navigation, reloads and state changes refresh the radio buttons. Field writes refresh them
    // only when the changed field is TIPOPESSOA.
    for (auto sinal : {&RecordSet::currentChanged, &RecordSet::dataSetChanged, &RecordSet::stateChanged})
        connect(m, sinal, this, [this] { mostrarTipoPessoa(); });
    connect(m, &RecordSet::fieldChanged, this, [this, m](int f) {
        if (f == m->fieldIndex(QStringLiteral("TIPOPESSOA"))) mostrarTipoPessoa();
    });

    HabilitaPesquisa(true);
    pgcCliente->setCurrentIndex(0);
    // The additional-information tab is hidden when the main module's FbAlteraFormaPag is set. It
    // stays visible when there is no main module.
    pgcCliente->setTabVisible(pgcCliente->indexOf(tsInformacoes), !(DMPrincipal && DMPrincipal->FbAlteraFormaPag));
    // ExisteFinanceiro is asked once, while the window is built. Receivables stored later do not
    // make the tab appear while the window is open.
    pgcCliente->setTabVisible(pgcCliente->indexOf(tsFinanceiro), TDMCAD0014::ExisteFinanceiro());
    mostrarTipoPessoa();
    Inicializar();
    // The three search buttons share the same picture.
    for (QToolButton* b : {spdbtnPesqPrazo, spdbtnPesqTabelaPreco, btnPesqCidade}) b->setIcon(ImagemBotao(QStringLiteral("Spd_Pesquisa")));
}

TfrmCAD0014::~TfrmCAD0014() {
    // The data module outlives this part of the window: its closing must not reach it.
    disconnect(DMCAD0014, nullptr, this, nullptr);
    disconnect(&DMCAD0014->cdsTABM1, nullptr, this, nullptr);
}

void TfrmCAD0014::montarDadosCadastrais() {
    RecordSet& m = DMCAD0014->cdsTABM1;
    tsDadosCadastrais = new QWidget(pgcCliente);
    tsDadosCadastrais->setObjectName(QStringLiteral("tsDadosCadastrais"));
    pgcCliente->addTab(tsDadosCadastrais, QStringLiteral("Dados Cadastrais"));
    auto* v = new QVBoxLayout(tsDadosCadastrais);

    lblSeguranca = new QLabel(
        QStringLiteral("*Por segurança: Não é permitido alterar um cliente que já tenha sido cadastrado na empresa física."),
        tsDadosCadastrais);
    lblSeguranca->setObjectName(QStringLiteral("lblSeguranca"));
    lblSeguranca->setStyleSheet(QStringLiteral("color: #B00000;"));
    v->addWidget(lblSeguranca);

    auto* campos = new QGridLayout;
    v->addLayout(campos);
    // CLIENTE is filled by the data module, so it gets a display-only edit and not a DBEdit.
    edtCLIENTE = campoExibicao(tsDadosCadastrais, &m, QStringLiteral("CLIENTE"), QStringLiteral("edtCLIENTE"));
    edtCLIENTE->setMaximumWidth(90);
    rgTipoPessoa = new QGroupBox(QStringLiteral("Tipo cliente:"), tsDadosCadastrais);
    rgTipoPessoa->setObjectName(QStringLiteral("rgTipoPessoa"));
    auto* rg = new QHBoxLayout(rgTipoPessoa);
    rbFisica = new QRadioButton(QStringLiteral("Física"), rgTipoPessoa);
    rbJuridica = new QRadioButton(QStringLiteral("Jurídica"), rgTipoPessoa);
    rbFisica->setObjectName(QStringLiteral("rbFisica"));
    rbJuridica->setObjectName(QStringLiteral("rbJuridica"));
    rg->addWidget(rbFisica);
    rg->addWidget(rbJuridica);
    // A click goes through escolherTipoPessoa, which can refuse and put the buttons back as the
    // record has them.
    connect(rbFisica, &QRadioButton::clicked, this, [this] { protegido([this] { escolherTipoPessoa(QStringLiteral("F")); }); });
    connect(rbJuridica, &QRadioButton::clicked, this, [this] { protegido([this] { escolherTipoPessoa(QStringLiteral("J")); }); });

    dbedtNOME_ds1 = new DBEdit(&m, QStringLiteral("NOME"), tsDadosCadastrais);
    dbedtNOME_ds1->setObjectName(QStringLiteral("dbedtNOME_ds1"));
    auto* fantasia = new DBEdit(&m, QStringLiteral("NOMEFANTASIA"), tsDadosCadastrais);
    fantasia->setObjectName(QStringLiteral("dbedtNOMEFANTASIA_ds1"));
    // The edit starts with the CNPJ mask. mostrarTipoPessoa switches it to CPF when the customer's
    // type is "F".
    dbedtCNPJ_CPF_ds1 = new DBMaskEdit(&m, QStringLiteral("CNPJ_CPF"), MascaraCNPJ(), tsDadosCadastrais);
    dbedtCNPJ_CPF_ds1->setObjectName(QStringLiteral("dbedtCNPJ_CPF_ds1"));
    dbedtCNPJ_CPF_ds1->setUpperCase(true);
    auto* ie = new DBEdit(&m, QStringLiteral("IE_RG"), tsDadosCadastrais);
    ie->setObjectName(QStringLiteral("dbedtIE_RG_ds1"));
    auto* nasc = new DBDateEdit(&m, QStringLiteral("DTNASCFUND"), tsDadosCadastrais);
    nasc->setObjectName(QStringLiteral("dbdtNASCFUND_ds1"));
    auto* email = new DBEdit(&m, QStringLiteral("EMAIL"), tsDadosCadastrais);
    email->setObjectName(QStringLiteral("dbedtEMAIL_ds1"));
    auto* site = new DBEdit(&m, QStringLiteral("PGINTERNET"), tsDadosCadastrais);
    site->setObjectName(QStringLiteral("dbedtPGINTERNET_ds1"));

    campos->addWidget(rotulo(tsDadosCadastrais, m, "CLIENTE", edtCLIENTE), 0, 0);
    campos->addWidget(edtCLIENTE, 1, 0);
    // The type group spans the caption row and the field row of column 1.
    campos->addWidget(rgTipoPessoa, 0, 1, 2, 1);
    campos->addWidget(rotulo(tsDadosCadastrais, m, "CNPJ_CPF", dbedtCNPJ_CPF_ds1), 0, 2);
    campos->addWidget(dbedtCNPJ_CPF_ds1, 1, 2);
    campos->addWidget(rotulo(tsDadosCadastrais, m, "IE_RG", ie), 0, 3);
    campos->addWidget(ie, 1, 3);
    campos->addWidget(rotulo(tsDadosCadastrais, m, "DTNASCFUND", nasc), 0, 4);
    campos->addWidget(nasc, 1, 4);
    campos->addWidget(rotulo(tsDadosCadastrais, m, "NOME", dbedtNOME_ds1), 2, 0, 1, 2);
    campos->addWidget(dbedtNOME_ds1, 3, 0, 1, 3);
    campos->addWidget(rotulo(tsDadosCadastrais, m, "NOMEFANTASIA", fantasia), 2, 3);
    campos->addWidget(fantasia, 3, 3, 1, 2);
    campos->addWidget(rotulo(tsDadosCadastrais, m, "EMAIL", email), 4, 0);
    campos->addWidget(email, 5, 0, 1, 3);
    campos->addWidget(rotulo(tsDadosCadastrais, m, "PGINTERNET", site), 4, 3);
    campos->addWidget(site, 5, 3, 1, 2);
    campos->setColumnStretch(2, 1);
    campos->setColumnStretch(3, 1);

    // The phone and address navigators share this button set: they have no post or cancel buttons.
    const std::vector<NavButton> botoes{NavButton::First, NavButton::Prior,  NavButton::Next, NavButton::Last,
                                        NavButton::Insert, NavButton::Delete, NavButton::Edit};
    auto* contatos = new QGroupBox(QStringLiteral("Contatos"), tsDadosCadastrais);
    contatos->setObjectName(QStringLiteral("gbContatos"));
    auto* vc = new QVBoxLayout(contatos);
    auto* barraContatos = new QHBoxLayout;
    barraContatos->addWidget(navegador(contatos, "dbNavigator_ds2", botoes));
    barraContatos->addStretch();
    vc->addLayout(barraContatos);
    smdbGrid_ds2 = grade(contatos, &DMCAD0014->cdsTABD1, "smdbGrid_ds2",
                         {{"TIPO", 90}, {"DDD", 50}, {"FONE", 140}, {"CONTATO", 220}});
    // Column 0 is TIPO, the first column passed to grade above.
    smdbGrid_ds2->view()->setItemDelegateForColumn(0, new TipoDelegate(TiposTelefone(), smdbGrid_ds2));
    vc->addWidget(smdbGrid_ds2);
    v->addWidget(contatos, 1);

    auto* enderecos = new QGroupBox(QStringLiteral("Endereços"), tsDadosCadastrais);
    enderecos->setObjectName(QStringLiteral("gbEnderecos"));
    auto* ve = new QVBoxLayout(enderecos);
    auto* barra = new QHBoxLayout;
    barra->addWidget(navegador(enderecos, "dbNavigator_ds3", botoes));
    btnPesqCidade = new QToolButton(enderecos);
    btnPesqCidade->setObjectName(QStringLiteral("btnPesqCidade"));
    btnPesqCidade->setToolTip(QStringLiteral("Pesquisar cidade (F3)"));
    btnPesqCidade->setAutoRaise(true);
    btnPesqCidade->setFocusPolicy(Qt::NoFocus);
    // The grid's current cell is moved to the CODCIDADE column on the current row, or to row 0
    // when there is no current cell (row -1). This is needed because PesquisaCidadeEndereco only
    // acts when that column is current.
    connect(btnPesqCidade, &QToolButton::clicked, this, [this] {
        protegido([this] {
            DataGrid* g = smdbGrid_ds3;
            const int coluna = g->model()->columnOf(QStringLiteral("CODCIDADE"));
            const QModelIndex atual = g->view()->currentIndex();
            g->view()->setCurrentIndex(g->model()->index(std::max(0, atual.row()), coluna));
            PesquisaCidadeEndereco();
        });
    });
    barra->addWidget(btnPesqCidade);
    barra->addStretch();
    ve->addLayout(barra);
    smdbGrid_ds3 = grade(enderecos, &DMCAD0014->cdsTABD2, "smdbGrid_ds3",
                         {{"TIPO", 90}, {"CEP", 80}, {"ENDERECO", 200}, {"NUMERO", 60}, {"COMPLEMENTO", 100},
                          {"BAIRRO", 110}, {"CODCIDADE", 80}, {"NOMECIDADE", 130}, {"UF", 30}});
    smdbGrid_ds3->view()->setItemDelegateForColumn(0, new TipoDelegate(TiposEndereco(), smdbGrid_ds3));
    // Both columns are looked up by field name, so they keep their read-only delegate if the
    // column order changes.
    for (const char* c : {"NOMECIDADE", "UF"})
        smdbGrid_ds3->view()->setItemDelegateForColumn(smdbGrid_ds3->model()->columnOf(QString::fromLatin1(c)),
                                                       new SomenteLeituraDelegate(smdbGrid_ds3));
    ve->addWidget(smdbGrid_ds3);
    v->addWidget(enderecos, 1);
}

void TfrmCAD0014::montarInformacoes() {
    RecordSet& m = DMCAD0014->cdsTABM1;
    tsInformacoes = new QWidget(pgcCliente);
    tsInformacoes->setObjectName(QStringLiteral("tsInformacoes"));
    pgcCliente->addTab(tsInformacoes, QStringLiteral("Informações adicionais"));
    auto* v = new QVBoxLayout(tsInformacoes);

    auto* obs = new QGroupBox(QStringLiteral("Observações"), tsInformacoes);
    obs->setObjectName(QStringLiteral("gbObservacoes"));
    auto* vo = new QVBoxLayout(obs);
    auto* memo = new DBMemo(&m, QStringLiteral("OBS"), obs);
    memo->setObjectName(QStringLiteral("dbmmOBS_ds1"));
    vo->addWidget(memo);
    v->addWidget(obs, 1);

    auto* credito = new QGroupBox(QStringLiteral("Opções de crédito"), tsInformacoes);
    credito->setObjectName(QStringLiteral("gbCredito"));
    auto* g = new QGridLayout(credito);
    // Search buttons take no focus, so clicking one leaves the keyboard focus in the code edit
    // beside it.
    const auto botaoPesquisa = [credito](const char* nome, const QString& dica) {
        auto* b = new QToolButton(credito);
        b->setObjectName(QString::fromLatin1(nome));
        b->setToolTip(dica);
        b->setAutoRaise(true);
        b->setFocusPolicy(Qt::NoFocus);
        return b;
    };
    dbedtCODPRAZO_ds1 = new DBEdit(&m, QStringLiteral("CODPRAZO"), credito);
    dbedtCODPRAZO_ds1->setObjectName(QStringLiteral("dbedtCODPRAZO_ds1"));
    dbedtCODPRAZO_ds1->setMaximumWidth(90);
    spdbtnPesqPrazo = botaoPesquisa("spdbtnPesqPrazo", QStringLiteral("Pesquisar forma de pagamento (F3)"));
    // The term and price-table names are display-only, filled by the module from their codes.
    auto* nomePrazo = campoExibicao(credito, &m, QStringLiteral("NOMEPRAZO"), QStringLiteral("edtNOMEPRAZO"));
    dbedtCODTABPRECO_ds1 = new DBEdit(&m, QStringLiteral("CODTABPRECO"), credito);
    dbedtCODTABPRECO_ds1->setObjectName(QStringLiteral("dbedtCODTABPRECO_ds1"));
    dbedtCODTABPRECO_ds1->setMaximumWidth(90);
    spdbtnPesqTabelaPreco = botaoPesquisa("spdbtnPesqTabelaPreco", QStringLiteral("Pesquisar tabela de preço (F3)"));
    auto* nomeTabela = campoExibicao(credito, &m, QStringLiteral("NOMETABPRECO"), QStringLiteral("edtNOMETABPRECO"));
    g->addWidget(rotulo(credito, m, "CODPRAZO", dbedtCODPRAZO_ds1), 0, 0);
    g->addWidget(rotulo(credito, m, "NOMEPRAZO", nomePrazo), 0, 2);
    g->addWidget(dbedtCODPRAZO_ds1, 1, 0);
    g->addWidget(spdbtnPesqPrazo, 1, 1);
    g->addWidget(nomePrazo, 1, 2);
    g->addWidget(rotulo(credito, m, "CODTABPRECO", dbedtCODTABPRECO_ds1), 2, 0);
    g->addWidget(rotulo(credito, m, "NOMETABPRECO", nomeTabela), 2, 2);
    g->addWidget(dbedtCODTABPRECO_ds1, 3, 0);
    g->addWidget(spdbtnPesqTabelaPreco, 3, 1);
    g->addWidget(nomeTabela, 3, 2);
    g->setColumnStretch(2, 1);
    v->addWidget(credito);
    connect(spdbtnPesqPrazo, &QToolButton::clicked, this, [this] { protegido([this] { spdbtnPesqPrazoClick(); }); });
    connect(spdbtnPesqTabelaPreco, &QToolButton::clicked, this,
            [this] { protegido([this] { spdbtnPesqTabelaPrecoClick(); }); });
}

void TfrmCAD0014::montarFinanceiro() {
    tsFinanceiro = new QWidget(pgcCliente);
    tsFinanceiro->setObjectName(QStringLiteral("tsFinanceiro"));
    pgcCliente->addTab(tsFinanceiro, QStringLiteral("Financeiro"));
    auto* v = new QVBoxLayout(tsFinanceiro);
    auto* nav = navegador(tsFinanceiro, "dbNavigator_ds4", {NavButton::First, NavButton::Prior, NavButton::Next, NavButton::Last});
    auto* barra = new QHBoxLayout;
    barra->addWidget(nav);
    barra->addStretch();
    v->addLayout(barra);
    RecordSet* rec = &DMCAD0014->cdsTABD3;
    smdbGrid_ds4 = grade(tsFinanceiro, rec, "smdbGrid_ds4",
                         {{"DUPLICATA", 140}, {"PARCELA", 70}, {"DTEMISSAO", 100}, {"DTVENCTO", 100}, {"VLRRECEBER", 120}});
    // Receivables can only be browsed here. The navigator above offers movement buttons only.
    smdbGrid_ds4->model()->setReadOnly(true);
    // Overdue (due today or earlier) first, then the even rows.
    QTableView* view = smdbGrid_ds4->view();
    const int fVencto = rec->fieldIndex(QStringLiteral("DTVENCTO"));
    // Selected rows get no colour of their own, so the selection highlight shows. DTVENCTO can
    // come as a date or a date-time, and both are reduced to a date. A row due today or earlier
    // gets the overdue colour. For any other row, (row + 1) % 2 == 0 colours rows 1, 3, 5 and so
    // on, counting from 0, which are the second, fourth and sixth lines.
    smdbGrid_ds4->model()->setRowBackground([view, rec, fVencto](int row) -> std::optional<QColor> {
        if (view->selectionModel() && view->selectionModel()->isRowSelected(row, QModelIndex())) return std::nullopt;
        const QVariant vencto = rec->valueAt(row, fVencto);
        const QDate data = vencto.typeId() == QMetaType::QDateTime ? vencto.toDateTime().date() : vencto.toDate();
        if (data.isValid() && data <= QDate::currentDate()) return CorGridContaVencida();
        if ((row + 1) % 2 == 0) return CorGrid();
        return std::nullopt;
    });
    v->addWidget(smdbGrid_ds4, 1);
}

// ---- Person type and its mask -------------------------------------------------

void TfrmCAD0014::mostrarTipoPessoa() {
    RecordSet& m = DMCAD0014->cdsTABM1;
    // The type is read only when there is a row or an edit in progress. Otherwise tipo is empty
    // and neither button is checked.
    const QString tipo = m.active() && (m.editing() || !m.isEmpty()) ? m.field(QStringLiteral("TIPOPESSOA")).asString() : QString();
    // Both unticked when there is no type.
    rbFisica->setAutoExclusive(false);
    rbJuridica->setAutoExclusive(false);
    rbFisica->setChecked(tipo == QLatin1String("F"));
    rbJuridica->setChecked(tipo == QLatin1String("J"));
    rbFisica->setAutoExclusive(true);
    rbJuridica->setAutoExclusive(true);
    AjustaMascaraDocumento();
}

void TfrmCAD0014::escolherTipoPessoa(const QString& sTipo) {
    RecordSet& m = DMCAD0014->cdsTABM1;
    // A closed set ignores the click.
    if (!m.active()) return;
    if (!m.editing()) {
        // With no customer loaded, the clicked button was ticked anyway. Redrawing from the record
        // unticks it.
        if (m.isEmpty()) {
            mostrarTipoPessoa();
            return;
        }
        // The customer is put in edit before the type is written. If the edit is refused, the
        // buttons go back to the stored type.
        if (!widgets::executarAcao([&] { m.edit(); })) {
            mostrarTipoPessoa();
            return;
        }
    }
    // The write triggers fieldChanged, which calls mostrarTipoPessoa again. The mask call below
    // repeats that work for the button just chosen.
    m.setValue(QStringLiteral("TIPOPESSOA"), sTipo);
    AjustaMascaraDocumento();
}

void TfrmCAD0014::AjustaMascaraDocumento() {
    // With neither button checked, the edit keeps whatever mask it already had.
    if (rbFisica->isChecked()) dbedtCNPJ_CPF_ds1->setEditMask(MascaraCPF());
    else if (rbJuridica->isChecked()) dbedtCNPJ_CPF_ds1->setEditMask(MascaraCNPJ());
}

// ---- Searches -------------------------------------------------------------------

void TfrmCAD0014::spPesquisaRapidaClick() {
    // A code of 0 covers empty text, text that is not a number, 0 itself and an unknown customer
    // number. In those cases nothing is loaded and no message is shown.
    const qlonglong codigo = TDMCAD0014::CodigoPorNumeroCliente(mePesquisa->text());
    if (codigo == 0) return;
    // "S" limits the search to active customers.
    DMCAD0014->PesquisaRapida(codigo, QStringLiteral("S"));
    // The radio buttons and mask are redrawn for the customer just loaded.
    mostrarTipoPessoa();
}

void TfrmCAD0014::spPesquisaClick() {
    // A result of 0 from the search dialog means no customer was chosen, and the current customer
    // stays.
    const qlonglong codigo = PesquisaCliente(objectName(), QStringLiteral("spPesquisa"));
    if (codigo == 0) return;
    DMCAD0014->PesquisaRapida(codigo, QStringLiteral("S"));
    mostrarTipoPessoa();
}

void TfrmCAD0014::spdbtnPesqPrazoClick() {
    RecordSet& m = DMCAD0014->cdsTABM1;
    EditarCds(m);
    const qlonglong prazo = PesquisaPrazo(objectName(), QStringLiteral("spdbtnPesqPrazo"));
    // CODPRAZO is written only when a term was chosen; 0 leaves the field as it was.
    if (prazo != 0) m.setValue(QStringLiteral("CODPRAZO"), prazo);
}

void TfrmCAD0014::spdbtnPesqTabelaPrecoClick() {
    RecordSet& m = DMCAD0014->cdsTABM1;
    EditarCds(m);
    const QString tabela = PesquisaTabelaPreco(objectName(), QStringLiteral("spdbtnPesqTabelaPreco"));
    // The price-table code is text: an empty result leaves CODTABPRECO unchanged.
    if (!tabela.isEmpty()) m.setValue(QStringLiteral("CODTABPRECO"), tabela);
}

void TfrmCAD0014::PesquisaCidadeEndereco() {
    DataGrid* g = smdbGrid_ds3;
    // fieldOf maps the grid column to the set's field index, giving a negative value when the
    // column is not a field.
    const int f = g->model()->fieldOf(g->view()->currentIndex().column());
    RecordSet& e = DMCAD0014->cdsTABD2;
    // Only the CODCIDADE column starts the city search, so F3 on any other address column does
    // nothing.
    if (f < 0 || e.fieldDef(f).name != QLatin1String("CODCIDADE")) return;
    EditarCds(e);
    const qlonglong cidade = PesquisaCidade(objectName(), QStringLiteral("CODCIDADE"));
    if (cidade != 0) e.setValue(QStringLiteral("CODCIDADE"), cidade);
}

bool TfrmCAD0014::FuncaoTeclado(int key, Qt::KeyboardModifiers mod) {
    if (key == Qt::Key_F3) {
        QWidget* foco = QApplication::focusWidget();
        if (foco == dbedtCODPRAZO_ds1 && spdbtnPesqPrazo->isEnabled()) {
            // The typed text is committed to the field before the search, so a code typed by hand
            // is in the record when the search runs, and the search may then replace it.
            dbedtCODPRAZO_ds1->link()->commit();
            spdbtnPesqPrazoClick();
            return true;
        }
        if (foco == dbedtCODTABPRECO_ds1 && spdbtnPesqTabelaPreco->isEnabled()) {
            dbedtCODTABPRECO_ds1->link()->commit();
            spdbtnPesqTabelaPrecoClick();
            return true;
        }
        // The focus may be on the grid's view or on a cell editor inside it. F3 counts as handled
        // in both cases, even when the current column is not CODCIDADE.
        if (foco && (foco == smdbGrid_ds3->view() || smdbGrid_ds3->view()->isAncestorOf(foco))) {
            PesquisaCidadeEndereco();
            return true;
        }
    }
    // F3 on any other control, and every other key, goes to the base window's handling.
    return TfrmPadrao001::FuncaoTeclado(key, mod);
}

} // namespace kivaro
