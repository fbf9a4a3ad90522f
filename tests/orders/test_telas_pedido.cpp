// The order window and its entry windows under the offscreen platform, with
// scripted dialogs and searches driven by the test.

#include "common/ui/UFuncPesquisa.h"
#include "common/ui/UPesquisaGeral.h"
#include "orders/ui/FAT0001.h"
#include "orders/ui/UCopiarColarPedido.h"
#include "orders/ui/UFrmLancaProdutos.h"
#include "orders/ui/ULancaProdutosAuto.h"
#include "platform/widgets/DataGrid.h"
#include "tests/orders/EmpresaGrade.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

using namespace kivaro;
using namespace kivaro::teste;

namespace {

// Builds QStrings from UTF-8 literals so the accented messages compared below keep their
// characters.
QString S(const char* s) { return QString::fromUtf8(s); }

// Fixture over ComEmpresaGrade that clears the static dialog hooks after each test and can save
// ready-made orders.
class TelaPedido : public ComEmpresaGrade {
protected:
    void TearDown() override {
        // The hooks are static, so a scripted dialog left set here would answer the next test's
        // dialogs; the base teardown runs only after they are cleared.
        TfrmFAT0001::exibirPesquisaVarios = nullptr;
        TfrmFAT0001::exibirCopia = nullptr;
        definirExibidorPesquisa(nullptr);
        ComEmpresaGrade::TearDown();
    }
    // A saved order of customer 101, with one item unless `vazio`.
    qlonglong pedidoSalvo(bool vazio = false) {
        TDMFAT0001 m;
        novoPedido(m, 1);
        if (!vazio) {
            // Only the non-empty order gets an item and a post of the header; the empty one is
            // returned as novoPedido left it.
            item(m, S("X"), 2, S("A"), S("P"));
            m.cdsTABM1.post();
        }
        // The code is read from the header record still current in the data module.
        return m.cdsTABM1.value(S("CODIGO")).toLongLong();
    }
};

} // namespace

TEST_F(TelaPedido, AnOrderWithoutItemsCannotBeLeftBySearchQuickSearchOrClose) {
    const qlonglong comItens = pedidoSalvo();
    const qlonglong vazio = pedidoSalvo(true);
    TfrmFAT0001 tela;
    // The window lives on the stack, so delete-on-close is turned off; a successful close would
    // otherwise make Qt delete a stack object.
    tela.setAttribute(Qt::WA_DeleteOnClose, false);
    tela.show();
    // The empty order is open, so every way out of it below must be refused.
    tela.AbrirPedido(vazio);
    const QString regra = S("Os ítens não foram informados! ( Apague o registro para sair ).");
    // The general search is scripted to reject, so if F10 reached it, the search would return
    // without choosing a record.
    definirExibidorPesquisa([](TfrmPesquisaGeral&) { return int(QDialog::Rejected); });

    struct Caso {
        const char* nome;
        std::function<void()> comando;
    };
    const Caso casos[] = {
        {"quick search", [&] { tela.mePesquisa->setText(QString::number(comItens)); tela.spPesquisaRapida->click(); }},
        {"search window", [&] { QTest::keyClick(&tela, Qt::Key_F10); }},
        {"close", [&] { EXPECT_FALSE(tela.close()); }},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // The message log is cleared per case, so the check sees only what that one command
        // produced.
        dialogos().limpar();
        c.comando();
        // Exactly one message, the rule, and the current header is still the empty order; the
        // close case also checks that close() returns false.
        EXPECT_EQ(textos(), QStringList{regra});
        EXPECT_EQ(tela.DM().cdsTABM1.value(S("CODIGO")).toLongLong(), vazio);
    }
    // Deleting it is the way out.
    dialogos().limpar();
    // Once the empty order is deleted, the same quick search moves to the order with items.
    tela.DM().cdsTABM1.deleteRecord();
    tela.mePesquisa->setText(QString::number(comItens));
    tela.spPesquisaRapida->click();
    EXPECT_EQ(tela.DM().cdsTABM1.value(S("CODIGO")).toLongLong(), comItens);

    // A quick search for something that is not a number changes nothing.
    dialogos().limpar();
    // A code that is not an integer gives a conversion message and leaves the current order
    // unchanged.
    tela.mePesquisa->setText(S("12a"));
    tela.spPesquisaRapida->click();
    EXPECT_EQ(textos(), QStringList{S("'12a' não é um valor inteiro válido")});
    EXPECT_EQ(tela.DM().cdsTABM1.value(S("CODIGO")).toLongLong(), comItens);
}

TEST_F(TelaPedido, ItemColumnsAndCommandsFollowTheSettings) {
    struct Caso {
        const char* cor;
        const char* tam;
        const char* extras;  // DESCONTOITENS, DEVOLVERITEM, TABPRECOITEM, DESCRVENDA
        QStringList colunas;
        bool grade;
    };
    const QStringList base{S("PRODUTO"), S("NOMEPRODUTO")};
    const Caso casos[] = {
        {"N", "N", "NNNN", {S("PRODUTO"), S("NOMEPRODUTO"), S("UNIDADE"), S("QTDE"), S("VLRUNIT"), S("calcTotalItem")}, false},
        {"S", "N", "NNNN",
         {S("PRODUTO"), S("NOMEPRODUTO"), S("CODCOR"), S("NOMECOR"), S("UNIDADE"), S("QTDE"), S("VLRUNIT"), S("calcTotalItem")},
         false},
        {"S", "S", "SSSS",
         {S("PRODUTO"), S("NOMEPRODUTO"), S("CODCOR"), S("NOMECOR"), S("CODTAMANHO"), S("UNIDADE"), S("QTDE"), S("VLRUNIT"),
          S("DESCONTO"), S("calcTotalItem"), S("DEVOLVEU"), S("CODTABPRECO"), S("NOMETABPRECO"), S("DESCRICAO")},
         true},
    };
    for (const Caso& c : casos) {
        // The trace label joins the flags, for example "SSSSSS" for the third case.
        SCOPED_TRACE(std::string(c.cor) + c.tam + c.extras);
        parametro(S("USACOR"), S(c.cor));
        parametro(S("USATAMANHO"), S(c.tam));
        const char* nomes[] = {"DESCONTOITENS", "DEVOLVERITEM", "TABPRECOITEM", "DESCRVENDA"};
        // Each character of extras sets one parameter, in the order of nomes; for example "NNNN"
        // sets all four to N.
        for (int i = 0; i < 4; ++i) parametro(S(nomes[i]), QString(QLatin1Char(c.extras[i])));
        // The window is built after the parameters are written, and its grid columns are checked
        // right away, without show.
        TfrmFAT0001 tela;
        tela.setAttribute(Qt::WA_DeleteOnClose, false);
        EXPECT_EQ(tela.grdItens_ds2->model()->columns(), c.colunas);
        // isVisibleTo checks visibility relative to the window, which works although the window
        // itself is never shown.
        EXPECT_EQ(tela.btnMostraGrade->isVisibleTo(&tela), c.grade);
        EXPECT_TRUE(tela.pnlTabPreco->isVisibleTo(&tela));
        // Column 1 is NOMEPRODUTO in every case, and its width is 250.
        EXPECT_EQ(tela.grdItens_ds2->view()->columnWidth(1), 250);
    }
    // Without an active price table the price-table row is hidden.
    sql(S("UPDATE CAD0028 SET ATIVO = 'N'"));
    // The window is built after the update, so it sees no active row in CAD0028.
    TfrmFAT0001 tela;
    tela.setAttribute(Qt::WA_DeleteOnClose, false);
    EXPECT_FALSE(tela.pnlTabPreco->isVisibleTo(&tela));
}

TEST_F(TelaPedido, MostraGradeTwiceGivesOneWindowAndClosingTheOrderClosesIt) {
    const qlonglong numero = pedidoSalvo();
    // QPointer becomes null when its object is destroyed, so these two detect that both entry
    // windows died with the order window.
    QPointer<TfrmLancaProdutos> grade;
    QPointer<TfrmLancaProdutosAuto> automatico;
    {
        // The order window is created with new and never deleted here; the test relies on close
        // and the deferred-delete flush to destroy it and its children.
        auto* janela = new TfrmFAT0001;
        TfrmFAT0001& tela = *janela;
        tela.show();
        tela.AbrirPedido(numero);
        tela.btnMostraGrade->click();
        grade = tela.frmLancaProdutos;
        ASSERT_TRUE(grade);
        EXPECT_EQ(grade->DM().produto(), S("X"));
        // The grid window is minimized so that the second click must both reuse it and restore it.
        grade->showMinimized();
        tela.btnMostraGrade->click();
        EXPECT_EQ(tela.frmLancaProdutos, grade);
        EXPECT_FALSE(grade->isMinimized());
        EXPECT_EQ(tela.findChildren<TfrmLancaProdutos*>().size(), 1);
        // Two clicks on the automatic entry must still leave a single child window of that type.
        tela.btnLancarAuto->click();
        tela.btnLancarAuto->click();
        automatico = tela.frmLancaProdutosAuto;
        EXPECT_EQ(tela.findChildren<TfrmLancaProdutosAuto*>().size(), 1);
        ASSERT_TRUE(tela.close());
        // With no running event loop, pending deleteLater calls only run when DeferredDelete
        // events are flushed by hand.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_FALSE(grade);
    EXPECT_FALSE(automatico);
}

TEST_F(TelaPedido, PesqVariosOffersTheRowsOfTheSettingsAndAddsTheTickedOnes) {
    struct Caso {
        const char* cor;
        const char* tam;
        QStringList oferecidos;   // rows of product X
        QStringList itens;        // what ticking every row of X gives
    };
    const Caso casos[] = {
        {"N", "N", {S("X")}, {S("X//=1@50")}},
        {"N", "S", {S("X//P"), S("X//M"), S("X//G")}, {S("X//P=1@75.15"), S("X//M=1@50"), S("X//G=1@50")}},
        {"S", "S", {S("X/A/P"), S("X/A/M"), S("X/A/G"), S("X/B/P"), S("X/B/M")},
         {S("X/A/P=1@50"), S("X/A/M=1@50"), S("X/A/G=1@50"), S("X/B/P=1@75.15"), S("X/B/M=1@40")}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.cor) + c.tam);
        parametro(S("USACOR"), S(c.cor));
        parametro(S("USATAMANHO"), S(c.tam));
        // The branch data is reloaded after the parameters change and before the order and window
        // are made.
        dm.CarregaDadosFilial();
        const qlonglong numero = pedidoSalvo(true);
        TfrmFAT0001 tela;
        tela.setAttribute(Qt::WA_DeleteOnClose, false);
        tela.show();
        tela.AbrirPedido(numero);
        QStringList oferecidos;
        // The hook checks the search action, loads the rows and labels each row of X like
        // oferecidos: "X" alone when neither column exists, otherwise "X/color/size" with an empty
        // part for a missing column, e.g. "X//P" with sizes only.
        TfrmFAT0001::exibirPesquisaVarios = [&](TfrmPesquisaGeral& j) {
            EXPECT_EQ(j.FsAcao, S("PesquisaVariosProduto"));
            j.Carregar();
            RecordSet& p = j.cdsPesquisa;
            const int fCor = p.fieldIndex(S("CODCOR")), fTam = p.fieldIndex(S("CODTAMANHO"));
            for (int r = 0; r < p.recordCount(); ++r) {
                if (p.valueAt(r, p.fieldIndex(S("PRODUTO"))).toString() != S("X")) continue;
                QString linha = S("X");
                if (fCor >= 0 || fTam >= 0)
                    linha += S("/") + (fCor >= 0 ? p.valueAt(r, fCor).toString() : QString()) + S("/") +
                             (fTam >= 0 ? p.valueAt(r, fTam).toString() : QString());
                oferecidos << linha;
                // Columns without a mask show their values as stored.
                QStringList mostrados;
                for (int col = 0; col < j.grid->model()->columnCount(); ++col)
                    mostrados << j.grid->model()->index(r, col).data(Qt::DisplayRole).toString();
                EXPECT_TRUE(mostrados.contains(S("X"))) << mostrados.join(S("|")).toStdString();
                // Every row of X is ticked and the dialog accepted, so the window must add one
                // item per ticked row.
                j.grid->model()->setTicked(r, true);
            }
            return int(QDialog::Accepted);
        };
        tela.btnPesqVarios->click();
        QStringList esperado = c.oferecidos;
        // Both lists are sorted because the order of the search rows is not part of the check.
        std::sort(esperado.begin(), esperado.end());
        std::sort(oferecidos.begin(), oferecidos.end());
        EXPECT_EQ(oferecidos, esperado);
        QStringList gravados = itensGravados(numero);
        std::sort(gravados.begin(), gravados.end());
        QStringList itens = c.itens;
        std::sort(itens.begin(), itens.end());
        // The message log is added to the failure output to show why items were missing.
        EXPECT_EQ(gravados, itens) << textos().join(S(" | ")).toStdString();
        // Any pending edit of the header is ended before the window goes out of scope at the end
        // of the iteration.
        tela.DM().cdsTABM1.checkBrowseMode();
    }
}

TEST_F(TelaPedido, ASentOrderRefusesEveryEditingCommand) {
    const qlonglong numero = pedidoSalvo();
    // The order is marked as sent straight in the table, then opened in the window.
    sql(S("UPDATE FAT0001 SET ENVIADOEMPRESA = 'S' WHERE CODIGO = ?"), {numero});
    TfrmFAT0001 tela;
    tela.setAttribute(Qt::WA_DeleteOnClose, false);
    tela.show();
    tela.AbrirPedido(numero);
    // If the multi-search opened despite the block, this hook fails the test.
    TfrmFAT0001::exibirPesquisaVarios = [](TfrmPesquisaGeral&) -> int {
        ADD_FAILURE() << "the search must not open";
        return QDialog::Rejected;
    };
    for (QAbstractButton* b : std::initializer_list<QAbstractButton*>{tela.btnPesqVarios, tela.btnLancarAuto}) {
        dialogos().limpar();
        b->click();
        EXPECT_EQ(textos(), QStringList{S("Pedido já enviado para a empresa.")});
    }
    // The refused automatic entry must not have created its window.
    EXPECT_FALSE(tela.frmLancaProdutosAuto);
    dialogos().limpar();
    QTest::keyClick(&tela, Qt::Key_F7);
    // F7 must not put the header into edit mode, and it shows the same message.
    EXPECT_FALSE(tela.DM().cdsTABM1.editing());
    EXPECT_EQ(textos(), QStringList{S("Pedido já enviado para a empresa.")});
}

TEST_F(TelaPedido, CopyWindowKeepsAnEmptyDestinationAndUsesTheCustomerChosenLast) {
    const qlonglong numero = pedidoSalvo();
    {
        TfrmCopiarColarPedido copia(S("P"), S("CLIENTE UM"), 101, numero);
        copia.show();
        // The origin code is shown padded to 10 digits with zeros (42 gives "0000000042"), and
        // customer 101 is shown in 6 digits as "000101".
        EXPECT_EQ(copia.edtCodigoOrigem->text(), S("%1").arg(numero, 10, 10, QLatin1Char('0')));
        EXPECT_EQ(copia.edtClienteOrigem->text(), S("000101"));
        // OK without a destination customer shows a message and keeps the dialog open.
        copia.btnOK->click();
        EXPECT_EQ(textos(), QStringList{S("Informe um código do cliente")});
        EXPECT_TRUE(copia.isVisible());

        // The search chooses person 4, then number 103 is typed: 103 wins.
        definirExibidorPesquisa([](TfrmPesquisaGeral& j) {
            j.FvValorRetorno = 4;
            return int(QDialog::Accepted);
        });
        copia.spdbtnPesqCliente->click();
        EXPECT_EQ(copia.edtNomeCliente->text(), S("CLIENTE QUATRO"));
        // Key events only reach the line edit once the dialog is the active window.
        QApplication::setActiveWindow(&copia);
        copia.edtCliente->setFocus();
        copia.edtCliente->selectAll();
        QTest::keyClicks(copia.edtCliente, S("103"));
        // Tab leaves the field, and leaving it looks up the typed customer and replaces the name
        // taken from the search.
        QTest::keyClick(copia.edtCliente, Qt::Key_Tab);
        EXPECT_EQ(copia.edtNomeCliente->text(), S("CLIENTE TRES"));
        dialogos().limpar();
        copia.btnOK->click();
        EXPECT_EQ(textos(), QStringList{S("Cópia realizada com sucesso.")});
        ASSERT_GT(copia.FiCodPedidoNovo, 0);
        EXPECT_EQ(copia.result(), int(QDialog::Accepted));
        // The new order belongs to person 3, the one behind code 103, not to person 4 from the
        // search.
        EXPECT_EQ(valorUnico(S("SELECT CODPESSOA FROM FAT0001 WHERE CODIGO = ?"), {copia.FiCodPedidoNovo}).toInt(), 3);
    }
    // From the order window: the new order is opened.
    TfrmFAT0001 tela;
    tela.setAttribute(Qt::WA_DeleteOnClose, false);
    tela.show();
    tela.AbrirPedido(numero);
    // The hook drives the copy dialog without showing it: it types 104, runs the leave-field
    // lookup and confirms, then hands back the dialog's result.
    TfrmFAT0001::exibirCopia = [](QDialog& d) {
        auto& c = static_cast<TfrmCopiarColarPedido&>(d);
        c.edtCliente->setText(S("104"));
        c.SaiCliente();
        c.Confirmar();
        return c.result();
    };
    tela.spCopiarColar->click();
    // The window has switched to the new order, owned by person 4, with the one item copied.
    const qlonglong novo = tela.DM().cdsTABM1.value(S("CODIGO")).toLongLong();
    EXPECT_NE(novo, numero);
    EXPECT_EQ(tela.DM().cdsTABM1.value(S("CODPESSOA")).toInt(), 4);
    EXPECT_EQ(tela.DM().cdsTABD1.recordCount(), 1);
}

TEST_F(TelaPedido, MatrixIsTypedFromTheKeyboardSkippingSuspendedCells) {
    const qlonglong numero = pedidoSalvo();
    TfrmFAT0001 tela;
    tela.setAttribute(Qt::WA_DeleteOnClose, false);
    tela.show();
    tela.AbrirPedido(numero);
    tela.btnMostraGrade->click();
    TfrmLancaProdutos* g = tela.frmLancaProdutos;
    ASSERT_TRUE(g);
    QTableView* v = g->grdMatriz->view();
    // The matrix window is made active and its view focused so typed keys reach the cells.
    QApplication::setActiveWindow(g);
    v->setFocus();
    // Starts on (A, P), which holds the order's 2.
    EXPECT_EQ(v->currentIndex().row(), 0);
    EXPECT_EQ(v->currentIndex().column(), 1);
    EXPECT_EQ(g->lblPreco->text(), S("Preço: 50,00"));
    // Keys go to whichever widget has focus, which becomes the cell editor once typing starts; fim
    // then ends the cell.
    auto digitar = [&](const char* texto, Qt::Key fim) {
        QTest::keyClicks(QApplication::focusWidget(), S(texto));
        QTest::keyClick(QApplication::focusWidget(), fim);
    };
    // Row A: 3, 1, 1; Enter after G wraps to (B, P); Tab from (B, M) skips the
    // suspended (B, G) and stays.
    digitar("3", Qt::Key_Return);
    digitar("1", Qt::Key_Tab);
    digitar("1", Qt::Key_Return);
    EXPECT_EQ(v->currentIndex().row(), 1);
    EXPECT_EQ(v->currentIndex().column(), 1);
    EXPECT_EQ(g->lblPreco->text(), S("Preço: 75,15"));
    digitar("2", Qt::Key_Return);
    digitar("4", Qt::Key_Tab);
    // After Tab from (B, M), the cursor stays in column 2.
    EXPECT_EQ(v->currentIndex().column(), 2);
    QTest::keyClick(v, Qt::Key_Right);
    EXPECT_EQ(v->currentIndex().column(), 2) << "the suspended cell is skipped";
    // Row B is 2 × 75.15 + 4 × 40 = 310.30 with quantity 6; the total is 3 + 1 + 1 + 2 + 4 = 11,
    // and the value is 250 + 310.30 = 560.30.
    EXPECT_EQ(g->lblTotais->text(), S("Linha BRANCO: Qtde 6,00 — Valor 310,30     Total: Qtde 11,00 — Valor 560,30"));

    dialogos().limpar();
    // F8 writes the matrix quantities into the order items.
    QTest::keyClick(v, Qt::Key_F8);
    EXPECT_EQ(textos(), QStringList{S("Quantidades adicionadas.")});
    tela.DM().cdsTABM1.post();
    // (A, P) ends at 3, the typed value, not 2 + 3; posting the header stores the items.
    EXPECT_EQ(itensGravados(numero), (QStringList{S("X/A/P=3@50"), S("X/A/M=1@50"), S("X/A/G=1@50"), S("X/B/P=2@75.15"),
                                                  S("X/B/M=4@40")}));
    QPointer<TfrmLancaProdutos> guarda = g;
    // Escape closes the matrix window, and the flush of deferred deletes must destroy it.
    QTest::keyClick(v, Qt::Key_Escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(guarda);
}
