// The standard data module's steps, written once and run against every data
// module built on it: the order module and the notices module.

#include "app/UDMMensagem.h"
#include "common/AdaptadoresRecordSet.h"
#include "common/UFuncoesRecordSet.h"
#include "db/UBD.h"
#include "db/UDMPrincipal.h"
#include "orders/FAT0001DM.h"
#include "platform/dialogs/Dialogs.h"
#include "tests/support/BancoDeTeste.h"

#include <gtest/gtest.h>

using namespace kivaro;

namespace {

void sql(const QString& s) { executarSQL(s); }
QString um(const QString& s) { return valorUnico(s).toString(); }

// Each module: one stored record with key 5, a change that leaves the master
// in editing, and how that change shows in memory and in the database.
struct ModuloPedido {
    using Modulo = TDMFAT0001;
    static void preparar() {
        sql(QStringLiteral("INSERT INTO CAD0038 (CODIGO, NOME, ATIVO) VALUES (1, 'A VISTA', 'S')"));
        sql(QStringLiteral("INSERT INTO CAD0011 (CODIGO, CLIENTE, NOME, BLOQUEADO) VALUES (3, 103, 'CLIENTE', 'N')"));
        sql(QStringLiteral("INSERT INTO CAD0030 (CODIGO, PRODUTO, NOME, CODUNIDADE, PCOVENDA, DESCONTO, ATIVO) "
                           "VALUES (10, 'P10', 'CAMISA', 'UN', 100, 0, 'S')"));
        sql(QStringLiteral("INSERT INTO FAT0001 (CODIGO, DATA, CODPESSOA, CODPRAZO, TIPO, ENVIADOEMPRESA, RASCUNHO, "
                           "VLRBRUTO, VLRLIQUIDO) VALUES (5, '2024-01-05', 3, 1, 'P', 'N', 'N', 0, 0)"));
    }
    // An item posted: the header goes into editing with new totals, the item
    // waits in the change log for the header's save.
    static void alterar(Modulo& m) {
        m.cdsTABD1.append();
        m.cdsTABD1.setValue(QStringLiteral("PRODUTO"), QStringLiteral("P10"));
        m.cdsTABD1.setValue(QStringLiteral("QTDE"), 2);
        m.cdsTABD1.post();
    }
    static QString naMemoria(Modulo& m) {
        return QString::number(m.cdsTABD1.recordCount()) + QLatin1Char('|') +
               m.cdsTABM1.value(QStringLiteral("VLRBRUTO")).toString();
    }
    static QString noBanco() {
        return um(QStringLiteral("SELECT COUNT(*) FROM FAT0002 WHERE CODPEDIDO = 5")) + QLatin1Char('|') +
               um(QStringLiteral("SELECT VLRBRUTO FROM FAT0001 WHERE CODIGO = 5"));
    }
    static RecordSet& detalhe(Modulo& m, RecordSet&) { return m.cdsTABD1; }
};

struct ModuloMensagem {
    using Modulo = TDMMensagem;
    static void preparar() {
        sql(QStringLiteral("INSERT INTO MSG (CODIGO, DATA, MSG, LIDA) VALUES (5, '2024-01-05', 'Aviso', 'N')"));
    }
    static void alterar(Modulo& m) {
        EditarCds(m.cdsTABM1);
        const bool lida = m.cdsTABM1.value(QStringLiteral("LIDA")).toString() == QLatin1String("S");
        m.cdsTABM1.setValue(QStringLiteral("LIDA"), lida ? QStringLiteral("N") : QStringLiteral("S"));
    }
    static QString naMemoria(Modulo& m) { return m.cdsTABM1.value(QStringLiteral("LIDA")).toString(); }
    static QString noBanco() { return um(QStringLiteral("SELECT LIDA FROM MSG WHERE CODIGO = 5")); }
    // The notices have no detail set: a descendant's detail takes the
    // standard handlers.
    static RecordSet& detalhe(Modulo& m, RecordSet& reserva) {
        reserva.addField(FieldDef::integer(QStringLiteral("CODIGO")));
        reserva.createDataSet();
        m.LigarEventosDetalhe(reserva);
        return reserva;
    }
};

template <class T>
class ModuloPadrao : public teste::ComBanco {
protected:
    using Modulo = typename T::Modulo;

    void SetUp() override {
        sql(QStringLiteral("INSERT INTO CONFIG (CODDISPOSITIVO) VALUES ('AB12')"));
        T::preparar();
        DMPrincipal = &principal;
        principal.CarregaDadosFilial();
    }
    void TearDown() override { DMPrincipal = nullptr; }

    DialogsDeTeste& dialogos() { return banco.dialogos(); }
    // The operation log as "operation|key|module" rows.
    static QStringList log() {
        QSqlQuery q = executarSQL(QStringLiteral("SELECT OPERACAO, VALORCHAVE, MODULO FROM SIS0005 ORDER BY ROWID"));
        QStringList linhas;
        while (q.next())
            linhas << q.value(0).toString() + QLatin1Char('|') + q.value(1).toString() + QLatin1Char('|') +
                          q.value(2).toString();
        return linhas;
    }
    // The database refuses every `operacao` (UPDATE, DELETE) on the module's table.
    static void recusar(const Modulo& m, const char* operacao) {
        sql(QStringLiteral("CREATE TRIGGER recusa BEFORE %1 ON %2 BEGIN SELECT RAISE(ABORT, 'recusado'); END")
                .arg(QLatin1String(operacao), m.FsNomeTabela));
    }
    static void aceitar() { sql(QStringLiteral("DROP TRIGGER recusa")); }

    TDMPrincipal principal;
};

using Modulos = ::testing::Types<ModuloPedido, ModuloMensagem>;
TYPED_TEST_SUITE(ModuloPadrao, Modulos);

TYPED_TEST(ModuloPadrao, GravarRegistraOLogAntesDeAplicar) {
    typename TestFixture::Modulo m;
    m.PesquisaRapida(5);
    ASSERT_EQ(m.cdsTABM1.recordCount(), 1);
    const QString gravado = TypeParam::noBanco();
    const QString linha = QStringLiteral("A|5|") + m.FsModulo;

    // A save the database refuses still leaves its log row; nothing is written.
    this->recusar(m, "UPDATE");
    TypeParam::alterar(m);
    m.cdsTABM1.post();
    EXPECT_EQ(TypeParam::noBanco(), gravado);
    EXPECT_EQ(this->log(), QStringList{linha});
    EXPECT_FALSE(this->dialogos().textos().isEmpty());
    this->aceitar();
    if (m.cdsTABM1.editing()) m.cdsTABM1.cancel();

    // Accepted: the change log is applied right after the post.
    this->dialogos().limpar();
    TypeParam::alterar(m);
    const QString alterado = TypeParam::naMemoria(m);
    m.cdsTABM1.post();
    EXPECT_EQ(m.cdsTABM1.changeCount(), 0);
    EXPECT_NE(TypeParam::noBanco(), gravado);
    EXPECT_EQ(TypeParam::naMemoria(m), alterado);
    EXPECT_EQ(this->log(), (QStringList{linha, linha}));
    EXPECT_TRUE(this->dialogos().textos().isEmpty());
}

TYPED_TEST(ModuloPadrao, CancelarDescartaTodasAsAlteracoesPendentes) {
    typename TestFixture::Modulo m;
    m.PesquisaRapida(5);
    const QString antes = TypeParam::naMemoria(m);
    const QString gravado = TypeParam::noBanco();
    TypeParam::alterar(m);
    ASSERT_NE(TypeParam::naMemoria(m), antes);
    m.cdsTABM1.cancel();
    EXPECT_FALSE(m.cdsTABM1.editing());
    EXPECT_EQ(m.cdsTABM1.changeCount(), 0);
    EXPECT_EQ(TypeParam::naMemoria(m), antes);
    EXPECT_EQ(TypeParam::noBanco(), gravado);
    EXPECT_TRUE(this->log().isEmpty());
}

TYPED_TEST(ModuloPadrao, PesquisaRapida) {
    typename TestFixture::Modulo m;
    // An unknown code: the message, and an empty master.
    m.PesquisaRapida(999);
    EXPECT_EQ(this->dialogos().textos(), QStringList{QStringLiteral("Código não cadastrado")});
    EXPECT_TRUE(m.cdsTABM1.isEmpty());

    this->dialogos().limpar();
    m.PesquisaRapida(5);
    EXPECT_EQ(m.cdsTABM1.recordCount(), 1);
    EXPECT_EQ(m.cdsTABM1.value(m.FsCampoChave).toInt(), 5);

    // A pending edit is saved before the code is read again, never dropped.
    TypeParam::alterar(m);
    const QString alterado = TypeParam::naMemoria(m);
    m.PesquisaRapida(5);
    EXPECT_FALSE(m.cdsTABM1.editing());
    EXPECT_EQ(TypeParam::naMemoria(m), alterado);
    EXPECT_EQ(this->log(), QStringList{QStringLiteral("A|5|") + m.FsModulo});
    EXPECT_TRUE(this->dialogos().textos().isEmpty());
}

TYPED_TEST(ModuloPadrao, DetalheSemRegistroMestre) {
    typename TestFixture::Modulo m;
    RecordSet reserva;
    RecordSet& detalhe = TypeParam::detalhe(m, reserva);
    m.PesquisaRapida(999);
    this->dialogos().limpar();
    EXPECT_THROW(detalhe.append(), AbortSilencioso);
    EXPECT_EQ(this->dialogos().textos(), QStringList{QStringLiteral("Registro mestre não informado.")});
    EXPECT_FALSE(detalhe.editing());
}

TYPED_TEST(ModuloPadrao, ExclusaoSoRegistraOLogQuandoAcontece) {
    typename TestFixture::Modulo m;
    m.PesquisaRapida(5);
    const QString gravado = TypeParam::noBanco();

    // Refused: the record comes back and no "E" row is written.
    this->recusar(m, "DELETE");
    m.cdsTABM1.deleteRecord();
    EXPECT_EQ(TypeParam::noBanco(), gravado);
    EXPECT_EQ(m.cdsTABM1.recordCount(), 1);
    EXPECT_TRUE(this->log().isEmpty());
    EXPECT_FALSE(this->dialogos().textos().isEmpty());
    this->aceitar();

    m.cdsTABM1.deleteRecord();
    EXPECT_TRUE(m.cdsTABM1.isEmpty());
    EXPECT_EQ(um(QStringLiteral("SELECT COUNT(*) FROM ") + m.FsNomeTabela + QStringLiteral(" WHERE CODIGO = 5")),
              QStringLiteral("0"));
    EXPECT_EQ(this->log(), QStringList{QStringLiteral("E|5|") + m.FsModulo});
}

} // namespace
