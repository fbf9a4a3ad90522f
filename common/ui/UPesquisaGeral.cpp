/*
 * Shows a search dialog that runs one query, lists its rows in a read-only grid and returns a
 * field of the chosen row, or the ticked rows. Configurar must come before the first show, since
 * the first showEvent runs Carregar, which builds the SQL, reads the rows once, defines the fields
 * from the first row, masks and titles, and then applies the saved layout. The search field
 * FsPesquisa decides what typing locates, what F3 filters and whether the text box or the date box
 * is shown; title clicks change it and the order. Size, column order, widths and search field are
 * kept per window and action through DMConfig, read in the constructor and in aplicarLayout and
 * written or removed by the two tool buttons.
 */
#include "common/ui/UPesquisaGeral.h"

#include "common/LocalizarFiltrar.h"
#include "common/UFuncoesNumeros.h"
#include "common/UFuncoesTexto.h"
#include "common/ui/ImagensBotoes.h"
#include "common/ui/UFuncTela.h"
#include "db/ProvedorSQL.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/widgets/DataGrid.h"
#include "platform/widgets/Protegido.h"

#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace kivaro {

namespace {

// Hands a record set the rows already read, so the statement runs once.
class ProvedorLinhas : public Provider {
public:
    // Holds the rows Carregar already read; open hands them over by moving, and apply reports
    // success without writing anything.
    explicit ProvedorLinhas(ProviderRows linhas) : linhas_(std::move(linhas)) {}
    ProviderRows open(const QString&, const Parametros&) override { return std::move(linhas_); }
    ApplyResult apply(const std::vector<RowChange>&, int) override { return {true, {}}; }

private:
    ProviderRows linhas_;
};

// A mask counts as a date mask when it holds "dd" or "yy" in any case: "dd/mm/yyyy" does, "999.99"
// does not.
bool mascaraData(const QString& m) {
    return m.contains(QLatin1String("dd"), Qt::CaseInsensitive) || m.contains(QLatin1String("yy"), Qt::CaseInsensitive);
}

bool textual(FieldType t) { return t == FieldType::Text || t == FieldType::FixedText || t == FieldType::Memo; }

// Each column's automatic width is capped at 275 pixels; the visible columns together are widened
// to at least 420.
constexpr int larguraMaxima = 275;
constexpr int larguraMinimaTotal = 420;

} // namespace

TfrmPesquisaGeral::TfrmPesquisaGeral(QWidget* owner, const QString& sForm, const QString& sAcao, bool bMudarCampoPesquisa)
    : QDialog(owner), FbMudarCampoPesquisa(bMudarCampoPesquisa), FsForm(sForm), FsAcao(sAcao), FsMascaraValor(MaskValor()) {
    setObjectName(QStringLiteral("frmPesquisaGeral"));
    setWindowTitle(QStringLiteral("Pesquisa"));
    resize(640, 460);
    auto* geral = new QVBoxLayout(this);

    gbPesquisa = new QGroupBox(this);
    auto* caixa = new QHBoxLayout(gbPesquisa);
    edtPesquisa = new QLineEdit(gbPesquisa);
    edtPesquisa->setObjectName(QStringLiteral("edtPesquisa"));
    // The date box takes the text box's place when the search field holds dates.
    dtPesquisa = new QDateEdit(gbPesquisa);
    dtPesquisa->setObjectName(QStringLiteral("dtPesquisa"));
    dtPesquisa->setCalendarPopup(true);
    dtPesquisa->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    // The minimum date stands for "no date": the special value text shows a blank for it, and
    // Filtrar and the focus-out check treat it as empty.
    dtPesquisa->setMinimumDate(QDate(1752, 9, 14));
    dtPesquisa->setSpecialValueText(QStringLiteral(" "));
    dtPesquisa->setDate(dtPesquisa->minimumDate());
    dtPesquisa->hide();
    caixa->addWidget(edtPesquisa);
    caixa->addWidget(dtPesquisa);
    geral->addWidget(gbPesquisa);

    grid = new DataGrid(&cdsPesquisa, this);
    grid->setObjectName(QStringLiteral("grdPesquisa"));
    grid->setSortOnTitleClick(false);
    grid->model()->setReadOnly(true);
    grid->view()->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->view()->horizontalHeader()->setSectionsMovable(true);
    PintarLinhasPares(grid);
    geral->addWidget(grid, 1);

    pnlInferior = new QWidget(this);
    auto* inferior = new QHBoxLayout(pnlInferior);
    inferior->setContentsMargins(0, 0, 0, 0);
    spSalvarConfig = new QToolButton(pnlInferior);
    spSalvarConfig->setObjectName(QStringLiteral("spSalvarConfig"));
    spSalvarConfig->setToolTip(QStringLiteral("Salvar configuração da pesquisa"));
    spSalvarConfig->setIcon(ImagemBotao(QStringLiteral("Spd_Gravar")));
    spCancelarConfig = new QToolButton(pnlInferior);
    spCancelarConfig->setObjectName(QStringLiteral("spCancelarConfig"));
    spCancelarConfig->setToolTip(QStringLiteral("Cancelar configuração da pesquisa"));
    spCancelarConfig->setIcon(ImagemBotao(QStringLiteral("Spd_Cancel")));
    pnlBotoes = new QWidget(pnlInferior);
    auto* botoes = new QHBoxLayout(pnlBotoes);
    botoes->setContentsMargins(0, 0, 0, 0);
    btnOK = new QPushButton(QStringLiteral("F8 - OK"), pnlBotoes);
    btnOK->setDefault(true);
    btnCancelar = new QPushButton(QStringLiteral("ESC - Cancelar"), pnlBotoes);
    botoes->addWidget(btnOK);
    botoes->addWidget(btnCancelar);
    inferior->addWidget(spSalvarConfig);
    inferior->addWidget(spCancelarConfig);
    // The button panel stays centred in the bottom panel.
    inferior->addStretch(1);
    inferior->addWidget(pnlBotoes);
    inferior->addStretch(1);
    // The spacing matches the two tool buttons on the left, so the stretches on both sides are
    // equal.
    inferior->addSpacing(2 * spSalvarConfig->sizeHint().width());
    geral->addWidget(pnlInferior);

    connect(btnOK, &QPushButton::clicked, this, [this] { protegido([this] { Confirmar(); }); });
    connect(btnCancelar, &QPushButton::clicked, this, &QDialog::reject);
    connect(spSalvarConfig, &QToolButton::clicked, this, [this] { protegido([this] { SalvarConfiguracao(); }); });
    connect(spCancelarConfig, &QToolButton::clicked, this, [this] { protegido([this] { ExcluirConfiguracao(); }); });
    connect(grid->view(), &QAbstractItemView::doubleClicked, this, [this] { protegido([this] { Confirmar(); }); });
    // Holding Ctrl while clicking a title adds the column to a multi-column order instead of
    // replacing it.
    connect(grid, &DataGrid::titleClicked, this,
            [this](int c) { protegido([&] { ClicarTitulo(c, TeclaPressionada(Qt::Key_Control)); }); });
    connect(edtPesquisa, &QLineEdit::textChanged, this, [this](const QString& t) { Localizar(t); });
    connect(grid->view()->horizontalHeader(), &QHeaderView::sectionMoved, this, [this] {
        // Dragging columns can change which column is leftmost, so the tick boxes follow; before
        // loading there is nothing to place.
        if (carregado_) posicionarMarcas();
    });
    edtPesquisa->installEventFilter(this);
    dtPesquisa->installEventFilter(this);
    // A change of the record set only raises a flag; the locate index is built after the grid's
    // next paint (see prepararIndice).
    connect(&cdsPesquisa, &RecordSet::dataSetChanged, this, [this] { agendarIndice(); });
    grid->view()->viewport()->installEventFilter(this);

    // The saved layout of this user, window and action: its size.
    try {
        // A missing or failing saved layout leaves the 640 by 460 size.
        DMConfig.AbreTabela(FsForm, FsAcao);
        if (DMConfig.Largura() > 0 && DMConfig.Altura() > 0) resize(DMConfig.Largura(), DMConfig.Altura());
    } catch (const std::exception&) {
    }
}

TfrmPesquisaGeral::~TfrmPesquisaGeral() = default;

// Copies the query and display settings; Carregar reads them on the first show, so this must come
// before it.
void TfrmPesquisaGeral::Configurar(const TConfigPesquisa& c) {
    FsTabelaPesquisa = c.FsTabelaPesquisa;
    FsCamposPesquisa = c.FsCamposPesquisa;
    FsCondicaoPesquisa = c.FsCondicaoPesquisa;
    FsCamposGroup = c.FsCamposGroup;
    FsCamposOrdem = c.FsCamposOrdem;
    FsCampoRetorno = c.FsCampoRetorno;
    FvTitulos = c.FvTitulos;
    FvMascara = c.FvMascara;
    FsCampoVisibleFalse = c.FsCampoVisibleFalse;
    FbCheckBoxSelect = c.FbCheckBoxSelect;
    sTextoPesquisa = c.sTextoPesquisa;
}

// ---- Multi-column order ----------------------------------------------------

void TfrmPesquisaGeral::AdicionarCamposOrdenar(const QString& sCampo) {
    // Names compare without case, so a column is ordered by only once. Slots fill front to back:
    // with ["", "", ""], adding NOME then CIDADE gives ["NOME", "CIDADE", ""]; a list with no
    // empty slot grows by one.
    if (FsCamposOrdenar.contains(sCampo, Qt::CaseInsensitive)) return;
    for (QString& s : FsCamposOrdenar)
        if (s.isEmpty()) {
            s = sCampo;
            return;
        }
    FsCamposOrdenar << sCampo;
}

QString TfrmPesquisaGeral::RetornaCamposOrdenar() const {
    QStringList cheios;
    for (const QString& s : FsCamposOrdenar)
        if (!s.isEmpty()) cheios << s;
    // Empty slots are skipped, giving for example "NOME;CIDADE"; with none filled, the configured
    // search fields are the order.
    return cheios.isEmpty() ? FsCamposPesquisa : cheios.join(QLatin1Char(';'));
}

// Slots fill from the front and are cleared together, so an empty first slot means no column has
// been chosen yet.
bool TfrmPesquisaGeral::PrimeiroCampoAOrdenar() const { return FsCamposOrdenar.isEmpty() || FsCamposOrdenar.first().isEmpty(); }

void TfrmPesquisaGeral::LimparCamposOrdenar() {
    for (QString& s : FsCamposOrdenar) s.clear();
}

// ---- Loading ----------------------------------------------------------------

void TfrmPesquisaGeral::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // Later shows keep the rows and layout already loaded.
    if (!carregado_) Carregar();
}

void TfrmPesquisaGeral::definirCampos(const ProviderRows& linhas) {
    cdsPesquisa.clearFields();
    for (int i = 0; i < linhas.columns.size(); ++i) {
        const QString nome = linhas.columns[i];
        const QVariant exemplo = linhas.rows.empty() ? QVariant() : linhas.rows.front()[i];
        // The type comes from the first row's value together with the column's meta type; an empty
        // result passes an invalid QVariant as the sample.
        FieldType tipo = valores::tipoDe(exemplo, linhas.metaTypes[static_cast<size_t>(i)]);
        const QString mascara = i < FvMascara.size() ? FvMascara[i] : QString();
        // Dates are stored as text: a date mask tells the column holds dates.
        if (textual(tipo) && !mascara.isEmpty() && mascaraData(mascara)) tipo = FieldType::DateTime;
        FieldDef d = FieldDef::make(nome, tipo);
        d.kind = FieldKind::Joined;
        d.written = false;
        if (i < FvTitulos.size() && !FvTitulos[i].isEmpty()) d.label = FvTitulos[i];
        // A text mask whose part after the first '@' is "C" (any case, spaces trimmed) is applied
        // by FormatarString when the value is shown, not as an edit mask: "X@c" gives "c",
        // upper-cased "C".
        const bool usaFormatarString = textual(tipo) && mascara.section(QLatin1Char('@'), 1).trimmed().toUpper() == QLatin1String("C");
        if (!mascara.isEmpty()) {
            // Non-text columns use the mask as a display format; other text masks become edit
            // masks.
            if (!textual(tipo))
                d.displayFormat = mascara;
            else if (!usaFormatarString)
                d.editMask = mascara;
        }
        // Columns named in FsCampoVisibleFalse (any case) are loaded but hidden.
        if (FsCampoVisibleFalse.contains(nome, Qt::CaseInsensitive)) d.visible = false;
        cdsPesquisa.addField(d);
        if (usaFormatarString)
            cdsPesquisa.onGetText(nome, [mascara](Field f, bool) { return FormatarString(mascara, f.asString()); });
    }
}

void TfrmPesquisaGeral::Carregar() {
    // Set first, so the Localizar calls fired while aplicarLayout types the preset text already
    // run.
    carregado_ = true;
    const QString primeiroTitulo = FvTitulos.isEmpty() ? QString() : FvTitulos.first();
    gbPesquisa->setTitle(QStringLiteral("Pesquisa por ") + primeiroTitulo);
    if (FbCheckBoxSelect) {
        grid->model()->setTickBoxes(true);
        grid->view()->setSelectionMode(QAbstractItemView::MultiSelection);
    }

    TConfigPesquisa c;
    c.FsTabelaPesquisa = FsTabelaPesquisa;
    c.FsCamposPesquisa = FsCamposPesquisa;
    c.FsCondicaoPesquisa = FsCondicaoPesquisa;
    c.FsCamposGroup = FsCamposGroup;
    // Only table, fields, condition and group go into the command; the order is applied afterwards
    // to the rows read.
    const QString sql = c.Comando();
    // The statement runs once here; the rows serve definirCampos for the types and are then moved
    // into ProvedorLinhas, whose open returns them without running it again.
    ProviderRows linhas = ProvedorSQL::padrao()->open(sql, {});
    definirCampos(linhas);
    cdsPesquisa.close();
    cdsPesquisa.setProvider(std::make_shared<ProvedorLinhas>(std::move(linhas)));
    cdsPesquisa.setCommandText(sql);
    cdsPesquisa.open();
    if (!FsCamposOrdem.trimmed().isEmpty()) cdsPesquisa.setOrder(FsCamposOrdem.trimmed());

    grid->model()->setColumns(cdsPesquisa.fieldNames());
    for (int col = 0; col < cdsPesquisa.fieldCount(); ++col) grid->view()->setColumnHidden(col, !cdsPesquisa.fieldDef(col).visible);
    ajustarLarguras();

    QHeaderView* h = grid->view()->horizontalHeader();
    // The first column shown (hidden ones do not count).
    auto primeiraVisivel = [this, h] {
        for (int vis = 0; vis < h->count(); ++vis)
            if (!h->isSectionHidden(h->logicalIndex(vis))) return h->logicalIndex(vis);
        return -1;
    };
    // The leftmost column becomes search and order field, replacing FsCamposOrdem; aplicarLayout
    // may still change it.
    const int inicial = primeiraVisivel();
    const QString primeiro = inicial >= 0 ? cdsPesquisa.fieldDef(inicial).name : QString();
    FsPesquisa = primeiro;
    FsCamposOrdem = primeiro;
    aplicarLayout();
    // Title clicks inside aplicarLayout filled the old list; it is rebuilt with one empty slot per
    // field, so the Ctrl order starts afresh.
    FsCamposOrdenar = QStringList();
    for (int i = 0; i < cdsPesquisa.fieldCount(); ++i) FsCamposOrdenar << QString();
    // With preset text the position stays where locating the text put it.
    if (sTextoPesquisa.trimmed().isEmpty() && cdsPesquisa.active()) cdsPesquisa.first();

    const int primeiraColuna = primeiraVisivel();
    // When the layout put another column in front, it is clicked so that the order, the search
    // field and the box follow the leftmost column.
    if (primeiraColuna >= 0 && cdsPesquisa.fieldDef(primeiraColuna).name.compare(FsCamposOrdem, Qt::CaseInsensitive) != 0)
        ClicarTitulo(primeiraColuna, false);
    posicionarMarcas();
    // The focus goes to whichever box mostrarCaixa left visible.
    if (edtPesquisa->isVisibleTo(this))
        edtPesquisa->setFocus();
    else
        dtPesquisa->setFocus();
}

void TfrmPesquisaGeral::ajustarLarguras() {
    QTableView* v = grid->view();
    const QFontMetrics fm(v->font());
    const QFontMetrics fmTitulo(v->horizontalHeader()->font());
    // Only the first 200 rows are measured, so a wider text further down may be cut.
    const int amostra = std::min(cdsPesquisa.recordCount(), 200);
    int total = 0, ultima = -1;
    for (int col = 0; col < cdsPesquisa.fieldCount(); ++col) {
        if (v->isColumnHidden(col)) continue;
        // Title plus 24 against each sampled text plus 12, then capped: title 80 and longest text
        // 300 give max(104, 312) = 312, cut to 275.
        int largura = fmTitulo.horizontalAdvance(cdsPesquisa.fieldDef(col).displayLabel()) + 24;
        for (int r = 0; r < amostra; ++r) largura = std::max(largura, fm.horizontalAdvance(cdsPesquisa.displayTextAt(r, col)) + 12);
        largura = std::min(largura, larguraMaxima);
        v->setColumnWidth(col, largura);
        total += largura;
        ultima = col;
    }
    // Any shortfall goes to the last visible column: widths 100 and 150 total 250, so the last
    // becomes 150 + 170 = 320 and the total 420.
    if (ultima >= 0 && total < larguraMinimaTotal) v->setColumnWidth(ultima, v->columnWidth(ultima) + larguraMinimaTotal - total);
}

void TfrmPesquisaGeral::posicionarMarcas() {
    // The tick boxes go in the first column shown (the first may be hidden, such as CODIGO).
    QHeaderView* h = grid->view()->horizontalHeader();
    // Visual order is walked, so the tick column is the leftmost shown even after moves.
    for (int vis = 0; vis < h->count(); ++vis)
        if (!h->isSectionHidden(h->logicalIndex(vis))) {
            grid->model()->setTickColumn(h->logicalIndex(vis));
            return;
        }
}

void TfrmPesquisaGeral::moverPrimeira(int coluna) {
    // First among the columns shown: hidden columns stay in front of it.
    QHeaderView* h = grid->view()->horizontalHeader();
    // destino stops at the first visual place not held by a hidden column, or at the column
    // itself: with [CODIGO hidden, NOME, CIDADE], moving CIDADE gives destino 1 and the order
    // [CODIGO, CIDADE, NOME].
    int destino = 0;
    while (destino < h->count() && h->isSectionHidden(h->logicalIndex(destino)) && h->logicalIndex(destino) != coluna) ++destino;
    // The cap keeps the target inside the header when every column before the end is hidden.
    h->moveSection(h->visualIndex(coluna), std::min(destino, h->count() - 1));
    if (carregado_) posicionarMarcas();
}

void TfrmPesquisaGeral::aplicarLayout() {
    const bool temTexto = !sTextoPesquisa.trimmed().isEmpty();
    // With preset text and permission to change the field, the text picks the search column: text
    // that VerificaSomenteNumeros accepts takes the first Decimal column, other text the first
    // text column; with no match the field stays.
    if (temTexto && FbMudarCampoPesquisa) {
        const bool numeros = VerificaSomenteNumeros(sTextoPesquisa.trimmed());
        for (int col = 0; col < cdsPesquisa.fieldCount(); ++col) {
            const FieldType t = cdsPesquisa.fieldDef(col).type;
            if (numeros ? t == FieldType::Decimal : textual(t)) {
                const QString campo = cdsPesquisa.fieldDef(col).name;
                FsPesquisa = campo;
                FsCamposPesquisa = campo;
                ClicarTitulo(col, false);
                moverPrimeira(col);
                break;
            }
        }
    }
    try {
        if (DMConfig.Existe()) {
            QHeaderView* h = grid->view()->horizontalHeader();
            const auto colunas = DMConfig.Colunas();
            for (const auto& c : colunas) {
                const int col = colunaDe(c.campo);
                // Saved positions are applied in the saved order; a field no longer in the query
                // or a position outside the header is skipped.
                if (col >= 0 && c.posicao >= 0 && c.posicao < h->count()) h->moveSection(h->visualIndex(col), c.posicao);
            }
            // The saved search field is used only when the preset text did not already choose one.
            if (!temTexto || !FbMudarCampoPesquisa) {
                const int col = colunaDe(DMConfig.Campo());
                if (col >= 0) {
                    ClicarTitulo(col, false);
                    moverPrimeira(col);
                    FsPesquisa = cdsPesquisa.fieldDef(col).name;
                    FsCamposPesquisa = FsPesquisa;
                    cdsPesquisa.first();
                }
            }
            for (const auto& c : colunas) {
                const int col = colunaDe(c.campo);
                // Widths are restored after the moves, by logical column, so the moves do not
                // disturb them.
                if (col >= 0 && c.largura > 0) h->resizeSection(col, c.largura);
            }
        }
    } catch (const std::exception&) {
        // A saved layout that no longer fits is passed over.
    }
    // Hidden columns are set again from the field definitions after the layout steps.
    for (int col = 0; col < cdsPesquisa.fieldCount(); ++col) grid->view()->setColumnHidden(col, !cdsPesquisa.fieldDef(col).visible);
    if (temTexto) {
        const QString texto = sTextoPesquisa;
        edtPesquisa->clear();
        // Inserting one character at a time fires textChanged for each, so Localizar moves to the
        // matching row step by step as if typed.
        for (const QChar ch : texto) edtPesquisa->insert(QString(ch));
        edtPesquisa->setCursorPosition(static_cast<int>(edtPesquisa->text().size()));
    }
}

int TfrmPesquisaGeral::colunaDe(const QString& campo) const {
    // An empty name gives -1 without a lookup, so a missing saved field counts as not found.
    return campo.isEmpty() ? -1 : cdsPesquisa.fieldIndex(campo);
}

bool TfrmPesquisaGeral::campoData(const QString& campo) const {
    const int f = cdsPesquisa.fieldIndex(campo);
    // Text columns with a date mask were made DateTime in definirCampos, so they count here too.
    return f >= 0 && (cdsPesquisa.fieldDef(f).type == FieldType::DateTime || cdsPesquisa.fieldDef(f).type == FieldType::Date);
}

bool TfrmPesquisaGeral::campoTexto(const QString& campo) const {
    const int f = cdsPesquisa.fieldIndex(campo);
    return f >= 0 && textual(cdsPesquisa.fieldDef(f).type);
}

// ---- Typing, keys, filters ----------------------------------------------

void TfrmPesquisaGeral::agendarIndice() {
    // After the grid has painted the rows: the list shows first.
    indiceAgendado_ = true;
}

void TfrmPesquisaGeral::prepararIndice() {
    // A paint without a pending change does nothing, so the index is built once per change, not on
    // every repaint.
    if (!indiceAgendado_) return;
    indiceAgendado_ = false;
    // The zero timer lets the paint finish first; when it fires, the dialog must still be loaded,
    // the set open and the search field not a date.
    QTimer::singleShot(0, this, [this] {
        if (!carregado_ || !cdsPesquisa.active() || campoData(FsPesquisa)) return;
        cdsPesquisa.setLocateIndex(FsPesquisa);
        protegido([this] { cdsPesquisa.prepareLocateIndex(); });
    });
}

void TfrmPesquisaGeral::Localizar(const QString& texto) {
    if (!carregado_) return;
    // The locate index follows the current search field before each search, since title clicks can
    // change it between keystrokes.
    cdsPesquisa.setLocateIndex(FsPesquisa);
    if (LocalizarDigitado(cdsPesquisa, FsPesquisa, texto) == ResultadoLocalizar::Encontrado)
        grid->view()->scrollTo(grid->model()->index(cdsPesquisa.recNo() - 1, std::max(0, FiColPesquisa)));
}

void TfrmPesquisaGeral::Filtrar() {
    if (!cdsPesquisa.active()) return;
    if (campoData(FsPesquisa)) {
        // The rows of that day; no date removes the filter.
        const QDate d = dtPesquisa->date();
        if (d == dtPesquisa->minimumDate()) cdsPesquisa.clearFilter();
        else FiltrarDia(cdsPesquisa, FsPesquisa, d);
        return;
    }
    const QString texto = edtPesquisa->text();
    // Emptying the box and pressing F3 removes the filter.
    if (texto.isEmpty()) cdsPesquisa.clearFilter();
    else FiltrarContendo(cdsPesquisa, FsPesquisa, texto);
}

void TfrmPesquisaGeral::mostrarCaixa(bool limpar) {
    const bool data = campoData(FsPesquisa);
    dtPesquisa->setVisible(data);
    edtPesquisa->setVisible(!data);
    if (data) {
        if (limpar) dtPesquisa->setDate(dtPesquisa->minimumDate());
        dtPesquisa->setFocus();
    } else {
        if (limpar) {
            // Blocking the signal keeps the clearing from running Localizar with an empty string.
            const QSignalBlocker b(edtPesquisa);
            edtPesquisa->clear();
        }
        edtPesquisa->setFocus();
    }
}

void TfrmPesquisaGeral::ClicarTitulo(int coluna, bool bCtrl) {
    if (coluna < 0 || coluna >= cdsPesquisa.fieldCount()) return;
    const QString campo = cdsPesquisa.fieldDef(coluna).name;
    const QString titulo = cdsPesquisa.fieldDef(coluna).displayLabel();
    if (!bCtrl) {
        // A plain click makes the column the only order and the search field, clears the box and
        // starts the Ctrl order with this column.
        grid->model()->toggleSort(coluna);
        FsPesquisa = campo;
        FsCamposOrdem = campo;
        FiColPesquisa = coluna;
        gbPesquisa->setTitle(QStringLiteral("Pesquisa por ") + titulo);
        mostrarCaixa(true);
        LimparCamposOrdenar();
        AdicionarCamposOrdenar(campo);
        return;
    }
    // A Ctrl-click changes the search field only for the first column chosen: click NOME, then
    // Ctrl-click CIDADE, and the order becomes "NOME;CIDADE" while the search stays on NOME.
    if (PrimeiroCampoAOrdenar()) {
        FsPesquisa = campo;
        FsCamposOrdem = campo;
        FiColPesquisa = coluna;
        gbPesquisa->setTitle(QStringLiteral("Pesquisa por ") + titulo);
    }
    mostrarCaixa(true);
    AdicionarCamposOrdenar(campo);
    cdsPesquisa.setOrder(RetornaCamposOrdenar(), false);
    // A Ctrl order always marks the clicked column ascending.
    grid->model()->setSortMark(coluna, Qt::AscendingOrder);
}

bool TfrmPesquisaGeral::teclaNavegacao(QKeyEvent* k) {
    const bool ctrl = k->modifiers().testFlag(Qt::ControlModifier);
    // Rows per page are viewport height over row height, each at least 1: 300 pixels with 25-pixel
    // rows give 12.
    const int visiveis = std::max(1, grid->view()->viewport()->height() / std::max(1, grid->view()->verticalHeader()->defaultSectionSize()));
    switch (k->key()) {
    case Qt::Key_Down: cdsPesquisa.next(); return true;
    case Qt::Key_Up: cdsPesquisa.prior(); return true;
    case Qt::Key_PageDown: cdsPesquisa.moveBy(visiveis); return true;
    case Qt::Key_PageUp: cdsPesquisa.moveBy(-visiveis); return true;
    case Qt::Key_Home:
        // Without Ctrl, Home and End go on to the box and move the caret.
        if (!ctrl) return false;
        cdsPesquisa.first();
        return true;
    case Qt::Key_End:
        if (!ctrl) return false;
        cdsPesquisa.last();
        return true;
    default: return false;
    }
}

bool TfrmPesquisaGeral::eventFilter(QObject* o, QEvent* e) {
    // Paints of the grid's rows start the pending index work and are never consumed.
    if (o == grid->view()->viewport()) {
        if (e->type() == QEvent::Paint) prepararIndice();
        return false;
    }
    if (o != edtPesquisa && o != dtPesquisa) return QDialog::eventFilter(o, e);
    if (e->type() == QEvent::FocusOut && o == dtPesquisa && carregado_) {
        // Leaving the date box with a date keeps the rows of that day.
        if (dtPesquisa->date() != dtPesquisa->minimumDate()) protegido([this] { Filtrar(); });
        return false;
    }
    if (e->type() != QEvent::KeyPress) return false;
    auto* k = static_cast<QKeyEvent*>(e);
    bool tratada = false;
    protegido([&] {
        if (k->key() == Qt::Key_F3) {
            Filtrar();
            tratada = true;
        } else if (cdsPesquisa.active()) {
            tratada = teclaNavegacao(k);
        }
    });
    // Handled keys stop here; the rest go on to the box.
    return tratada;
}

void TfrmPesquisaGeral::keyPressEvent(QKeyEvent* e) {
    // F8 confirms from anywhere in the dialog; Esc is left to QDialog, which rejects.
    if (e->key() == Qt::Key_F8) {
        protegido([this] { Confirmar(); });
        return;
    }
    QDialog::keyPressEvent(e);
}

// ---- Confirming and layouts ---------------------------------------------

void TfrmPesquisaGeral::Confirmar() {
    QString campo = FsCampoRetorno.trimmed();
    // A qualified name such as "T.CODIGO" is cut after its first dot, since the record set knows
    // columns by bare name.
    if (campo.contains(QLatin1Char('.'))) campo = campo.mid(campo.indexOf(QLatin1Char('.')) + 1);
    const int f = cdsPesquisa.fieldIndex(campo);
    if (!FbCheckBoxSelect) {
        if (f >= 0 && cdsPesquisa.active() && !cdsPesquisa.isEmpty()) {
            const QVariant v = cdsPesquisa.valueOf(f);
            // A null or missing value leaves FvValorRetorno as it was, yet the dialog is still
            // accepted.
            if (v.isValid() && !v.isNull()) FvValorRetorno = v;
        }
        accept();
        return;
    }
    const QList<Bookmark> marcados = grid->model()->tickedBookmarks();
    // With nothing ticked the dialog stays open.
    if (marcados.isEmpty()) {
        MensagemAtencao(QStringLiteral("Nenhum ítem selecionado."));
        return;
    }
    FvValoresChecked.clear();
    FvLinhasChecked.clear();
    for (Bookmark b : marcados) {
        // When the return field is not among the columns, only the whole rows, maps of field name
        // to value, are collected.
        if (f >= 0) FvValoresChecked << cdsPesquisa.valueAtBookmark(b, f);
        QVariantMap linha;
        for (int i = 0; i < cdsPesquisa.fieldCount(); ++i) linha.insert(cdsPesquisa.fieldDef(i).name, cdsPesquisa.valueAtBookmark(b, i));
        FvLinhasChecked << linha;
    }
    accept();
}

void TfrmPesquisaGeral::SalvarConfiguracao() {
    DMConfig.AbreTabela(FsForm, FsAcao);
    // Stores FsCamposOrdem with the dialog's current size.
    DMConfig.GravaLinha(FsCamposOrdem, width(), height());
    std::vector<TDMConfigForm::Coluna> colunas;
    QHeaderView* h = grid->view()->horizontalHeader();
    for (int col = 0; col < cdsPesquisa.fieldCount(); ++col)
        colunas.push_back({cdsPesquisa.fieldDef(col).name, h->sectionSize(col), h->visualIndex(col)});
    DMConfig.GravaColunas(colunas);
    MensagemAviso(QStringLiteral("Pesquisa configurada com sucesso."));
}

void TfrmPesquisaGeral::ExcluirConfiguracao() {
    DMConfig.AbreTabela(FsForm, FsAcao);
    // With nothing saved there is nothing to remove and no message.
    if (!DMConfig.Existe()) return;
    DMConfig.Exclui();
    MensagemAviso(QStringLiteral("Configuração cancelada com sucesso."));
}

} // namespace kivaro
