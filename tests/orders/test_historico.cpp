// The sales history's data: status and period, totals, search, re-send.
#include "common/AdaptadoresRecordSet.h"
#include "db/UBD.h"
#include "db/UDMPrincipal.h"
#include "orders/UDMHistoricoVenda.h"
#include "platform/dialogs/Dialogs.h"
#include "tests/support/BancoDeTeste.h"

#include <QDate>
#include <gtest/gtest.h>

using namespace kivaro;

namespace {

// Most cases query the day kDia. SetUp points the global DMPrincipal at the fixture's main data
// module, creates it and links the record-set formats. It then inserts two customers and seven
// orders placed around that day: on the day's first and last second, half a second before the next
// day, just outside it on either side, sent and not sent, one draft, one of kind 'O' and one whose
// customer 99 is not registered. Tests call TDMHistoricoVenda::ObtemDados with the status and then
// the end date before the start date. They check the rows in cdsHistorico, the dialog texts, the
// aggregates, the search and MarcarParaReenviar. TearDown clears the global again.
const QDate kDia(2024, 3, 15);

class Historico : public teste::ComBanco {
protected:
    void SetUp() override {
        // The global is set before Criar and cleared in TearDown, so no later test sees this
        // fixture's module after it is destroyed.
        DMPrincipal = &principal;
        principal.Criar();
        ligarFormatosRecordSet();
        executarSQL("INSERT INTO CAD0011 (CODIGO, CLIENTE, NOME, CNPJ_CPF) VALUES (7, 70, 'Água Viva Ltda', '12.345.678/0001-95'),"
                    " (8, 80, 'José da Silva', '529.982.247-25')");
        // code, customer, date, sent, draft, kind, gross, net
        executarSQL("INSERT INTO FAT0001 (CODIGO, CODPESSOA, DATA, ENVIADOEMPRESA, RASCUNHO, TIPO, VLRBRUTO, VLRLIQUIDO, "
                    "VLRFATURADO, NUMTALAO) VALUES "
                    "(1, 7, '2024-03-14 23:59:59', 'N', 'N', 'P', 10, 9, 0, 'T1'),"
                    "(2, 7, '2024-03-15 00:00:00', 'N', 'N', 'P', 100, 90, 0, 'T2'),"
                    "(3, 8, '2024-03-15 12:30:00', 'S', 'N', 'P', 200.5, 180.25, 50, 'T3'),"
                    "(4, 8, '2024-03-15 23:59:59', 'S', 'N', 'O', 1000, 1000, 0, 'T4'),"
                    "(5, 7, '2024-03-15 23:59:59.500', 'N', 'S', 'P', 5, 5, 0, 'T5'),"
                    "(6, 8, '2024-03-16 00:00:00', 'N', 'N', 'P', 7, 7, 0, 'T6'),"
                    "(7, 99, '2024-03-15 10:00:00', 'N', 'N', 'P', 3, 3, 0, 'T7')");  // customer missing
    }
    void TearDown() override { DMPrincipal = nullptr; }

    QStringList codigos() {
        QStringList r;
        RecordSet& h = dm.cdsHistorico;
        // The loop walks the whole set from first to eof. The codes are sorted, so the comparisons
        // do not depend on the order in which the query returns rows; every code here has one
        // digit, so string order is numeric order.
        for (h.first(); !h.eof(); h.next()) r << h.field("CODIGO").asString();
        r.sort();
        return r;
    }

    TDMPrincipal principal;
    TDMHistoricoVenda dm;
};

} // namespace

TEST_F(Historico, StatusEPeriodo) {
    struct {
        const char* status;
        QDate ini, fim;
        QStringList esperados;
    } casos[] = {
        // The same day: its first and last second, a fraction of the last one too.
        {"Todos", kDia, kDia, {"2", "3", "4", "5"}},
        {"Não enviados", kDia, kDia, {"2", "5"}},
        {"Enviados", kDia, kDia, {"3", "4"}},
        {"Rascunho", kDia, kDia, {"5"}},  // drafts whatever their sending status
        {"Todos", kDia.addDays(-1), kDia.addDays(1), {"1", "2", "3", "4", "5", "6"}},
        {"Todos", QDate(2025, 1, 1), QDate(2025, 1, 2), {}},
    };
    // Dialogs are cleared for each case, so the "no data" message of an empty case does not carry
    // into the next.
    for (const auto& c : casos) {
        banco.dialogos().limpar();
        // The arguments are the status, then fim, then ini. Order 7 never appears, because
        // customer 99 does not exist. Order 1, at 23:59:59 on the 14th, and order 6, at 00:00 on
        // the 16th, fall outside the single day.
        ASSERT_TRUE(dm.ObtemDados(c.status, c.fim, c.ini)) << c.status;
        EXPECT_EQ(codigos(), c.esperados) << c.status << " " << c.ini.toString().toStdString();
        // An empty result produces exactly one message. A result with rows produces none.
        EXPECT_EQ(banco.dialogos().textos(),
                  c.esperados.isEmpty() ? QStringList{"Não há dados para exibir"} : QStringList{})
            << c.status;
    }
}

TEST_F(Historico, PeriodoInvalidoNaoLe) {
    struct {
        QDate ini, fim;
        const char* mensagem;
    } casos[] = {
        {QDate(), kDia, "A data inicial deve ser informada."},
        {kDia, QDate(), "A data final deve ser informada."},
        {kDia.addDays(1), kDia, "A data inicial não deve ser maior que a data final."},
    };
    for (const auto& c : casos) {
        banco.dialogos().limpar();
        // As above, the end date comes before the start date, so the first case passes a null ini.
        EXPECT_FALSE(dm.ObtemDados("Todos", c.fim, c.ini));
        EXPECT_EQ(banco.dialogos().textos(), QStringList{c.mensagem});
        // After a refusal the list is either closed or empty, so no earlier rows stay visible.
        EXPECT_FALSE(dm.cdsHistorico.active() && !dm.cdsHistorico.isEmpty());
    }
}

TEST_F(Historico, TotaisEFormatos) {
    // Sent orders on the day are 3 and 4. Gross is 200.5 + 1000 = 1200.5, net is 180.25 + 1000 =
    // 1180.25, and the invoiced total is 50 + 0 = 50.
    ASSERT_TRUE(dm.ObtemDados("Enviados", kDia, kDia));
    RecordSet& h = dm.cdsHistorico;
    EXPECT_DOUBLE_EQ(h.aggregateValue("agrVLRBRUTO").toDouble(), 1200.5);
    EXPECT_DOUBLE_EQ(h.aggregateValue("agrVLRLIQUIDO").toDouble(), 1180.25);
    EXPECT_DOUBLE_EQ(h.aggregateValue("agrVLRFATURADO").toDouble(), 50);
    h.locate("CODIGO", {3});
    // The order code is padded to nine digits and the customer number to six. The date shows
    // without its time, and the flag 'S' shows as Sim.
    EXPECT_EQ(h.field("CODIGO").displayText(), "000000003");
    EXPECT_EQ(h.field("CLIENTE").displayText(), "000080");
    EXPECT_EQ(h.field("DATA").displayText(), "15/03/2024");
    EXPECT_EQ(h.field("ENVIADOEMPRESA").displayText(), "Sim");
}

TEST_F(Historico, Pesquisa) {
    // The range runs from the 14th to the 16th: all six orders that have a registered customer.
    ASSERT_TRUE(dm.ObtemDados("Todos", kDia.addDays(1), kDia.addDays(-1)));
    // Before a column is chosen nothing can be searched.
    EXPECT_FALSE(dm.Pesquisar("jo"));
    dm.FsCampoPesquisa = "NOME";
    // "jo" finds "José da Silva" even though its case differs, so the match ignores case.
    EXPECT_TRUE(dm.Pesquisar("jo"));
    EXPECT_EQ(dm.cdsHistorico.field("NOME").asString(), "José da Silva");
    // A text that matches nothing still returns true, unlike an empty column or a bad value.
    EXPECT_TRUE(dm.Pesquisar("xyz")) << "a text not found is no error";
    dm.FsCampoPesquisa = "CODIGO";
    EXPECT_TRUE(dm.Pesquisar("6"));
    // CodigoAtual reads the code of the row the search moved to.
    EXPECT_EQ(dm.CodigoAtual(), 6);
    EXPECT_FALSE(dm.Pesquisar("abc")) << "letters in a number column";

    dm.FsCampoPesquisa = "DATA";
    // FiltrarData keeps the orders of the given day. A null date removes the filter, and all six
    // rows are back.
    dm.FiltrarData(kDia);
    EXPECT_EQ(codigos(), (QStringList{"2", "3", "4", "5"}));
    dm.FiltrarData(QDate());
    EXPECT_EQ(codigos().size(), 6);
}

TEST_F(Historico, Reenvio) {
    ASSERT_TRUE(dm.ObtemDados("Todos", kDia, kDia));
    RecordSet& h = dm.cdsHistorico;
    // Counts the rows of SIS0005, where the re-send writes its log entry.
    auto logs = [] { return valorUnico("SELECT COUNT(*) FROM SIS0005").toInt(); };

    // Not sent: only informs.
    h.locate("CODIGO", {2});
    // Order 2 was never sent: the call returns false, informs the user and writes no log.
    EXPECT_FALSE(dm.MarcarParaReenviar());
    EXPECT_EQ(banco.dialogos().textos(), QStringList{"Esse pedido não foi enviado para a empresa!"});
    EXPECT_EQ(logs(), 0);

    // Sent, answered No: nothing changes.
    banco.dialogos().limpar();
    h.locate("CODIGO", {3});
    // The queued No answers the confirmation, so ENVIADOEMPRESA stays 'S'.
    banco.dialogos().responder(BotaoNao);
    EXPECT_FALSE(dm.MarcarParaReenviar());
    EXPECT_EQ(valorUnico("SELECT ENVIADOEMPRESA FROM FAT0001 WHERE CODIGO = 3").toString(), "S");

    // Sent, answered Yes: flag reset, one log entry, the list read again on the same order.
    banco.dialogos().limpar();
    // With no answer queued after limpar, the confirmation goes through. Two messages follow: the
    // question and the notice.
    EXPECT_TRUE(dm.MarcarParaReenviar());
    EXPECT_EQ(banco.dialogos().textos(), (QStringList{"Tem certeza que deseja marcar o pedido como não enviado?",
                                                      "Pedido pronto para reenviar. Clique no menu Sincronizar"}));
    EXPECT_EQ(valorUnico("SELECT ENVIADOEMPRESA FROM FAT0001 WHERE CODIGO = 3").toString(), "N");
    EXPECT_EQ(logs(), 1);
    // The log row is checked as a whole: operation A, module FAT0001, an empty key (a null is
    // turned into '' by COALESCE) and a description ending in today's date as dd/MM/yyyy.
    EXPECT_EQ(valorUnico("SELECT OPERACAO || '|' || MODULO || '|' || COALESCE(VALORCHAVE, '') || '|' || DESCRICAO FROM SIS0005")
                  .toString(),
              "A|FAT0001||Marcou o pedido para ser reenviado em: " + QDate::currentDate().toString("dd/MM/yyyy"));
    // The list is read again, but the cursor stays on order 3, which now shows Não.
    EXPECT_EQ(dm.CodigoAtual(), 3);
    EXPECT_EQ(h.field("ENVIADOEMPRESA").displayText(), "Não");
}
