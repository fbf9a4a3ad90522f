#pragma once

#include "common/ui/UPadrao001.h"
#include "registers/CAD0014DM.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QTabWidget;
class QToolButton;

namespace kivaro {

class DataGrid;
class DBEdit;
class DBMaskEdit;

// "Cadastro/Consulta de Clientes": one customer at a time with its phones and
// addresses ("Dados Cadastrais"), notes and credit options ("Informações
// adicionais", only when the company does not let the payment term be changed
// in the order) and open receivables ("Financeiro", only when receivables are
// stored; overdue ones coloured). Quick search by the company's customer number.
class TfrmCAD0014 : public TfrmPadrao001 {
    Q_OBJECT
public:
    explicit TfrmCAD0014(QWidget* parent = nullptr);
    ~TfrmCAD0014() override;

    TDMCAD0014* DM() const { return DMCAD0014; }

    // The CNPJ/CPF edit mask by the person type; no type keeps the mask.
    void AjustaMascaraDocumento();
    // Searches of the credit options and of the address's city (F3).
    void spdbtnPesqPrazoClick();
    void spdbtnPesqTabelaPrecoClick();
    void PesquisaCidadeEndereco();

    bool FuncaoTeclado(int key, Qt::KeyboardModifiers mod = Qt::NoModifier) override;

    QTabWidget* pgcCliente = nullptr;
    QWidget* tsDadosCadastrais = nullptr;
    QWidget* tsInformacoes = nullptr;
    QWidget* tsFinanceiro = nullptr;
    QLabel* lblSeguranca = nullptr;
    QGroupBox* rgTipoPessoa = nullptr;
    QRadioButton* rbFisica = nullptr;
    QRadioButton* rbJuridica = nullptr;
    QLineEdit* edtCLIENTE = nullptr;
    DBEdit* dbedtNOME_ds1 = nullptr;
    DBMaskEdit* dbedtCNPJ_CPF_ds1 = nullptr;
    DBEdit* dbedtCODPRAZO_ds1 = nullptr;
    DBEdit* dbedtCODTABPRECO_ds1 = nullptr;
    QToolButton* spdbtnPesqPrazo = nullptr;
    QToolButton* spdbtnPesqTabelaPreco = nullptr;
    QToolButton* btnPesqCidade = nullptr;
    DataGrid* smdbGrid_ds2 = nullptr;  // phones
    DataGrid* smdbGrid_ds3 = nullptr;  // addresses
    DataGrid* smdbGrid_ds4 = nullptr;  // receivables

protected:
    void spPesquisaRapidaClick() override;
    void spPesquisaClick() override;

private:
    void montarDadosCadastrais();
    void montarInformacoes();
    void montarFinanceiro();
    void mostrarTipoPessoa();
    void escolherTipoPessoa(const QString& sTipo);

    TDMCAD0014* DMCAD0014 = nullptr;
};

} // namespace kivaro
