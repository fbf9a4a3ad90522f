/*
 * Gives the list screen its grid, search and keys on top of the shared window. The grid is made
 * once, in CarregaDataSource, over the first record set; the first showEvent takes the field of
 * the leftmost column as the search field, and title clicks replace it. Typing in the box runs
 * Localizar against that field, F3 in the box filters by it, and the function keys press navigator
 * buttons through acionar unless the screen is read-only.
 */
#include "common/ui/UPadrao002.h"

#include "common/LocalizarFiltrar.h"
#include "common/ui/UFuncTela.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/widgets/DataGrid.h"
#include "platform/widgets/Protegido.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>
#include <QTableView>
#include <QVBoxLayout>
#include <QToolButton>

namespace kivaro {

TfrmPADRAO002::TfrmPADRAO002(QWidget* parent) : TfrmTelaPadrao(parent) {
    // Only the moving buttons are shown; the edit commands come from the keys listed in the status
    // bar.
    dbNavigator_ds1->setVisibleButtons({NavButton::First, NavButton::Prior, NavButton::Next, NavButton::Last});
    for (const char* t : {"F5 - Incluir", "F6 - Excluir", "F7 - Editar", "F8 - Gravar", "Esc - Cancelar", "F9 - Imprimir"})
        stbTeclas->addWidget(new QLabel(QString::fromUtf8(t), stbTeclas), 1);
    connect(mePesquisa, &QLineEdit::textChanged, this, [this](const QString& t) { Localizar(t); });
    connect(dbNavigator_ds1, &RecordNavigator::clicked, this, [this](NavButton b) {
        // Only insert and edit, and only once the grid exists, send the focus to the grid so the
        // new or edited row can be typed in at once.
        if (!smdbGrid_ds1 || (b != NavButton::Insert && b != NavButton::Edit)) return;
        smdbGrid_ds1->view()->setFocus();
        if (b == NavButton::Insert) {
            // On insert the cursor goes to the leftmost column (logicalIndex, since columns can be
            // moved) in the current row; with no current row (row -1) it goes to row 0.
            const QModelIndex atual = smdbGrid_ds1->view()->currentIndex();
            const int primeira = smdbGrid_ds1->view()->horizontalHeader()->logicalIndex(0);
            smdbGrid_ds1->view()->setCurrentIndex(smdbGrid_ds1->model()->index(std::max(0, atual.row()), primeira));
        }
    });
}

bool TfrmPADRAO002::CarregaDataSource(const QList<RecordSet*>& fontes) {
    // The grid is made only on the first call and only when a first record set is given; later
    // calls just bind again by name.
    if (!smdbGrid_ds1 && !fontes.isEmpty() && fontes.first()) {
        smdbGrid_ds1 = new DataGrid(fontes.first(), pnlCorpo);
        smdbGrid_ds1->setObjectName(QStringLiteral("smdbGrid_ds1"));
        smdbGrid_ds1->setSortOnTitleClick(false);
        smdbGrid_ds1->view()->horizontalHeader()->setSectionsMovable(true);
        PintarLinhasPares(smdbGrid_ds1);
        layoutCorpo->addWidget(smdbGrid_ds1);
        connect(smdbGrid_ds1, &DataGrid::titleClicked, this, [this](int c) { protegido([&] { ClicarTitulo(c); }); });
    }
    return TfrmTelaPadrao::CarregaDataSource(fontes);
}

void TfrmPADRAO002::setSomenteLeitura(bool b) {
    FbSomenteLeitura = b;
    // FuncaoTeclado reads the flag; the grid's model, when it exists, is made read-only too.
    if (smdbGrid_ds1) smdbGrid_ds1->model()->setReadOnly(b);
}

void TfrmPADRAO002::showEvent(QShowEvent* e) {
    TfrmTelaPadrao::showEvent(e);
    // Only the first show picks the search field, so one chosen by a title click survives hiding
    // and showing the window again.
    if (exibida_) return;
    exibida_ = true;
    RecordSet* rs = smdbGrid_ds1 ? smdbGrid_ds1->model()->recordSet() : nullptr;
    if (rs && rs->active() && smdbGrid_ds1->model()->columnCount() > 0) {
        // logicalIndex(0) is the leftmost column, which after moving columns need not be model
        // column 0.
        const int primeira = smdbGrid_ds1->view()->horizontalHeader()->logicalIndex(0);
        FsCampoPesquisa = rs->fieldDef(smdbGrid_ds1->model()->fieldOf(primeira)).name;
    }
}

void TfrmPADRAO002::Localizar(const QString& texto) {
    RecordSet* rs = smdbGrid_ds1 ? smdbGrid_ds1->model()->recordSet() : nullptr;
    // Only the Invalido result touches the box; found or not found leaves the text as typed.
    if (!rs || LocalizarDigitado(*rs, FsCampoPesquisa, texto) != ResultadoLocalizar::Invalido) return;
    // Blocking the signal keeps the clearing from calling Localizar again with empty text.
    const QSignalBlocker b(mePesquisa);
    mePesquisa->clear();
}

void TfrmPADRAO002::Filtrar() {
    RecordSet* rs = smdbGrid_ds1 ? smdbGrid_ds1->model()->recordSet() : nullptr;
    // Without text the filter stays: it goes with the window.
    if (rs && !mePesquisa->text().isEmpty()) FiltrarContendo(*rs, FsCampoPesquisa, mePesquisa->text());
}

void TfrmPADRAO002::ClicarTitulo(int coluna) {
    RecordSet* rs = smdbGrid_ds1->model()->recordSet();
    const int f = smdbGrid_ds1->model()->fieldOf(coluna);
    // A column without a field (f < 0) leaves the search field and the order unchanged.
    if (!rs || f < 0) return;
    FsCampoPesquisa = rs->fieldDef(f).name;
    OrdenaGrid(smdbGrid_ds1, coluna, QString());
}

bool TfrmPADRAO002::FuncaoTeclado(int key, Qt::KeyboardModifiers) {
    RecordSet* rs = recordSet();
    const bool aberto = rs && rs->active();
    const bool editando = aberto && rs->editing();
    const bool leitura = FbSomenteLeitura;
    // The edit keys return true even when they do nothing, so a read-only list or a closed set
    // still takes them; F3 outside the search box and other keys return false and go on to the
    // focused control.
    switch (key) {
    case Qt::Key_F3:
        if (QApplication::focusWidget() == mePesquisa) {
            Filtrar();
            return true;
        }
        return false;
    case Qt::Key_F5:
        if (!leitura) acionar(NavButton::Insert);
        return true;
    case Qt::Key_F6:
        // Delete also needs an open set with at least one record.
        if (!leitura && aberto && !rs->isEmpty()) acionar(NavButton::Delete);
        return true;
    case Qt::Key_F7:
        if (!leitura) acionar(NavButton::Edit);
        return true;
    case Qt::Key_F8:
        // Save and cancel act only while the record set is editing.
        if (!leitura && editando) acionar(NavButton::Post);
        return true;
    case Qt::Key_Escape:
        if (!leitura && editando) acionar(NavButton::Cancel);
        return true;
    case Qt::Key_F9:
        // F9 follows the print button: when it is hidden, the key prints nothing.
        if (!spImprimir->isHidden()) spImprimir->click();
        return true;
    default: return false;
    }
}

} // namespace kivaro
