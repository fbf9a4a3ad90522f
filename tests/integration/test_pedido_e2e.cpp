// End to end: the program's main window, Ctrl+F4, a new order for a fixture
// customer, items typed into the colour × size grid by key events only, saved,
// opened again by its number, with the totals expected.

#include "app/Aplicacao.h"
#include "app/RegistroTelas.h"
#include "app/UPrincipal.h"
#include "common/ui/UFuncPesquisa.h"
#include "common/ui/UPesquisaGeral.h"
#include "orders/ui/FAT0001.h"
#include "orders/ui/UFrmLancaProdutos.h"
#include "orders/ui/UHistoricoVenda.h"
#include "sync/USincronizar.h"
#include "platform/widgets/DataControls.h"
#include "platform/widgets/DataGrid.h"
#include "tests/orders/EmpresaGrade.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QPushButton>
#include <QToolButton>
#include <QMdiSubWindow>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace kivaro;
using namespace kivaro::teste;

class PedidoE2E : public ComEmpresaGrade {
protected:
    void TearDown() override {
        definirExibidorPesquisa(nullptr);
        ComEmpresaGrade::TearDown();
    }
};

TEST_F(PedidoE2E, CtrlF4NewOrderMatrixByKeysSaveAndReopen) {
    const auto S = [](const char* s) { return QString::fromUtf8(s); };
    RegistrarTelas();
    TfrmPrincipal janela;
    ASSERT_TRUE(janela.FormCreate());
    janela.show();
    QApplication::setActiveWindow(&janela);
    ASSERT_TRUE(janela.btnPedido->isEnabled());

    QTest::keyClick(&janela, Qt::Key_F4, Qt::ControlModifier);
    auto* tela = qobject_cast<TfrmFAT0001*>(frmFAT0001.data());
    ASSERT_TRUE(tela) << "Ctrl+F4 opens the order window";
    QTest::keyClick(&janela, Qt::Key_F4, Qt::ControlModifier);
    EXPECT_EQ(janela.mdiArea->subWindowList().size(), 1);

    // F5 inserts; the customer comes from the search (F3 in the customer number).
    QTest::keyClick(tela, Qt::Key_F5);
    ASSERT_EQ(tela->DM().cdsTABM1.state(), RecordState::Insert);
    definirExibidorPesquisa([](TfrmPesquisaGeral& j) {
        j.FvValorRetorno = 1;  // person 1, customer 101
        return int(QDialog::Accepted);
    });
    tela->edtCODPESSOA_CLIENTE->setFocus();
    QTest::keyClick(tela->edtCODPESSOA_CLIENTE, Qt::Key_F3);
    EXPECT_EQ(tela->DM().cdsTABM1.value(S("NOMEPESSOA")).toString(), S("CLIENTE UM"));
    EXPECT_EQ(tela->DM().cdsTABM1.value(S("CODTABPRECO")).toString(), S("T1"));

    // The grid: product X typed, then the quantities from the keyboard.
    tela->btnMostraGrade->click();
    TfrmLancaProdutos* grade = tela->frmLancaProdutos;
    ASSERT_TRUE(grade);
    QApplication::setActiveWindow(grade);
    grade->edtProduto->setFocus();
    QTest::keyClicks(grade->edtProduto, S("X"));
    QTest::keyClick(grade->edtProduto, Qt::Key_Return);
    QTableView* v = grade->grdMatriz->view();
    ASSERT_EQ(grade->DM().produto(), S("X"));
    // A: 2 3 1, B: 4 5 (B, G suspended)
    for (const char* q : {"2", "3", "1", "4", "5"}) {
        QTest::keyClicks(QApplication::focusWidget(), S(q));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    EXPECT_EQ(grade->lblTotais->text().section(S("Total: "), 1), S("Qtde 15,00 — Valor 800,60"));
    QTest::keyClick(v, Qt::Key_F8);
    EXPECT_TRUE(banco.dialogos().textos().contains(S("Quantidades adicionadas.")));
    QTest::keyClick(v, Qt::Key_Escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(tela->frmLancaProdutos);

    // F8 saves the order.
    QApplication::setActiveWindow(&janela);
    tela->grdItens_ds2->view()->setFocus();
    QTest::keyClick(tela, Qt::Key_F8);
    ASSERT_FALSE(tela->DM().cdsTABM1.editing()) << banco.dialogos().textos().join(S(" | ")).toStdString();
    const qlonglong numero = tela->DM().cdsTABM1.value(S("CODIGO")).toLongLong();
    ASSERT_GT(numero, 0);

    // Reopened by its number through the quick search.
    TDMFAT0001 outro;
    outro.PesquisaRapida(numero);
    tela->mePesquisa->setText(QString::number(numero));
    tela->mePesquisa->setFocus();
    QTest::keyClick(tela->mePesquisa, Qt::Key_Return);
    EXPECT_EQ(tela->DM().cdsTABM1.value(S("CODIGO")).toLongLong(), numero);
    EXPECT_EQ(tela->DM().cdsTABD1.recordCount(), 5);
    // 2 + 3 + 1 at 50,00 (colour A), 4 at 75,15 (B, P), 5 at 40,00 (B, M).
    EXPECT_DOUBLE_EQ(tela->DM().cdsTABM1.value(S("VLRBRUTO")).toDouble(), 300 + 300.6 + 200);
    EXPECT_DOUBLE_EQ(tela->DM().cdsTABM1.value(S("VLRLIQUIDO")).toDouble(), 800.6);
    EXPECT_EQ(tela->edtVLRLIQUIDO->text(), S("800,60"));

    janela.DestroiJanelas();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(frmFAT0001);
}

// Ctrl+F5 opens the sales history; its open button brings the order into the
// order window through the quick search; with the order window open the send
// run refuses to start.
TEST_F(PedidoE2E, HistoricoAbreOPedidoNaJanelaDePedidos) {
    const QString hoje = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    sql(QStringLiteral("INSERT INTO FAT0001 (CODIGO, DATA, CODPESSOA, CODPRAZO, CODTABPRECO, TIPO, VLRBRUTO, VLRLIQUIDO, "
                       "ENVIADOEMPRESA, RASCUNHO, NUMTALAO) VALUES (57, ? || ' 10:00:00', 1, 2, 'T1', 'P', 100, 100, 'S', 'N', "
                       "'57')"),
        {hoje});
    sql(QStringLiteral("INSERT INTO FAT0002 (CODPEDIDO, CODITEM, CODPRODUTO, QTDE, VLRUNIT, UNIDADE, CODCOR, CODTAMANHO, "
                       "CODTABPRECO) VALUES (57, 1, 10, 2, 50, 'UN', 'A', 'P', 'T1')"));
    RegistrarTelas();
    TfrmPrincipal janela;
    ASSERT_TRUE(janela.FormCreate());
    janela.show();
    QApplication::setActiveWindow(&janela);
    ASSERT_TRUE(janela.btnHistorico->isEnabled());
    QTest::keyClick(&janela, Qt::Key_F5, Qt::ControlModifier);
    auto* historico = qobject_cast<TfrmHistoricoVenda*>(frmHistoricoVenda.data());
    ASSERT_TRUE(historico) << "Ctrl+F5 opens the sales history";
    ASSERT_TRUE(historico->spAbrir->isEnabled());
    EXPECT_TRUE(historico->spImprimir->isEnabled());
    EXPECT_TRUE(historico->spEmail->isEnabled());
    historico->rgStatus->button(2)->click();  // Enviados
    ASSERT_EQ(historico->DM()->CodigoAtual(), 57);
    historico->spAbrir->click();
    auto* pedido = qobject_cast<TfrmFAT0001*>(frmFAT0001.data());
    ASSERT_TRUE(pedido) << "the open button creates the order window";
    EXPECT_EQ(pedido->DM().cdsTABM1.value(QStringLiteral("CODIGO")).toLongLong(), 57);
    EXPECT_EQ(pedido->DM().cdsTABD1.recordCount(), 1);
    EXPECT_TRUE(banco.dialogos().textos().isEmpty()) << banco.dialogos().textos().join(" | ").toStdString();

    // Print: the order's preview; e-mail: the preview, then the e-mail options
    // once it is closed. Each modal window is noted and closed.
    QStringList modais;
    QTimer fechar;
    QObject::connect(&fechar, &QTimer::timeout, [&] {
        if (QWidget* w = QApplication::activeModalWidget()) {
            modais << QString::fromLatin1(w->metaObject()->className());
            w->close();
        }
    });
    fechar.start(20);
    historico->spImprimir->click();
    EXPECT_EQ(modais, QStringList{"kivaro::report::ReportPreview"});
    modais.clear();
    historico->spEmail->click();
    fechar.stop();
    ASSERT_EQ(modais.size(), 2);
    EXPECT_EQ(modais[0], "kivaro::report::ReportPreview") << "the preview first";
    EXPECT_NE(modais[1], modais[0]) << "then the e-mail options";

    // The send run refuses to start while the order window is open.
    QApplication::setActiveWindow(&janela);
    QTest::keyClick(&janela, Qt::Key_F6, Qt::ControlModifier);
    auto* sinc = qobject_cast<TfrmSincronizar*>(frmSincronizar.data());
    ASSERT_TRUE(sinc);
    sinc->btnEMPRESATUDO->click();
    EXPECT_EQ(banco.dialogos().textos(), QStringList{QStringLiteral("Feche a tela de pedidos para enviar os dados!")});

    janela.DestroiJanelas();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
