#pragma once

#include "common/ui/UPadrao001.h"
#include "orders/FAT0001DM.h"

#include <QPointer>
#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QSplitter;
class QTabWidget;
class QToolButton;

namespace kivaro {

class DataGrid;
class DBComboBox;
class DBDateEdit;
class DBEdit;
class DBMemo;
class DBNumberEdit;
class RecordNavigator;
class TfrmLancaProdutos;
class TfrmLancaProdutosAuto;
class TfrmPesquisaGeral;

// "Pedidos": the order window. One order at a time from the order data module
// (header, items, status history); every order rule lives in the module, the
// window binds to it and offers the commands: the searches, the multi-product
// search, the automatic entry, the colour × size grid, adding a quantity to
// every item, copy and paste, and closing with the items rule.
class TfrmFAT0001 : public TfrmPadrao001 {
    Q_OBJECT
public:
    explicit TfrmFAT0001(QWidget* parent = nullptr);
    ~TfrmFAT0001() override;

    TDMFAT0001& DM() { return *dm_; }

    bool FuncaoTeclado(int key, Qt::KeyboardModifiers mod = Qt::NoModifier) override;

    // The items rule: an order on screen without items stops the command.
    void VerificaItens();
    // "Pesq. vários...": the multi-product search and one item per ticked row.
    void AddVariosProd();
    void LancarAuto();
    void MostraGrade();
    void AdicionarQuantidade();
    void CopiarColar();
    // F3 on the focused field or grid column.
    void PesquisarCampo();
    // Opens an order by its number.
    void AbrirPedido(qlonglong iCodigo);

    // Columns of the item grid, as formatted by the settings.
    QStringList colunasItens() const;

    // The copy window is shown modally; tests may replace the showing.
    static inline std::function<int(QDialog&)> exibirCopia;

    // Header
    DBEdit* edtCODIGO = nullptr;
    DBEdit* edtNUMTALAO = nullptr;
    DBEdit* edtDATA = nullptr;
    DBEdit* edtCODPESSOA_CLIENTE = nullptr;
    DBEdit* edtNOMEPESSOA = nullptr;
    DBEdit* edtCODPRAZO = nullptr;
    DBEdit* edtNOMEPRAZO = nullptr;
    DBDateEdit* edtDTENTREGA = nullptr;
    DBComboBox* cbRASCUNHO = nullptr;
    QLineEdit* edtENVIADOEMPRESA = nullptr;  // "Sim"/"Não", bold
    QWidget* pnlTabPreco = nullptr;
    DBEdit* edtCODTABPRECO = nullptr;
    DBEdit* edtNOMETABPRECO = nullptr;
    QToolButton* spdbtnPesqCliente = nullptr;
    QToolButton* spdbtnPesqPrazo = nullptr;
    QToolButton* spdbtnPesqTabPreco = nullptr;
    // Items and bottom
    QSplitter* splitter = nullptr;
    QTabWidget* pgItens = nullptr;
    RecordNavigator* dbNavItens_ds2 = nullptr;
    QPushButton* btnPesqVarios = nullptr;
    QPushButton* btnLancarAuto = nullptr;
    QPushButton* btnMostraGrade = nullptr;
    QSpinBox* edtQtdeAdicionar = nullptr;
    QToolButton* btnAdicionarQtde = nullptr;
    QToolButton* spCopiarColar = nullptr;
    DataGrid* grdItens_ds2 = nullptr;
    DataGrid* grdHistorico_ds3 = nullptr;
    DBMemo* memOBS = nullptr;
    DBNumberEdit* edtcalcVlrDesconto = nullptr;
    DBNumberEdit* edtDESCONTO = nullptr;
    DBNumberEdit* edtVLRBRUTO = nullptr;
    DBNumberEdit* edtVLRLIQUIDO = nullptr;

    QPointer<TfrmLancaProdutos> frmLancaProdutos;
    QPointer<TfrmLancaProdutosAuto> frmLancaProdutosAuto;

protected:
    void spPesquisaRapidaClick() override;
    void spPesquisaClick() override;
    // F9: the order's printout in the preview.
    void spImprimirClick() override;
    void closeEvent(QCloseEvent* e) override;

private:
    void montarCabecalho(QWidget* pai);
    void montarItens(QWidget* pai);
    void montarRodape(QWidget* pai);
    void formatarGradeItens();
    void pesquisarCliente();
    void pesquisarPrazo();
    void pesquisarTabela();
    void pesquisarItem(const QString& coluna);
    void trazerParaFrente(QWidget* w);
    void fecharJanelasFilhas();

    std::unique_ptr<TDMFAT0001> dm_;
};

} // namespace kivaro
