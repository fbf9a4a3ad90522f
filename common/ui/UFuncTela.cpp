/*
 * Gives every window its shared look and behaviour: fixed colours, the modifier-key test, button
 * pictures chosen by widget name, and record sets checked against data controls by the "_ds<N>" in
 * their names. It also keeps per-window layouts through TDMConfigForm and covers grid footers,
 * sorting, row colouring, the password prompt, help and the exit check on plain edit boxes. Saving
 * and restoring share one scheme: a row keyed by the window name holds the frame size, with 0 x 0
 * meaning maximised, and each named grid or group box has its own row. The help opener is a
 * replaceable static function.
 */
#include "common/ui/UFuncTela.h"

#include "common/UDMConfigForm.h"
#include "common/ui/ImagensBotoes.h"
#include "platform/ValoresImplantacao.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/os/AbrirNoSistema.h"
#include "platform/os/PastaPrograma.h"
#include "platform/widgets/DataControls.h"
#include "platform/widgets/DataGrid.h"
#include "platform/widgets/RecordNavigator.h"

#include <QApplication>
#include <QDesktopServices>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPalette>
#include <QPointer>
#include <QRegularExpression>
#include <QToolButton>
#include <QToolTip>
#include <QUrl>

namespace kivaro {

QColor CorGrid() { return QColor(166, 202, 240); }
QColor CorGridContaVencida() { return QColor(250, 203, 204); }
QColor CorCampoReadOnly() { return QColor(192, 192, 192); }
// Taken from the tooltip palette, so it follows the style in use.
QColor CorCampoOnFocus() { return QToolTip::palette().color(QPalette::ToolTipBase); }

// Only the four modifier keys are recognised; any other key code gives false. The state is asked
// of the system at call time, not taken from the last event.
bool TeclaPressionada(int iTecla) {
    const Qt::KeyboardModifiers m = QGuiApplication::queryKeyboardModifiers();
    switch (iTecla) {
    case Qt::Key_Control: return m.testFlag(Qt::ControlModifier);
    case Qt::Key_Shift: return m.testFlag(Qt::ShiftModifier);
    case Qt::Key_Alt: return m.testFlag(Qt::AltModifier);
    case Qt::Key_Meta: return m.testFlag(Qt::MetaModifier);
    default: return false;
    }
}

// ---- Button pictures --------------------------------------------------------

void CarregaGlyphs(QWidget* form) {
    if (!form) return;
    struct Regra {
        const char* trecho;
        const char* imagem;
    };
    // Tried in order; the last rule that matches wins.
    static const Regra regras[] = {
        {"spdbtn", "Spd_Pesquisa"},           {"spPesquisa", "Spd_Pesquisa"},
        {"spPesquisaRapida", "Spd_PesquisaRapida"}, {"spImprimir", "Spd_Imprimir"},
        {"spSair", "Spd_Sair"},               {"spFechar", "Spd_Sair"},
        {"spdbtnVariosProd", "Spd_Importar"}, {"spdbtnImportar", "Spd_Importar"},
        {"spdbtnADD", "Spd_Add"},             {"spdbtnVarios", "Spd_PesqMais"},
    };
    const auto botoes = form->findChildren<QToolButton*>();
    for (QToolButton* b : botoes) {
        // Navigator buttons are skipped here because the second pass gives them pictures by button
        // kind.
        if (qobject_cast<RecordNavigator*>(b->parentWidget())) continue;
        const QString nome = b->objectName();
        const char* escolhida = nullptr;
        // Example: "spPesquisaRapida" contains both "spPesquisa" and "spPesquisaRapida"; the later
        // rule is kept, so it gets Spd_PesquisaRapida.
        for (const Regra& r : regras)
            if (nome.contains(QLatin1String(r.trecho))) escolhida = r.imagem;
        // A name that matches no rule keeps whatever icon it had.
        if (escolhida) b->setIcon(ImagemBotao(QString::fromLatin1(escolhida)));
    }
    static const std::pair<NavButton, const char*> navegador[] = {
        {NavButton::First, "Spd_First"},   {NavButton::Prior, "Spd_Prior"}, {NavButton::Next, "Spd_Next"},
        {NavButton::Last, "Spd_Last"},     {NavButton::Insert, "Spd_Insert"}, {NavButton::Delete, "Spd_Del"},
        {NavButton::Edit, "Spd_Edit"},     {NavButton::Post, "Spd_Gravar"}, {NavButton::Cancel, "Spd_Cancel"},
        {NavButton::Refresh, "Spd_Refresh"},
    };
    // Each navigator is offered all ten kinds; a kind for which button() gives null is passed
    // over.
    for (RecordNavigator* nav : form->findChildren<RecordNavigator*>()) {
        for (const auto& [tipo, imagem] : navegador) {
            if (QToolButton* b = nav->button(tipo)) {
                b->setIcon(ImagemBotao(QString::fromLatin1(imagem)));
                // The caption is cleared so these buttons show only the picture.
                b->setText(QString());
            }
        }
    }
}

// ---- Data sources -----------------------------------------------------------

namespace {

// The record set a data control already shows, or null for any widget not of these seven kinds. It
// is used only to compare.
RecordSet* fonteDe(QWidget* w) {
    if (auto* g = qobject_cast<DataGrid*>(w)) return g->model()->recordSet();
    if (auto* e = qobject_cast<DBEdit*>(w)) return e->link()->recordSet();
    if (auto* e = qobject_cast<DBNumberEdit*>(w)) return e->link()->recordSet();
    if (auto* e = qobject_cast<DBDateEdit*>(w)) return e->link()->recordSet();
    if (auto* e = qobject_cast<DBComboBox*>(w)) return e->link()->recordSet();
    if (auto* e = qobject_cast<DBMemo*>(w)) return e->link()->recordSet();
    if (auto* e = qobject_cast<DBCheckBox*>(w)) return e->link()->recordSet();
    return nullptr;
}

} // namespace

bool CarregaDataSourceForm(QWidget* form, const QList<RecordSet*>& fontes) {
    if (!form) return false;
    // Only the digits right after the first "_ds" count: for "edtNome_ds2", n is 2 and the widget
    // is checked against fontes[1].
    static const QRegularExpression numero(QStringLiteral("_ds(\\d+)"));
    for (QWidget* w : form->findChildren<QWidget*>()) {
        const QString nome = w->objectName();
        // Names without "_ds" are ignored; a name with "_ds" but no digits after it gets n = 0 and
        // fails.
        if (!nome.contains(QLatin1String("_ds"))) continue;
        const QRegularExpressionMatch m = numero.match(nome);
        const int n = m.hasMatch() ? m.captured(1).toInt() : 0;
        // n must be from 1 to the list size and its entry non-null; with three sources, "_ds4"
        // fails.
        bool ok = n >= 1 && n <= fontes.size() && fontes[n - 1];
        if (ok) {
            RecordSet* fonte = fontes[n - 1];
            // Navigators are the only widgets bound here. Data controls are only checked against
            // the source they already hold, and other widgets with "_ds" pass unchecked.
            if (auto* nav = qobject_cast<RecordNavigator*>(w))
                nav->setRecordSet(fonte);
            else if (RecordSet* atual = fonteDe(w))
                ok = atual == fonte;  // data controls are made over their record set
        }
        if (!ok) {
            dialogs().mensagem(QStringLiteral("Erro ao carregar o data source: ") + nome + QStringLiteral(" do form: ") +
                                   form->objectName(),
                               QStringLiteral("Atenção"), Icone::Erro, BotaoOk);
            // The first failure stops the walk, so later widgets are not checked and navigators
            // bound earlier stay bound.
            return false;
        }
    }
    return true;
}

// ---- Saved layouts ----------------------------------------------------------

namespace {

// The frame whose size is kept: the child window around a screen, else the window.
QWidget* molduraDe(QWidget* form) {
    if (auto* sub = qobject_cast<QMdiSubWindow*>(form->parentWidget())) return sub;
    // A screen not placed in a sub-window and not a window itself resolves to its top-level
    // window.
    return form->isWindow() ? form : form->window();
}

// Applies a saved size once the screen sits in its frame and is shown.
class AplicaTamanho : public QObject {
public:
    // Parented to the form, so it is deleted with the form if the form is never shown.
    AplicaTamanho(QWidget* form, int largura, int altura)
        : QObject(form), form_(form), largura_(largura), altura_(altura) {
        form->installEventFilter(this);
    }
    bool eventFilter(QObject* o, QEvent* e) override {
        if (o == form_ && e->type() == QEvent::Show) {
            QWidget* moldura = molduraDe(form_);
            // 0 x 0 means maximised; a single side of 0 or less keeps the frame's current size on
            // that side.
            if (largura_ == 0 && altura_ == 0)
                moldura->showMaximized();
            else
                moldura->resize(largura_ > 0 ? largura_ : moldura->width(), altura_ > 0 ? altura_ : moldura->height());
            // Applies once: the filter is removed, and deleteLater defers the deletion until
            // control is back in the event loop, out of this call.
            form_->removeEventFilter(this);
            deleteLater();
        }
        // False, so the Show event still reaches the form.
        return false;
    }

private:
    QPointer<QWidget> form_;
    int largura_, altura_;
};

// An empty text when there is no record set or the column maps to no field (fieldOf negative).
QString campoDaColuna(DataGrid* g, int coluna) {
    RecordSet* rs = g->model()->recordSet();
    const int f = g->model()->fieldOf(coluna);
    return rs && f >= 0 ? rs->fieldDef(f).name : QString();
}

} // namespace

void GravaConfiguracaoForm(QWidget* form) {
    // An unnamed form has no key for its rows, so nothing is saved.
    if (!form || form->objectName().isEmpty()) return;
    protegido([&] {
        const QString nome = form->objectName();
        QWidget* moldura = molduraDe(form);
        TDMConfigForm dm;
        dm.AbreTabela(nome, nome);
        // A maximised frame is written as 0 x 0, which the load and AplicaTamanho read back as
        // maximised.
        if (moldura->isMaximized())
            dm.GravaLinha(nome, 0, 0);
        else
            dm.GravaLinha(nome, moldura->width(), moldura->height());
        for (DataGrid* g : form->findChildren<DataGrid*>()) {
            if (g->objectName().isEmpty()) continue;
            dm.AbreTabela(nome, g->objectName());
            dm.GravaLinha(nome, std::nullopt, std::nullopt);
            std::vector<TDMConfigForm::Coluna> colunas;
            QHeaderView* h = g->view()->horizontalHeader();
            for (int c = 0; c < g->model()->columnCount(); ++c) {
                // A hidden column is saved with width 0; the load resizes only widths above 0, so
                // that column keeps its current width.
                const int largura = h->isSectionHidden(c) ? 0 : h->sectionSize(c);
                // Keyed by field name with the logical width and the visual position, so the
                // columns are restored by field rather than by index.
                colunas.push_back({campoDaColuna(g, c), largura, h->visualIndex(c)});
            }
            dm.GravaColunas(colunas);
        }
        for (QGroupBox* gb : form->findChildren<QGroupBox*>()) {
            if (gb->objectName().isEmpty()) continue;
            dm.AbreTabela(nome, gb->objectName());
            // Written as height, then width; the load passes Altura() and Largura() to resize in
            // the same crossed order, so the pair comes back as width, height.
            dm.GravaLinha(nome, gb->height(), gb->width());
        }
    });
}

void CarregaConfiguracaoForm(QWidget* form) {
    if (!form || form->objectName().isEmpty()) return;
    const QString nome = form->objectName();
    try {
        TDMConfigForm dm;
        dm.AbreTabela(nome, nome);
        if (dm.Existe()) {
            const int l = dm.Largura(), a = dm.Altura();
            // A visible window is resized at once; a hidden one gets an AplicaTamanho that waits
            // for its first Show, when it already sits in its frame.
            if (form->isVisible()) {
                QWidget* moldura = molduraDe(form);
                if (l == 0 && a == 0)
                    moldura->showMaximized();
                else
                    moldura->resize(l, a);
            } else {
                // Owned by form through the QObject parent; it deletes itself after applying the
                // size.
                new AplicaTamanho(form, l, a);
            }
        }
        for (DataGrid* g : form->findChildren<DataGrid*>()) {
            if (g->objectName().isEmpty()) continue;
            // A broken entry for one grid is skipped, so the other grids and the group boxes still
            // load.
            try {
                dm.AbreTabela(nome, g->objectName());
                if (!dm.Existe()) continue;
                const auto colunas = dm.Colunas();
                QHeaderView* h = g->view()->horizontalHeader();
                // Positions are applied first and widths afterwards. moveSection uses the column's
                // current visual index, so each move starts from the order the earlier moves left.
                // A field no longer in the grid (columnOf negative) or a position out of range is
                // skipped.
                for (const auto& c : colunas) {
                    const int col = g->model()->columnOf(c.campo);
                    if (col >= 0 && c.posicao >= 0 && c.posicao < h->count()) h->moveSection(h->visualIndex(col), c.posicao);
                }
                for (const auto& c : colunas) {
                    const int col = g->model()->columnOf(c.campo);
                    if (col >= 0 && c.largura > 0) h->resizeSection(col, c.largura);
                }
            } catch (const std::exception&) {
            }
        }
        for (QGroupBox* gb : form->findChildren<QGroupBox*>()) {
            if (gb->objectName().isEmpty()) continue;
            try {
                dm.AbreTabela(nome, gb->objectName());
                // Both saved values must be non-zero; they are read back crossed, as written by
                // GravaConfiguracaoForm.
                if (dm.Existe() && dm.Largura() != 0 && dm.Altura() != 0) gb->resize(dm.Altura(), dm.Largura());
            } catch (const std::exception&) {
            }
        }
    } catch (const std::exception&) {
        // A broken layout leaves the designed one.
    }
}

// ---- Footers, colours -------------------------------------------------------

void CalculaFooter(DataGrid* grid) {
    if (!grid) return;
    RecordSetModel* m = grid->model();
    RecordSet* rs = m->recordSet();
    if (!rs) return;
    for (int c = 0; c < m->columnCount(); ++c) {
        const FooterKind k = m->footer(c);
        // Only sum, minimum and maximum footers are filled; other kinds keep their text.
        if (k != FooterKind::Sum && k != FooterKind::Min && k != FooterKind::Max) continue;
        // An inactive or empty record set shows 0 in these columns without reading any aggregate.
        if (!rs->active() || rs->isEmpty()) {
            m->setFooterText(c, QStringLiteral("0"));
            continue;
        }
        const int f = m->fieldOf(c);
        // Example: a column over VALOR reads the field agrVALOR; without that field the footer is
        // left as it was.
        const QString agregado = QStringLiteral("agr") + rs->fieldDef(f).name;
        if (rs->fieldIndex(agregado) < 0) continue;
        const QVariant v = rs->aggregateValue(agregado);
        // A null aggregate leaves the previous footer text; other values are formatted by the
        // field's definition.
        if (v.isValid() && !v.isNull()) m->setFooterText(c, valores::exibir(rs->fieldDef(f), v));
    }
}

void OrdenaGrid(DataGrid* grid, int coluna, const QString& sOrdem) {
    if (!grid) return;
    // The selection is cleared before the model reorders the rows.
    grid->view()->clearSelection();
    grid->model()->toggleSort(coluna, sOrdem);
}

void PintarLinhasPares(DataGrid* grid) {
    if (!grid) return;
    QTableView* view = grid->view();
    // The callback captures the view and is asked once per row, so it reads the selection as it is
    // at that moment.
    grid->model()->setAlternateRowBackground([view](int row) -> std::optional<QColor> {
        // Even row numbers (counted from 1), unless selected.
        if ((row + 1) % 2 != 0) return std::nullopt;
        if (view->selectionModel() && view->selectionModel()->isRowSelected(row, QModelIndex())) return std::nullopt;
        return CorGrid();
    });
}

// ---- Password, help ---------------------------------------------------------

QString PasswordInputBox(const QString& ACaption, const QString& APrompt) { return dialogs().senha(ACaption, APrompt); }

namespace {
AbridorAjuda& abridor() {
    // The maker's help page in the browser; without one, the standard answer.
    static AbridorAjuda a = [](const QString&, const QString&) {
        const QString pagina = valoresImplantacao().urlAjuda.trimmed();
        // An empty URL, or one that AbrirNoSistema fails to open, both give the same message.
        if (pagina.isEmpty() || !AbrirNoSistema(pagina))
            dialogs().mensagem(QStringLiteral("Não há arquivo de ajuda"), QStringLiteral("Ajuda"), Icone::Informacao,
                               BotaoOk);
    };
    return a;
}
} // namespace

void definirAbridorAjuda(AbridorAjuda a) { abridor() = std::move(a); }

void Ajuda(const QString& sNomeForm, int, int) {
    const QString arquivo = qApp->property("arquivoAjuda").toString();
    // The application property "arquivoAjuda", when not empty, takes the place of ArquivoAjuda;
    // either one goes through caminhoNoPrograma.
    abridor()(caminhoNoPrograma(arquivo.isEmpty() ? ArquivoAjuda : arquivo), sNomeForm);
}

namespace {

// Adapts a QLineEdit to CaixaEdicao for the general ValidaCampoExit. A null edit reads as empty
// and ignores writes and focus.
class CaixaLineEdit : public CaixaEdicao {
public:
    explicit CaixaLineEdit(QLineEdit* e) : e_(e) {}
    QString texto() const override { return e_ ? e_->text() : QString(); }
    void definirTexto(const QString& s) override {
        if (e_) e_->setText(s);
    }
    void focar() override {
        // Focus moves only to a box that is visible and enabled.
        if (e_ && e_->isVisible() && e_->isEnabled()) e_->setFocus();
    }

private:
    QLineEdit* e_;
};

} // namespace

bool ValidaCampoExit(QLineEdit* CampoValor, QLineEdit* CampoRetorno, const QString& sTabela, const QString& sCampo,
                     const QStringList& sKeyFields, const QVariantList& vKeyValues, const TiposCampos& FieldType) {
    // The adapters hold only the pointers and live for this call.
    CaixaLineEdit valor(CampoValor), retorno(CampoRetorno);
    return ValidaCampoExit(valor, retorno, sTabela, sCampo, sKeyFields, vKeyValues, FieldType);
}

} // namespace kivaro
