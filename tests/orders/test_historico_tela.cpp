// The sales history window under the offscreen platform.
#include "common/AdaptadoresRecordSet.h"
#include "db/UBD.h"
#include "db/UDMPrincipal.h"
#include "orders/ui/UHistoricoVenda.h"
#include "platform/widgets/DataGrid.h"
#include "tests/support/BancoDeTeste.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace kivaro;

namespace {

// Three orders are dated today: two not sent (one at 23:59:59) and one sent. The window's default
// period, today, therefore finds them. Each test builds its own TfrmHistoricoVenda and drives it
// through the status radio group, the buttons, the search edits and key presses, then reads the
// data module behind it through DM(). The static hooks AbrirPedidoJanela and ImpressaoDisponivel
// are reset in SetUp, and AbrirPedidoJanela again in TearDown, so a callback set by one test,
// which may capture that test's locals, never reaches another. rodape reads a grid footer by field
// name, through the model's column for that field.
class HistoricoTela : public teste::ComBanco {
protected:
    void SetUp() override {
        DMPrincipal = &principal;
        principal.Criar();
        ligarFormatosRecordSet();
        const QString hoje = QDate::currentDate().toString("yyyy-MM-dd");
        executarSQL("INSERT INTO CAD0011 (CODIGO, CLIENTE, NOME, CNPJ_CPF) VALUES (7, 70, 'Água Viva Ltda', '1'), "
                    "(8, 80, 'José da Silva', '2')");
        // The same date is bound to all three placeholders, and SQL appends each time to it.
        executarSQL("INSERT INTO FAT0001 (CODIGO, CODPESSOA, DATA, ENVIADOEMPRESA, RASCUNHO, TIPO, VLRBRUTO, VLRLIQUIDO) VALUES "
                    "(1, 7, ? || ' 08:00:00', 'N', 'N', 'P', 100, 90), (2, 8, ? || ' 23:59:59', 'N', 'N', 'P', 50, 45), "
                    "(3, 8, ? || ' 10:00:00', 'S', 'N', 'P', 70, 70)",
                    {hoje, hoje, hoje});
        TfrmHistoricoVenda::AbrirPedidoJanela = nullptr;
        TfrmHistoricoVenda::ImpressaoDisponivel = false;
    }
    void TearDown() override {
        // The callback installed by a test captures a local vector by reference, so it is cleared
        // before that vector goes away.
        TfrmHistoricoVenda::AbrirPedidoJanela = nullptr;
        DMPrincipal = nullptr;
    }
    QString rodape(TfrmHistoricoVenda& f, const char* campo) {
        return f.grdHistorico->footerText(f.grdHistorico->model()->columnOf(campo));
    }
    TDMPrincipal principal;
};

} // namespace

TEST_F(HistoricoTela, StatusBuscaERodapes) {
    TfrmHistoricoVenda f;
    EXPECT_EQ(f.windowTitle(), "Histórico de vendas");
    // The defaults are the Não enviados status and a start date of today. Nothing is read before
    // the first search.
    EXPECT_EQ(f.StatusEscolhido(), "Não enviados");
    EXPECT_EQ(f.edtDataIni->date(), QDate::currentDate());
    EXPECT_FALSE(f.DM()->cdsHistorico.active() && !f.DM()->cdsHistorico.isEmpty()) << "empty until a search";

    // Button 1 lists the two orders not sent. Their gross footer is 100 + 50 = 150, and it is
    // matched by its start because it is shown with decimals.
    f.rgStatus->button(1)->click();  // choosing an entry searches
    EXPECT_EQ(f.DM()->cdsHistorico.recordCount(), 2);
    EXPECT_FALSE(rodape(f, "VLRBRUTO").isEmpty());
    EXPECT_TRUE(rodape(f, "VLRBRUTO").startsWith("150")) << rodape(f, "VLRBRUTO").toStdString();
    // Button 0 lists all three orders. Their net footer is 90 + 45 + 70 = 205.
    f.rgStatus->button(0)->click();
    EXPECT_EQ(f.DM()->cdsHistorico.recordCount(), 3);
    EXPECT_TRUE(rodape(f, "VLRLIQUIDO").startsWith("205")) << rodape(f, "VLRLIQUIDO").toStdString();
    EXPECT_TRUE(banco.dialogos().textos().isEmpty());
}

TEST_F(HistoricoTela, PesquisaPelaColunaClicada) {
    TfrmHistoricoVenda f;
    f.show();
    // The list is read first, so there are rows to search.
    f.btnBuscarClick();
    // Typing before a column is chosen.
    QTest::keyClicks(f.edtPesquisa, "j");
    // Without a chosen column, the typed character is refused with a message and the edit is left
    // empty.
    EXPECT_EQ(banco.dialogos().textos(), QStringList{"Valor de pesquisa inválido."});
    EXPECT_TRUE(f.edtPesquisa->text().isEmpty());

    banco.dialogos().limpar();
    RecordSetModel* m = f.grdHistorico->model();
    // Choosing a column puts that column's caption in the label and shows the text edit.
    f.EscolherColunaPesquisa(m->columnOf("NOME"));
    EXPECT_EQ(f.lblPesquisa->text(), "Pesquisa por Nome do cliente");
    EXPECT_TRUE(f.edtPesquisa->isVisible());
    QTest::keyClicks(f.edtPesquisa, "JO");
    EXPECT_EQ(f.DM()->cdsHistorico.field("NOME").asString(), "José da Silva");
    EXPECT_TRUE(banco.dialogos().textos().isEmpty());

    // A date column swaps the text edit for the date edit.
    f.EscolherColunaPesquisa(m->columnOf("DATA"));
    EXPECT_TRUE(f.edtPesquisaData->isVisible());
    EXPECT_FALSE(f.edtPesquisa->isVisible());
    f.edtPesquisaData->setDate(QDate::currentDate().addDays(-1));
    // F3 applies the date in the edit as a filter. Yesterday leaves no rows.
    QTest::keyClick(f.edtPesquisaData, Qt::Key_F3);
    EXPECT_EQ(f.DM()->cdsHistorico.recordCount(), 0);
    f.edtPesquisaData->setDate(QDate::currentDate());
    QTest::keyClick(f.edtPesquisaData, Qt::Key_F3);
    EXPECT_EQ(f.DM()->cdsHistorico.recordCount(), 2) << "the whole day, 23:59:59 included";
    // This date stands for an empty field, so the next F3 drops the filter and leaves the two
    // orders not sent.
    f.edtPesquisaData->setDate(QDate(1752, 9, 14));  // emptied
    QTest::keyClick(f.edtPesquisaData, Qt::Key_F3);
    EXPECT_EQ(f.DM()->cdsHistorico.recordCount(), 2 + 0) << "Não enviados: filter removed";
    f.DM()->cdsHistorico.first();
    // Arrow keys in the date edit move the list's cursor: Down goes to row 2, and Ctrl+Home goes
    // back to row 1.
    QTest::keyClick(f.edtPesquisaData, Qt::Key_Down);
    EXPECT_EQ(f.DM()->cdsHistorico.recNo(), 2);
    QTest::keyClick(f.edtPesquisaData, Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(f.DM()->cdsHistorico.recNo(), 1);
}

TEST_F(HistoricoTela, AbrirEImprimirPelaJanelaDoPedido) {
    {
        TfrmHistoricoVenda f;
        // With no window hook and printing unavailable, all three buttons start disabled.
        EXPECT_FALSE(f.spAbrir->isEnabled()) << "no order window yet";
        EXPECT_FALSE(f.spImprimir->isEnabled());
        EXPECT_FALSE(f.spEmail->isEnabled());
    }
    std::vector<std::tuple<qlonglong, bool, bool>> chamadas;
    // Records each call as a tuple of order code, print flag and e-mail flag.
    TfrmHistoricoVenda::AbrirPedidoJanela = [&](qlonglong c, bool i, bool e) { chamadas.emplace_back(c, i, e); };
    TfrmHistoricoVenda::ImpressaoDisponivel = true;
    TfrmHistoricoVenda f;
    // Before any search there is no current row, so the button does nothing.
    f.spAbrir->click();
    EXPECT_TRUE(chamadas.empty()) << "no row, nothing opened";
    f.rgStatus->button(2)->click();  // Enviados: order 3
    f.spAbrir->click();
    f.spImprimir->click();
    f.spEmail->click();
    // Abrir passes (3, false, false), Imprimir passes (3, true, false) and Email passes (3, true,
    // true).
    EXPECT_EQ(chamadas, (std::vector<std::tuple<qlonglong, bool, bool>>{{3, false, false}, {3, true, false}, {3, true, true}}));
}

TEST_F(HistoricoTela, ReenvioPeloBotao) {
    TfrmHistoricoVenda f;
    f.rgStatus->button(2)->click();
    // With no answer queued, the confirmation goes through. The button clears the sent flag and
    // writes one log row.
    f.spReenviar->click();
    EXPECT_EQ(valorUnico("SELECT ENVIADOEMPRESA FROM FAT0001 WHERE CODIGO = 3").toString(), "N");
    EXPECT_EQ(valorUnico("SELECT COUNT(*) FROM SIS0005").toInt(), 1);
    // The list is read again under Enviados, so order 3 drops out of it.
    EXPECT_EQ(f.DM()->cdsHistorico.recordCount(), 0) << "read again: no longer among the sent";
}
