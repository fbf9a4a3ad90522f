#pragma once

#include "orders/UDMHistoricoVenda.h"

#include <QWidget>
#include <functional>

class QButtonGroup;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace kivaro {

class DataGrid;
class RecordNavigator;

// "Histórico de vendas": the orders stored here for a period and a sending
// status, with the sums of their values; search by the clicked column; open,
// print or e-mail the selected order through the order window; mark a sent
// order to be sent again.
class TfrmHistoricoVenda : public QWidget {
    Q_OBJECT
public:
    explicit TfrmHistoricoVenda(QWidget* parent = nullptr);
    ~TfrmHistoricoVenda() override;

    TDMHistoricoVenda* DM() const { return DMHistoricoVenda; }
    // The designed size (set with resize) is the size the child window opens with.
    QSize sizeHint() const override { return testAttribute(Qt::WA_Resized) ? size() : QWidget::sizeHint(); }

    // Opens the order in the order window, then prints it (bImprimir) and
    // e-mails the printout (bEnviaEmail). Set by the program once the order
    // window exists; without it the open button is disabled.
    static std::function<void(qlonglong iCodigo, bool bImprimir, bool bEnviaEmail)> AbrirPedidoJanela;
    // Whether the order window can print and e-mail (the print and e-mail
    // buttons are disabled otherwise).
    static bool ImpressaoDisponivel;

    QButtonGroup* rgStatus = nullptr;
    QDateEdit* edtDataIni = nullptr;
    QDateEdit* edtDataFim = nullptr;
    QPushButton* btnBuscar = nullptr;
    QToolButton* spFechar = nullptr;
    QLabel* lblPesquisa = nullptr;
    QLineEdit* edtPesquisa = nullptr;
    QDateEdit* edtPesquisaData = nullptr;
    RecordNavigator* dbNavigator = nullptr;
    QToolButton* spAbrir = nullptr;
    QToolButton* spReenviar = nullptr;
    QToolButton* spImprimir = nullptr;
    QToolButton* spEmail = nullptr;
    DataGrid* grdHistorico = nullptr;

    // The status chosen ("Todos", "Não enviados", "Enviados", "Rascunho").
    QString StatusEscolhido() const;
    void btnBuscarClick();
    // A click on the title of column `iColuna`: it becomes the search column.
    void EscolherColunaPesquisa(int iColuna);
    void AbrirPedido(bool bImprimir, bool bEnviaEmail);
    void spReenviarClick();

protected:
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void pesquisarTexto(const QString& sTexto);
    void filtrarData();
    void atualizarRodape();

    TDMHistoricoVenda* DMHistoricoVenda = nullptr;
};

} // namespace kivaro
