// The customer window as the representative uses it, under the offscreen
// platform: Ctrl+F2 opens it, a new customer with a phone and a principal
// address is typed in and saved, and the customer search finds it again.
#include "app/Aplicacao.h"
#include "app/RegistroTelas.h"
#include "app/UPrincipal.h"
#include "common/AdaptadoresRecordSet.h"
#include "common/ui/UFuncPesquisa.h"
#include "common/ui/UPesquisaGeral.h"
#include "db/UBD.h"
#include "db/UDMPrincipal.h"
#include "platform/widgets/DataGrid.h"
#include "registers/ui/CAD0014.h"
#include "tests/support/BancoDeTeste.h"

#include "platform/widgets/DataControls.h"

#include <QApplication>
#include <QLineEdit>
#include <QMdiArea>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace kivaro;

namespace {

// Each test gets a fresh database from banco and its own main data module dm, reached by the
// screens through the global DMPrincipal.
class TelaClientes : public ::testing::Test {
protected:
    void SetUp() override {
        // The global is pointed at dm before the seeding and cleared in TearDown, so no later test
        // reaches a destroyed module.
        DMPrincipal = &dm;
        dm.Criar();
        ligarFormatosRecordSet();
        executarSQL("INSERT INTO CONFIG (CODDISPOSITIVO) VALUES ('AB12')");
        // Sets representative 77. The saved customer is later expected to carry REPRESCLI 77.
        executarSQL("UPDATE SIS0001 SET CODREPRES = 77, ALTERAFORMAPGTO = 'N'");
        executarSQL("INSERT INTO CAD0005 (UF, NOME) VALUES ('SC', 'Santa Catarina')");
        // Seeds a city with CEP 88000000. Typing that CEP in the address grid later fills
        // "Florianópolis".
        executarSQL("INSERT INTO CAD0006 (CODIGO, NOME, UF, CEP) VALUES (4205407, 'Florianópolis', 'SC', '88000000')");
        executarSQL("INSERT INTO CAD0011 (CODIGO, CLIENTE, NOME, NOMEFANTASIA, CNPJ_CPF, TIPOPESSOA, ATIVO, BLOQUEADO) "
                    "VALUES (1, 123, 'Loja da Empresa', 'Loja', '11444777000161', 'J', 'S', 'N')");
        executarSQL("INSERT INTO FIN0001 (CODIGO, PARCELA, CODPESSOA, DUPLICATA, DTEMISSAO, DTVENCTO, VLRRECEBER) VALUES "
                    "(900, 1, 1, '900/1', '2024-01-10', '2024-02-10', 250.75)");
        // Sets the customer-code counter to 10 before the new customer is saved.
        executarSQL("UPDATE CAD0000 SET VALOR = 10 WHERE CODIGO = 'AI_CAD0011_CODIGO'");
        dm.CarregaDadosFilial();
        RegistrarTelas();
    }
    void TearDown() override {
        // Removes the search display hook installed during the test, so the next test starts
        // without it.
        definirExibidorPesquisa(nullptr);
        DMPrincipal = nullptr;
    }

    // Types a text key by key (accented letters as their own key events).
    static void teclar(QWidget* w, const QString& texto) {
        // Characters below 128 are sent as ordinary Latin-1 keys. Others, such as 'ç' in
        // "Açougue", go as a Key_unknown event carrying the character as its text.
        for (QChar c : texto) {
            if (c.unicode() < 128) QTest::keyClick(w, c.toLatin1());
            else QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
    }

    // The quick search box: the company's customer number and Enter.
    static void pesquisaRapida(TfrmCAD0014* tela, const char* numero) {
        // Clears the box first, so the number replaces any earlier search instead of being
        // appended to it.
        tela->mePesquisa->setFocus();
        tela->mePesquisa->clear();
        QTest::keyClicks(tela->mePesquisa, numero);
        QTest::keyClick(tela->mePesquisa, Qt::Key_Return);
    }

    // Types `texto` into a grid cell: the first key opens the cell's editor,
    // the rest goes to the editor, Tab leaves it.
    static void digitarCelula(DataGrid* g, const char* campo, const QString& texto) {
        QTableView* v = g->view();
        v->setFocus();
        // The row is the record set's current record: recNo counts from 1, so record 1 is row 0.
        // The column is the one bound to the named field.
        v->setCurrentIndex(g->model()->index(g->model()->recordSet()->recNo() - 1, g->model()->columnOf(QString::fromLatin1(campo))));
        teclar(v, texto.left(1));
        QWidget* editor = QApplication::focusWidget();
        // If the first key opened no editor, focus is still on the view. The fatal assertion then
        // ends this helper before the rest of the text is typed.
        ASSERT_NE(editor, v) << campo << ": no editor opened";
        teclar(editor, texto.mid(1));
        QTest::keyClick(editor, Qt::Key_Tab);
    }

    // Declared before dm, so the test database is built before dm and destroyed after it.
    teste::BancoDeTeste banco;
    TDMPrincipal dm;
};

TEST_F(TelaClientes, CtrlF2CadastraEEncontraDeNovo) {
    TfrmPrincipal janela;
    // The main window must be created, shown and active before Ctrl+F2 can reach it.
    ASSERT_TRUE(janela.FormCreate());
    janela.show();
    QApplication::setActiveWindow(&janela);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&janela));

    QTest::keyClick(&janela, Qt::Key_F2, Qt::ControlModifier);
    // qobject_cast gives null if frmCAD0014 holds no window of this type, which the next line
    // reports.
    auto* tela = qobject_cast<TfrmCAD0014*>(frmCAD0014.data());
    ASSERT_NE(tela, nullptr) << "Ctrl+F2 did not open the customer window";
    EXPECT_EQ(tela->windowTitle(), "Cadastro/Consulta de Clientes");
    EXPECT_TRUE(tela->pgcCliente->isTabVisible(tela->pgcCliente->indexOf(tela->tsFinanceiro)));
    EXPECT_TRUE(tela->pgcCliente->isTabVisible(tela->pgcCliente->indexOf(tela->tsInformacoes)));

    // A company customer by its number: shown, its receivables listed.
    pesquisaRapida(tela, "123");
    EXPECT_EQ(tela->dbedtNOME_ds1->text(), "Loja da Empresa");
    // Expects exactly one row, the receivable 900/1 seeded for customer 1.
    EXPECT_EQ(tela->smdbGrid_ds4->model()->rowCount(), 1);
    EXPECT_EQ(tela->dbedtCNPJ_CPF_ds1->text(), "11.444.777/0001-61");

    // F5: a new customer; the quick search is off while typing.
    QTest::keyClick(tela->dbedtNOME_ds1, Qt::Key_F5);
    RecordSet& m = tela->DM()->cdsTABM1;
    ASSERT_EQ(m.state(), RecordState::Insert);
    EXPECT_FALSE(tela->mePesquisa->isEnabled());
    // A new customer starts as a legal person (J).
    EXPECT_TRUE(tela->rbJuridica->isChecked());
    tela->dbedtNOME_ds1->setFocus();
    teclar(tela->dbedtNOME_ds1, QStringLiteral("Açougue d'Ávila"));
    tela->dbedtCNPJ_CPF_ds1->setFocus();
    tela->dbedtCNPJ_CPF_ds1->setCursorPosition(0);
    // Lowercase letters are accepted and uppercased, and the displayed text gains the punctuation:
    // "12abc34501de35" shows as "12.ABC.345/01DE-35".
    QTest::keyClicks(tela->dbedtCNPJ_CPF_ds1, "12abc34501de35");
    EXPECT_EQ(tela->dbedtCNPJ_CPF_ds1->text(), "12.ABC.345/01DE-35");

    // A phone and a principal address through their navigators and grids.
    tela->findChild<RecordNavigator*>("dbNavigator_ds2")->button(NavButton::Insert)->click();
    digitarCelula(tela->smdbGrid_ds2, "DDD", "48");
    digitarCelula(tela->smdbGrid_ds2, "FONE", "3222-1111");
    tela->findChild<RecordNavigator*>("dbNavigator_ds3")->button(NavButton::Insert)->click();
    digitarCelula(tela->smdbGrid_ds3, "CEP", "88000000");
    digitarCelula(tela->smdbGrid_ds3, "ENDERECO", "Rua Nova");
    // The address's CEP 88000000 matches the seeded city, so the city name is filled in.
    EXPECT_EQ(tela->DM()->cdsTABD2.value("NOMECIDADE").toString(), "Florianópolis");

    // F8 saves everything.
    QTest::keyClick(tela->dbedtNOME_ds1, Qt::Key_F8);
    // No dialog at all means every save check passed.
    EXPECT_EQ(banco.dialogos().textos(), QStringList{});
    EXPECT_FALSE(m.editing());
    EXPECT_TRUE(tela->mePesquisa->isEnabled());
    // Finds the saved customer by its unpunctuated number, with CLIENTE 0 for a customer
    // registered here and REPRESCLI 77 from SIS0001. The doubled quote escapes the apostrophe in
    // SQL.
    const QVariant codigo = valorUnico("SELECT CODIGO FROM CAD0011 WHERE CNPJ_CPF = '12ABC34501DE35' AND CLIENTE = 0 "
                                       "AND ATIVO = 'S' AND NOMEFANTASIA = 'Açougue d''Ávila' AND REPRESCLI = 77");
    ASSERT_FALSE(codigo.isNull());
    // The phone was saved with type T even though no type was typed in the grid.
    EXPECT_EQ(valorUnico("SELECT DDD || ' ' || FONE || ' ' || TIPO FROM CAD0012 WHERE CODPESSOA = ?", {codigo}).toString(),
              "48 3222-1111 T");
    // The address was saved as P (principal), with the city code that the CEP brought in.
    EXPECT_EQ(valorUnico("SELECT TIPO || ' ' || ENDERECO || ' ' || CEP || ' ' || CODCIDADE FROM CAD0013 WHERE CODPESSOA = ?",
                         {codigo})
                  .toString(),
              "P Rua Nova 88000000 4205407");

    // Another customer on screen, then the customer search finds the new one by name.
    pesquisaRapida(tela, "123");
    ASSERT_EQ(tela->dbedtNOME_ds1->text(), "Loja da Empresa");
    // Replaces the search dialog's display: it sorts by the NOME column, types "Açou", confirms
    // with F8 and returns the dialog's result, with no user involved.
    definirExibidorPesquisa([](TfrmPesquisaGeral& w) {
        w.show();
        w.ClicarTitulo(w.colunaDe(QStringLiteral("NOME")), false);
        teclar(w.edtPesquisa, QStringLiteral("Açou"));
        QTest::keyClick(w.edtPesquisa, Qt::Key_F8);
        return w.result();
    });
    // F10 opens the customer search, which now runs through the hook above.
    QTest::keyClick(tela->dbedtNOME_ds1, Qt::Key_F10);
    EXPECT_EQ(m.value("CODIGO"), codigo);
    EXPECT_EQ(tela->dbedtNOME_ds1->text(), QStringLiteral("Açougue d'Ávila"));
    EXPECT_EQ(tela->dbedtCNPJ_CPF_ds1->text(), "12.ABC.345/01DE-35");
    EXPECT_EQ(tela->smdbGrid_ds2->model()->rowCount(), 1);
    EXPECT_EQ(tela->smdbGrid_ds3->model()->data(tela->smdbGrid_ds3->model()->index(0, 0)).toString(), "Principal");
    EXPECT_EQ(banco.dialogos().textos(), QStringList{});
    // Closes the child windows and runs their deferred deletions before janela and the fixture are
    // destroyed.
    janela.DestroiJanelas();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace
