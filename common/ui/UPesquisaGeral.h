#pragma once

#include "common/ConfiguracaoPesquisa.h"
#include "common/UDMConfigForm.h"
#include "platform/dataset/RecordSet.h"

#include <QDialog>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

class QDateEdit;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace kivaro {

class DataGrid;

// The general search window: the rows of one statement in a grid, narrowed by
// typing (locate) and by F3 (filter), ordered by title clicks (Ctrl adds
// columns), confirmed with F8, Enter or a double click; in multi-select mode
// several ticked rows come back. The layout (default column, size, column
// widths and positions) is kept per user, calling window and action.
class TfrmPesquisaGeral : public QDialog {
    Q_OBJECT
public:
    TfrmPesquisaGeral(QWidget* owner, const QString& sForm, const QString& sAcao, bool bMudarCampoPesquisa);
    ~TfrmPesquisaGeral() override;

    // Takes the members of a search configuration.
    void Configurar(const TConfigPesquisa& c);

    void AdicionarTitulo(const QString& s) { FvTitulos << s; }
    void AdicionarMascara(const QString& s) { FvMascara << s; }
    void AdicionarCamposOrdenar(const QString& sCampo);
    QString RetornaCamposOrdenar() const;
    bool PrimeiroCampoAOrdenar() const;
    void LimparCamposOrdenar();

    // Reads the rows and prepares the grid (done when first shown).
    void Carregar();
    bool carregado() const { return carregado_; }
    // A title click (the column by its model index).
    void ClicarTitulo(int coluna, bool bCtrl);
    // F3 in the search or date box.
    void Filtrar();
    // OK: takes the value(s) and closes, unless nothing is ticked in multi-select mode.
    void Confirmar();
    void SalvarConfiguracao();
    void ExcluirConfiguracao();
    // The column (model index) of a field, -1 when none.
    int colunaDe(const QString& campo) const;

    // Configuration
    QString FsTabelaPesquisa, FsCamposPesquisa, FsCondicaoPesquisa, FsCamposGroup, FsCamposOrdem, FsCampoRetorno;
    QStringList FvTitulos, FvMascara, FsCampoVisibleFalse;
    bool FbCheckBoxSelect = false;
    QString sTextoPesquisa;
    // State
    QString FsPesquisa;
    int FiColPesquisa = 0;
    QStringList FsCamposOrdenar;
    bool FbMudarCampoPesquisa = true;
    QString FsForm, FsAcao, FsMascaraValor;
    // Results. Multi-select: FvValoresChecked holds the return field of each
    // ticked row and FvLinhasChecked every field of each ticked row (by field
    // name as selected, "NOMECOR" for "C.NOME NOMECOR"), both in the rows'
    // current order, ticked rows hidden by an F3 filter included.
    QVariant FvValorRetorno;
    QVariantList FvValoresChecked;
    QList<QVariantMap> FvLinhasChecked;

    RecordSet cdsPesquisa{QStringLiteral("cdsPesquisa")};
    TDMConfigForm DMConfig;

    QGroupBox* gbPesquisa = nullptr;
    QLineEdit* edtPesquisa = nullptr;
    QDateEdit* dtPesquisa = nullptr;
    DataGrid* grid = nullptr;
    QWidget* pnlInferior = nullptr;
    QWidget* pnlBotoes = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancelar = nullptr;
    QToolButton* spSalvarConfig = nullptr;
    QToolButton* spCancelarConfig = nullptr;

protected:
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void definirCampos(const ProviderRows& linhas);
    void ajustarLarguras();
    void aplicarLayout();
    void Localizar(const QString& texto);
    void mostrarCaixa(bool limpar);
    bool campoData(const QString& campo) const;
    bool campoTexto(const QString& campo) const;
    void moverPrimeira(int coluna);
    void posicionarMarcas();
    bool teclaNavegacao(QKeyEvent* k);

    // The locate index of the search field is made when the window is idle
    // after the rows change, so that typing finds rows at once.
    void agendarIndice();
    void prepararIndice();

    bool carregado_ = false;
    bool indiceAgendado_ = false;
};

} // namespace kivaro
