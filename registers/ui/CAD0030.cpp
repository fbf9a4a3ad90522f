/*
 * Builds the read-only product list on the data module's cdsTABM1 and adds a picture button to the
 * top button bar. The constructor sets the grid's columns and widths, hides the colour, size and
 * stock columns according to the DMPrincipal settings, then widens the window so that the visible
 * columns fit. AplicaVisibilidade must run before AjustaLargura, because the width sum skips
 * hidden columns.
 */
#include "registers/ui/CAD0030.h"

#include "common/ui/ImagensBotoes.h"
#include "db/UDMPrincipal.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/widgets/DataGrid.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QStyle>
#include <QTableView>
#include <QToolButton>

namespace kivaro {

// Empty until the program assigns it, and while it is empty a click on the picture button does
// nothing.
std::function<void()> TfrmCAD0030::AbrirImagem;

TfrmCAD0030::TfrmCAD0030(QWidget* parent) : TfrmPADRAO002(parent) {
    setObjectName(QStringLiteral("frmCAD0030"));
    setWindowTitle(QStringLiteral("Produtos"));
    resize(980, 560);
    DMCAD0030 = new TDMCAD0030(this);
    CarregaDataSource({&DMCAD0030->cdsTABM1});
    setSomenteLeitura(true);

    // A width of 0 leaves that column at the view's default width. The names must match cdsTABM1's
    // fields, since AplicaVisibilidade finds columns by name.
    const std::pair<const char*, int> colunas[] = {{"PRODUTO", 100}, {"NOME", 280},       {"NOMECOR", 150},
                                                   {"calcTamanhos", 100}, {"COMPLEMENTO", 100}, {"PCOVENDA", 100},
                                                   {"ESTOQUE", 0}};
    QStringList nomes;
    for (const auto& [nome, largura] : colunas) nomes << QString::fromLatin1(nome);
    smdbGrid_ds1->model()->setColumns(nomes);
    // nomes and colunas share one index, so column i gets the width of the i-th pair.
    for (int i = 0; i < nomes.size(); ++i)
        if (colunas[i].second > 0) smdbGrid_ds1->view()->setColumnWidth(i, colunas[i].second);
    AplicaVisibilidade();

    spImagem = new QToolButton(topoBotoes_);
    spImagem->setObjectName(QStringLiteral("spImagem"));
    spImagem->setToolTip(QStringLiteral("Visualizar imagem do produto"));
    spImagem->setAutoRaise(true);
    spImagem->setIconSize(QSize(22, 22));
    spImagem->setFocusPolicy(Qt::NoFocus);
    topoBotoes_->layout()->addWidget(spImagem);
    connect(spImagem, &QToolButton::clicked, this, [] {
        protegido([] {
            if (AbrirImagem) AbrirImagem();
        });
    });
    spImprimir->hide();
    AjustaLargura();
    Inicializar();
    spImagem->setIcon(ImagemBotao(QStringLiteral("spd_Camera")));
}

void TfrmCAD0030::AplicaVisibilidade() {
    // With no DMPrincipal all three flags are false, and the three columns stay hidden.
    const bool cor = DMPrincipal && DMPrincipal->FbUsaCor;
    const bool tam = DMPrincipal && DMPrincipal->FbUsaTam;
    const bool estoque = DMPrincipal && DMPrincipal->FbExibeEstoque;
    RecordSetModel* m = smdbGrid_ds1->model();
    QTableView* v = smdbGrid_ds1->view();
    v->setColumnHidden(m->columnOf(QStringLiteral("NOMECOR")), !cor);
    v->setColumnHidden(m->columnOf(QStringLiteral("calcTamanhos")), !tam);
    v->setColumnHidden(m->columnOf(QStringLiteral("ESTOQUE")), !estoque);
}

void TfrmCAD0030::AjustaLargura() {
    QTableView* v = smdbGrid_ds1->view();
    QHeaderView* h = v->horizontalHeader();
    int colunas = 0;
    for (int i = 0; i < h->count(); ++i)
        if (!h->isSectionHidden(i)) colunas += h->sectionSize(i);
    // Row numbers, the vertical scroll bar (many products), the grid's frame
    // and the margins around it.
    const int numeros = v->verticalHeader()->isHidden() ? 0 : v->verticalHeader()->sizeHint().width();
    const int rolagem = v->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, v);
    const int moldura = 2 * v->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, v);
    const QMargins m = layoutCorpo->contentsMargins();
    const int largura = colunas + numeros + rolagem + moldura + m.left() + m.right() + 4;
    // Only widens, never narrows. Example: with colour, size and stock hidden, 100+280+100+100 =
    // 580; with no row numbers, a 17-pixel scroll bar, a 2-pixel frame and 9-pixel margins on each
    // side, 580+17+2+18+4 = 621, which is below 980, so the size is kept.
    if (largura > width()) resize(largura, height());
}

} // namespace kivaro
