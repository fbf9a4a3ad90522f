// The customer register's data: loading with phones, addresses and
// receivables, the field checks, the save steps and their refusals, the
// duplicate number rule, deletion, and a write that fails halfway through the
// details, on a fresh database.
#include "common/AdaptadoresRecordSet.h"
#include "db/UBD.h"
#include "db/UDMPrincipal.h"
#include "registers/CAD0014DM.h"
#include "tests/support/BancoDeTeste.h"

#include <QSqlRecord>
#include <functional>
#include <gtest/gtest.h>

using namespace kivaro;

namespace {

// Returns a query's single value as text, with "~" for SQL NULL, so an expected value can tell
// NULL apart from empty.
QString um(const QString& sql) {
    const QVariant v = valorUnico(sql);
    return v.isNull() ? QStringLiteral("~") : v.toString();
}

// Returns every row with its columns joined by '|' and NULL written as "~". For example, phone 1
// of a customer whose address has no NUMERO gives "1|~".
QStringList linhas(const QString& sql) {
    QSqlQuery q = executarSQL(sql);
    QStringList r;
    while (q.next()) {
        QStringList c;
        for (int i = 0; i < q.record().count(); ++i) c << (q.value(i).isNull() ? QStringLiteral("~") : q.value(i).toString());
        r << c.join(QLatin1Char('|'));
    }
    return r;
}

// The fixture on teste::ComBanco supplies banco and its dialog log. Each test starts with the rows
// seeded below and no messages recorded.
class Clientes : public teste::ComBanco {
protected:
    void SetUp() override {
        ligarFormatosRecordSet();
        DMPrincipal = &dm;
        // Representative 77 is expected as REPRESCLI on every new customer.
        executarSQL("UPDATE SIS0001 SET CODREPRES = 77");
        executarSQL("INSERT INTO CAD0005 (UF, NOME) VALUES ('SC', 'Santa Catarina'), ('SP', 'São Paulo')");
        executarSQL("INSERT INTO CAD0006 (CODIGO, NOME, UF, CEP) VALUES (4205407, 'Florianópolis', 'SC', '88000000'), "
                    "(3550308, 'São Paulo', 'SP', '01000000')");
        // Term 1 is active and term 2 inactive. ChecagensAoDigitar relies on this to accept the
        // first and refuse the second.
        executarSQL("INSERT INTO CAD0038 (CODIGO, NOME, ATIVO) VALUES (1, 'A vista', 'S'), (2, 'Antigo', 'N')");
        executarSQL("INSERT INTO CAD0028 (CODIGO, NOME, ATIVO) VALUES ('T1', 'Tabela varejo', 'S')");
        // A company customer (CLIENTE 123) with its lists, one registered here,
        // and an inactive company customer.
        executarSQL("INSERT INTO CAD0011 (CODIGO, CLIENTE, NOME, NOMEFANTASIA, CNPJ_CPF, TIPOPESSOA, ATIVO, BLOQUEADO) "
                    "VALUES (1, 123, 'Loja da Empresa', 'Loja', '11444777000161', 'J', 'S', 'N'), "
                    "(2, 0, 'Cliente Local', 'Local', '52998224725', 'F', 'S', NULL), "
                    "(3, 456, 'Inativo', 'Inativo', 'A1B2C3D4E5F668', 'J', 'N', 'N')");
        executarSQL("INSERT INTO CAD0012 (CODPESSOA, CODINTERNO, TIPO, DDD, FONE) VALUES (1, 1, 'T', '48', '3333-0001'), "
                    "(2, 2, 'C', '48', '99999-0002')");
        executarSQL("INSERT INTO CAD0013 (CODPESSOA, CODSEQ, TIPO, ENDERECO, CEP, CODCIDADE) VALUES "
                    "(1, 1, 'P', 'Rua A', '88000000', 4205407), (2, 2, 'P', 'Rua B', '88000000', 4205407)");
        executarSQL("INSERT INTO FIN0001 (CODIGO, PARCELA, CODPESSOA, DUPLICATA, DTEMISSAO, DTVENCTO, VLRRECEBER) VALUES "
                    "(900, 1, 1, '900/1', '2024-01-10', '2024-02-10', 250.75)");
        // With these counters at 10, the next customer, phone and address each get code 11, as the
        // later expectations (CODIGO, CODINTERNO, CODSEQ 11) assume.
        executarSQL("UPDATE CAD0000 SET VALOR = 10 WHERE CODIGO IN ('AI_CAD0011_CODIGO', 'AI_CAD0012_CODINTERNO', "
                    "'AI_CAD0013_CODSEQ')");
        // Clears any dialogs raised while seeding, so each test checks only its own messages.
        banco.dialogos().limpar();
    }
    void TearDown() override { DMPrincipal = nullptr; }

    QStringList mensagens() { return banco.dialogos().textos(); }

    // A new customer of type J with a valid CNPJ, a phone and a principal address (not saved).
    void novoCliente(TDMCAD0014& cad, const QString& nome = QStringLiteral("Nova Loja")) {
        cad.cdsTABM1.insert();
        cad.cdsTABM1.setValue("NOME", nome);
        cad.cdsTABM1.field("CNPJ_CPF").setText("11.222.333/0001-81");
        cad.cdsTABD1.insert();
        cad.cdsTABD1.setValue("DDD", "48");
        cad.cdsTABD1.setValue("FONE", "3222-1111");
        cad.cdsTABD1.post();
        cad.cdsTABD2.insert();
        cad.cdsTABD2.setValue("ENDERECO", "Rua Nova");
        cad.cdsTABD2.field("CEP").setText("88000000");
        cad.cdsTABD2.post();
    }

    TDMPrincipal dm;
};

TEST_F(Clientes, CarregaClienteComListas) {
    TDMCAD0014 cad;
    EXPECT_TRUE(cad.cdsTABM1.isEmpty());
    // PesquisaRapida takes the internal CODIGO (1), not the company number 123.
    cad.PesquisaRapida(1);
    ASSERT_EQ(cad.cdsTABM1.recordCount(), 1);
    // The company number is displayed zero-padded to six digits.
    EXPECT_EQ(cad.cdsTABM1.field("CLIENTE").displayText(), "000123");
    EXPECT_EQ(cad.cdsTABD1.recordCount(), 1);
    EXPECT_EQ(cad.cdsTABD1.field("TIPO").displayText(), "Telefone");
    EXPECT_EQ(cad.cdsTABD2.field("TIPO").displayText(), "Principal");
    EXPECT_EQ(cad.cdsTABD2.value("NOMECIDADE").toString(), "Florianópolis");
    EXPECT_EQ(cad.cdsTABD2.value("UF").toString(), "SC");
    ASSERT_EQ(cad.cdsTABD3.recordCount(), 1);
    EXPECT_EQ(cad.cdsTABD3.field("DTVENCTO").displayText(), "10/02/2024");
    // The receivables come from the company: never changed here.
    EXPECT_THROW(cad.cdsTABD3.edit(), AbortSilencioso);
    EXPECT_THROW(cad.cdsTABD3.insert(), AbortSilencioso);
    EXPECT_THROW(cad.cdsTABD3.deleteRecord(), AbortSilencioso);
    EXPECT_TRUE(mensagens().isEmpty());
}

TEST_F(Clientes, PesquisaRapidaPeloNumeroDaEmpresa) {
    struct Caso {
        const char* texto;
        qlonglong codigo;
    } casos[] = {{"123", 1}, {" 123 ", 1}, {"999", 0}, {"0", 0}, {"abc", 0}, {"", 0}, {"456", 3}};
    // Spaces around the number are ignored, while an unknown number, 0, letters or an empty text
    // give 0. The inactive customer's number 456 still maps to its code 3.
    for (const Caso& c : casos) EXPECT_EQ(TDMCAD0014::CodigoPorNumeroCliente(c.texto), c.codigo) << c.texto;

    // An inactive customer is refused with its message; the register stays empty.
    TDMCAD0014 cad;
    // The quick search refuses the inactive customer with a message, unlike AbrirCliente below.
    cad.PesquisaRapida(TDMCAD0014::CodigoPorNumeroCliente("456"));
    EXPECT_TRUE(cad.cdsTABM1.isEmpty());
    EXPECT_EQ(mensagens(), QStringList{"Código do cliente não cadastrado ou inativo."});
    // Read without a message, inactive ones too when asked.
    EXPECT_FALSE(cad.AbrirCliente(3));
    // The second argument lets the inactive customer open, with no message added: the count stays
    // at the one from the quick search.
    EXPECT_TRUE(cad.AbrirCliente(3, QStringLiteral("N")));
    EXPECT_EQ(cad.cdsTABM1.value("NOME").toString(), "Inativo");
    EXPECT_EQ(mensagens().size(), 1);
}

TEST_F(Clientes, FinanceiroSoComContasAReceber) {
    // True while FIN0001 has any row, false once it is emptied.
    EXPECT_TRUE(TDMCAD0014::ExisteFinanceiro());
    executarSQL("DELETE FROM FIN0001");
    EXPECT_FALSE(TDMCAD0014::ExisteFinanceiro());
}

TEST_F(Clientes, ClienteDaEmpresaNaoPodeSerAlterado) {
    TDMCAD0014 cad;
    // Whatever was changed: the customer, a phone, an address.
    const std::vector<std::function<void()>> mudancas{
        [&] { cad.cdsTABM1.edit(); cad.cdsTABM1.setValue("NOME", "Outro nome"); },
        [&] { cad.cdsTABD1.insert(); cad.cdsTABD1.setValue("FONE", "1234"); cad.cdsTABD1.post(); },
        [&] { cad.cdsTABD2.edit(); cad.cdsTABD2.setValue("NUMERO", "99"); cad.cdsTABD2.post(); },
    };
    for (size_t i = 0; i < mudancas.size(); ++i) {
        // Reloads customer 1 and clears messages on each pass, so every change starts from the
        // stored record.
        cad.PesquisaRapida(1);
        banco.dialogos().limpar();
        mudancas[i]();
        // The change is refused only when the customer is posted, whichever table it was made in.
        // The customer stays in editing until it is cancelled.
        EXPECT_THROW(cad.cdsTABM1.post(), AbortSilencioso) << i;
        EXPECT_EQ(mensagens(), QStringList{"O cadastro não pode ser alterado."}) << i;
        EXPECT_TRUE(cad.cdsTABM1.editing()) << i;
        cad.cdsTABM1.cancel();
    }
    EXPECT_EQ(um("SELECT NOME FROM CAD0011 WHERE CODIGO = 1"), "Loja da Empresa");
    // After the cancels the database is unchanged: customer 1 still has one phone and no NUMERO on
    // its address, and nothing was logged in SIS0005.
    EXPECT_EQ(linhas("SELECT CODINTERNO, NUMERO FROM CAD0012 LEFT JOIN CAD0013 USING (CODPESSOA) WHERE CODPESSOA = 1"),
              QStringList{"1|~"});
    EXPECT_EQ(um("SELECT COUNT(*) FROM SIS0005"), "0");
}

TEST_F(Clientes, NovoClienteJuridicoComTelefoneEEndereco) {
    TDMCAD0014 cad;
    cad.cdsTABM1.insert();
    // A new customer defaults to type J and to the representative from SIS0001.
    EXPECT_EQ(cad.cdsTABM1.value("TIPOPESSOA").toString(), "J");
    EXPECT_EQ(cad.cdsTABM1.value("REPRESCLI").toInt(), 77);
    cad.cdsTABM1.cancel();

    // Quotes and accents are stored as typed; the trade name comes from the name.
    novoCliente(cad, QStringLiteral("Açougue d'Ávila \"Central\""));
    EXPECT_EQ(cad.cdsTABD2.value("NOMECIDADE").toString(), "Florianópolis");  // from the CEP
    // One post writes the customer, its phone and its address, all with code 11. It also logs an
    // "I" entry carrying the unpunctuated document.
    cad.cdsTABM1.post();
    EXPECT_TRUE(mensagens().isEmpty()) << mensagens().join('\n').toStdString();
    // NOMEFANTASIA was filled from NOME, CLIENTE is 0 and ATIVO is 'S', so the search's ATIVO =
    // 'S' rule finds the customer at once.
    EXPECT_EQ(linhas("SELECT CODIGO, CLIENTE, NOME, NOMEFANTASIA, CNPJ_CPF, TIPOPESSOA, REPRESCLI, ATIVO FROM CAD0011 "
                     "WHERE CODIGO > 3"),
              QStringList{"11|0|Açougue d'Ávila \"Central\"|Açougue d'Ávila \"Central\"|11222333000181|J|77|S"});
    EXPECT_EQ(linhas("SELECT CODPESSOA, CODINTERNO, TIPO, DDD, FONE FROM CAD0012 WHERE CODPESSOA = 11"),
              QStringList{"11|11|T|48|3222-1111"});
    EXPECT_EQ(linhas("SELECT CODPESSOA, CODSEQ, TIPO, ENDERECO, CEP, CODCIDADE FROM CAD0013 WHERE CODPESSOA = 11"),
              QStringList{"11|11|P|Rua Nova|88000000|4205407"});
    EXPECT_EQ(linhas("SELECT OPERACAO, MODULO, VALORCHAVE, DESCRICAO FROM SIS0005"),
              QStringList{"I|CAD0014|11|Cadastro de clientes - CPF/CNPJ:11222333000181"});
    // Found again at once by the search's rule (ATIVO = 'S'), and a refresh shows it.
    EXPECT_EQ(um("SELECT COUNT(*) FROM CAD0011 WHERE CLIENTE IS NOT NULL AND ATIVO = 'S' AND CODIGO = 11"), "1");
    cad.cdsTABM1.refresh();
    EXPECT_EQ(cad.cdsTABM1.value("CODIGO").toInt(), 11);
    EXPECT_EQ(cad.cdsTABD1.recordCount(), 1);

    // A change is logged as "A" with the number as it was when editing began.
    cad.cdsTABM1.edit();
    cad.cdsTABM1.setValue("NOMEFANTASIA", "Açougue");
    cad.cdsTABM1.post();
    EXPECT_EQ(um("SELECT OPERACAO || DESCRICAO FROM SIS0005 WHERE OPERACAO = 'A'"),
              "ACadastro de clientes - CPF/CNPJ:11222333000181");
}

TEST_F(Clientes, CnpjComLetras) {
    TDMCAD0014 cad;
    novoCliente(cad);
    // Lowercase letters are uppercased and the punctuation is dropped, e.g. "12.abc.345/01de-35"
    // becomes "12ABC34501DE35".
    cad.cdsTABM1.field("CNPJ_CPF").setText("12.abc.345/01de-35");
    EXPECT_EQ(cad.cdsTABM1.value("CNPJ_CPF").toString(), "12ABC34501DE35");
    cad.cdsTABM1.post();
    EXPECT_EQ(um("SELECT CNPJ_CPF FROM CAD0011 WHERE CODIGO = 11"), "12ABC34501DE35");

    cad.cdsTABM1.edit();
    // Changing only the last check digit (35 to 36) makes the number invalid.
    cad.cdsTABM1.field("CNPJ_CPF").setText("12.ABC.345/01DE-36");
    EXPECT_THROW(cad.cdsTABM1.post(), AbortSilencioso);
    EXPECT_EQ(mensagens(), QStringList{"CNPJ Inválido !"});
    // A refused post keeps the customer in editing, so the value can be corrected and posted
    // again.
    EXPECT_TRUE(cad.cdsTABM1.editing());
}

TEST_F(Clientes, EnderecosUmPorTipo) {
    TDMCAD0014 cad;
    // Customer 2 already has a principal address, CODSEQ 2, of type P.
    cad.PesquisaRapida(2);
    // A second principal address is refused and its type cleared.
    cad.cdsTABD2.insert();
    // A new address defaults to type P.
    EXPECT_EQ(cad.cdsTABD2.value("TIPO").toString(), "P");
    cad.cdsTABD2.setValue("ENDERECO", "Rua C");
    EXPECT_THROW(cad.cdsTABD2.post(), AbortSilencioso);
    EXPECT_EQ(mensagens(), QStringList{"Esse tipo de endereço já foi cadastrado."});
    EXPECT_EQ(cad.cdsTABD2.state(), RecordState::Insert);
    // The refused type is cleared while the other typed fields are kept.
    EXPECT_TRUE(cad.cdsTABD2.value("TIPO").isNull());
    EXPECT_EQ(cad.cdsTABD2.value("ENDERECO").toString(), "Rua C");
    // Without a type: the required-field message.
    banco.dialogos().limpar();
    EXPECT_THROW(cad.cdsTABD2.post(), AbortSilencioso);
    EXPECT_EQ(mensagens(), QStringList{"Campo Tipo não informado"});
    // Typed by its name, in any case.
    cad.cdsTABD2.field("TIPO").setText("entrega");
    cad.cdsTABD2.post();
    EXPECT_EQ(cad.cdsTABD2.value("TIPO").toString(), "E");
    EXPECT_EQ(cad.cdsTABD2.value("CODSEQ").toInt(), 11);

    // Changing an address without changing its type is not checked again;
    // changing it to a type already used is.
    banco.dialogos().limpar();
    ASSERT_TRUE(cad.cdsTABD2.locate("CODSEQ", {2}));
    cad.cdsTABD2.edit();
    cad.cdsTABD2.setValue("NUMERO", "10");
    // Posting the P address again with its type unchanged is accepted, even though a P address
    // exists: it is that same address.
    cad.cdsTABD2.post();
    cad.cdsTABD2.edit();
    cad.cdsTABD2.setValue("TIPO", "E");
    // E is already used by the address with CODSEQ 11, so the change is refused. C is free and is
    // accepted.
    EXPECT_THROW(cad.cdsTABD2.post(), AbortSilencioso);
    EXPECT_EQ(mensagens(), QStringList{"Esse tipo de endereço já foi cadastrado."});
    cad.cdsTABD2.setValue("TIPO", "C");
    cad.cdsTABD2.post();

    // The principal address is now missing.
    banco.dialogos().limpar();
    // No P address remains, so the customer cannot be posted.
    EXPECT_THROW(cad.cdsTABM1.post(), AbortSilencioso);
    EXPECT_EQ(mensagens(), QStringList{"É obrigatório ter o endereço Principal."});
    cad.cdsTABM1.cancel();
    // After the cancel the database still shows address 2 as P with no number, so none of the
    // unsaved address changes reached it.
    EXPECT_EQ(linhas("SELECT CODSEQ, TIPO, NUMERO FROM CAD0013 WHERE CODPESSOA = 2"), QStringList{"2|P|~"});
}

TEST_F(Clientes, EnderecoPrincipalObrigatorioSoComEnderecos) {
    struct Caso {
        const char* tipos;  // address types of the new customer
        bool grava;
    } casos[] = {{"", true}, {"E", false}, {"EC", false}, {"P", true}, {"EP", true}};
    for (const Caso& c : casos) {
        TDMCAD0014 cad;
        banco.dialogos().limpar();
        cad.cdsTABM1.insert();
        cad.cdsTABM1.setValue("NOME", "Loja");
        cad.cdsTABM1.setValue("CNPJ_CPF", "11222333000181");
        for (QChar t : QString::fromLatin1(c.tipos)) {
            cad.cdsTABD2.insert();
            cad.cdsTABD2.setValue("TIPO", QString(t));
            cad.cdsTABD2.post();
        }
        if (c.grava) {
            cad.cdsTABM1.post();
            EXPECT_TRUE(mensagens().isEmpty()) << c.tipos;
            // Deletes the saved customer, because the next saved case uses the same CNPJ and would
            // otherwise be refused as a duplicate.
            cad.cdsTABM1.deleteRecord();
        } else {
            EXPECT_THROW(cad.cdsTABM1.post(), AbortSilencioso) << c.tipos;
            EXPECT_EQ(mensagens(), QStringList{"É obrigatório ter o endereço Principal."}) << c.tipos;
            EXPECT_TRUE(cad.cdsTABM1.editing());
        }
    }
}

TEST_F(Clientes, ChecagemDosDadosNaOrdem) {
    struct Caso {
        const char* nome;
        std::function<void(RecordSet&)> preparar;
        QStringList mensagens;
    } casos[] = {
        {"nome em branco", [](RecordSet& m) { m.setValue("NOME", "  "); m.setValue("CNPJ_CPF", QVariant()); },
         {"Informe o Nome e Razão Social."}},
        {"IE pela UF do endereço principal", [](RecordSet& m) { m.setValue("IE_RG", "110042490115"); },
         {"Inscrição inválida para SC"}},
        {"IE válida", [](RecordSet& m) { m.setValue("IE_RG", "251040852"); }, {}},
        {"IE de pessoa física não é conferida",
         [](RecordSet& m) { m.setValue("TIPOPESSOA", "F"); m.setValue("IE_RG", "xyz"); m.setValue("CNPJ_CPF", "12345678909"); },
         {}},
        {"documento em branco", [](RecordSet& m) { m.setValue("CNPJ_CPF", QVariant()); }, {"Informe o CNPJ/CPF."}},
        {"CNPJ inválido", [](RecordSet& m) { m.setValue("CNPJ_CPF", "11222333000180"); }, {"CNPJ Inválido !"}},
        {"CNPJ com pontuação", [](RecordSet& m) { m.setValue("CNPJ_CPF", "11.222.333/0001-81"); },
         {"Valor do CNPJ não é válido !"}},
        {"CPF inválido", [](RecordSet& m) { m.setValue("TIPOPESSOA", "F"); m.setValue("CNPJ_CPF", "12345678900"); },
         {"C.P.F. Inválido !"}},
        {"CPF válido", [](RecordSet& m) { m.setValue("TIPOPESSOA", "F"); m.setValue("CNPJ_CPF", "12345678909"); }, {}},
        {"e-mail inválido", [](RecordSet& m) { m.setValue("EMAIL", "ana@loja.co"); }, {"O email informado não é válido."}},
        {"e-mail válido", [](RecordSet& m) { m.setValue("EMAIL", "ana@loja.com.br"); }, {}},
    };
    for (const Caso& c : casos) {
        TDMCAD0014 cad;
        novoCliente(cad);
        banco.dialogos().limpar();
        c.preparar(cad.cdsTABM1);
        if (c.mensagens.isEmpty()) {
            cad.cdsTABM1.post();
            EXPECT_TRUE(mensagens().isEmpty()) << c.nome << ": " << mensagens().join('\n').toStdString();
            EXPECT_FALSE(cad.cdsTABM1.editing()) << c.nome;
            // Removes the saved customer so that the next case, which uses the same CNPJ, is not
            // refused as a duplicate.
            cad.cdsTABM1.deleteRecord();
            continue;
        }
        EXPECT_THROW(cad.cdsTABM1.post(), AbortSilencioso) << c.nome;
        EXPECT_EQ(mensagens(), c.mensagens) << c.nome;
        // A refused save writes nothing: CAD0011 still holds only its three seeded rows.
        EXPECT_EQ(um("SELECT COUNT(*) FROM CAD0011"), "3") << c.nome;
    }
}

TEST_F(Clientes, MesmoDocumentoEntreClientesNaoBloqueados) {
    // The other customer's BLOQUEADO: "N" and no value count as not blocked.
    struct Caso {
        const char* bloqueado;
        bool grava;
    } casos[] = {{"'N'", false}, {"NULL", false}, {"'S'", true}};
    // Customer 2 holds CPF 52998224725. With BLOQUEADO 'N' or NULL the new customer is refused;
    // with 'S' it is saved, leaving two rows with that CPF.
    for (const Caso& c : casos) {
        executarSQL(QStringLiteral("UPDATE CAD0011 SET BLOQUEADO = %1 WHERE CODIGO = 2").arg(QLatin1String(c.bloqueado)));
        TDMCAD0014 cad;
        novoCliente(cad);
        cad.cdsTABM1.setValue("TIPOPESSOA", "F");
        cad.cdsTABM1.setValue("CNPJ_CPF", "52998224725");
        banco.dialogos().limpar();
        if (c.grava) {
            cad.cdsTABM1.post();
            EXPECT_TRUE(mensagens().isEmpty()) << c.bloqueado;
            EXPECT_EQ(um("SELECT COUNT(*) FROM CAD0011 WHERE CNPJ_CPF = '52998224725'"), "2");
            continue;
        }
        // Refused and the edit cancelled: nothing written, nothing logged.
        EXPECT_THROW(cad.cdsTABM1.post(), AbortSilencioso) << c.bloqueado;
        EXPECT_EQ(mensagens(), QStringList{"Cliente já cadastrado com esse CNPJ/CPF."}) << c.bloqueado;
        EXPECT_FALSE(cad.cdsTABM1.editing());
        EXPECT_EQ(cad.cdsTABD1.recordCount(), 0);
        EXPECT_EQ(um("SELECT COUNT(*) FROM CAD0011 WHERE CNPJ_CPF = '52998224725'"), "1");
        EXPECT_EQ(um("SELECT COUNT(*) FROM SIS0005"), "0");
    }
    // The customer's own number is no duplicate of itself.
    TDMCAD0014 cad;
    cad.PesquisaRapida(2);
    cad.cdsTABM1.edit();
    cad.cdsTABM1.setValue("NOMEFANTASIA", "Local 2");
    banco.dialogos().limpar();
    // Removes the customer saved in the 'S' case, so that customer 2 is the only row holding its
    // own number.
    executarSQL("DELETE FROM CAD0011 WHERE CODIGO > 3");
    cad.cdsTABM1.post();
    EXPECT_TRUE(mensagens().isEmpty());
}

TEST_F(Clientes, ChecagensAoDigitar) {
    TDMCAD0014 cad;
    cad.PesquisaRapida(2);
    RecordSet& m = cad.cdsTABM1;
    m.edit();
    struct Caso {
        const char* campo;
        QVariant valor;
        const char* mensagem;        // empty: accepted
        const char* outro;           // field filled or cleared alongside
        QVariant esperado;
    } casos[] = {
        {"CODPRAZO", 1, "", "NOMEPRAZO", "A vista"},
        {"CODPRAZO", 2, "Prazo não cadastrado ou não permitido ou Inativo.", "NOMEPRAZO", QVariant()},
        {"CODPRAZO", 99, "Prazo não cadastrado ou não permitido ou Inativo.", "CODPRAZO", QVariant()},
        {"CODTABPRECO", "T1", "", "NOMETABPRECO", "Tabela varejo"},
        {"CODTABPRECO", "X'9", "Tabela de Preço não cadastrada.", "NOMETABPRECO", QVariant()},
        {"CODTABPRECO", "T1", "", "NOMETABPRECO", "Tabela varejo"},
        {"CODTABPRECO", QVariant(), "", "NOMETABPRECO", QVariant()},
    };
    // The cases run in order on one edited record, and each lookup fills or clears a companion
    // field. The inactive term 2 clears NOMEPRAZO, the unknown term 99 clears the code itself, and
    // an empty table code clears the table name.
    for (const Caso& c : casos) {
        banco.dialogos().limpar();
        if (*c.mensagem) {
            EXPECT_THROW(m.setValue(c.campo, c.valor), AbortSilencioso) << c.campo << c.valor.toString().toStdString();
            EXPECT_EQ(mensagens(), QStringList{QString::fromUtf8(c.mensagem)});
        } else {
            m.setValue(c.campo, c.valor);
            EXPECT_TRUE(mensagens().isEmpty());
        }
        EXPECT_EQ(m.value(c.outro), c.esperado) << c.campo << " " << c.valor.toString().toStdString();
        EXPECT_TRUE(m.editing());
    }

    // Addresses: the CEP brings the city; an unknown CEP is kept as typed; an
    // unknown city is refused and cleared.
    RecordSet& e = cad.cdsTABD2;
    e.edit();
    // A known CEP brings the city's code, name and UF. An unknown CEP is kept as typed and leaves
    // the previous city in place.
    e.field("CEP").setText("01000000");
    EXPECT_EQ(e.value("CODCIDADE").toInt(), 3550308);
    EXPECT_EQ(e.value("NOMECIDADE").toString(), "São Paulo");
    EXPECT_EQ(e.value("UF").toString(), "SP");
    e.field("CEP").setText("99999999");
    EXPECT_EQ(e.value("CEP").toString(), "99999999");
    EXPECT_EQ(e.value("CODCIDADE").toInt(), 3550308);
    banco.dialogos().limpar();
    // An unknown city code is refused, and both the code and the city name are cleared.
    EXPECT_THROW(e.setValue("CODCIDADE", 1234), AbortSilencioso);
    EXPECT_EQ(mensagens(), QStringList{"Cidade não cadastrada."});
    EXPECT_TRUE(e.value("CODCIDADE").isNull());
    EXPECT_TRUE(e.value("NOMECIDADE").isNull());
    e.setValue("CODCIDADE", 4205407);
    EXPECT_EQ(e.value("UF").toString(), "SC");

    // Phone types by name or code; anything else is refused.
    RecordSet& f = cad.cdsTABD1;
    f.edit();
    // A phone type can be given as its name or as its single letter in any case: "f" displays as
    // Fax. A refused value leaves the previous type F in place.
    f.field("TIPO").setText("Celular");
    EXPECT_EQ(f.value("TIPO").toString(), "C");
    f.field("TIPO").setText("f");
    EXPECT_EQ(f.field("TIPO").displayText(), "Fax");
    banco.dialogos().limpar();
    EXPECT_THROW(f.field("TIPO").setText("Pager"), AbortSilencioso);
    EXPECT_EQ(mensagens(), QStringList{"Tipo de telefone inválido."});
    EXPECT_EQ(f.value("TIPO").toString(), "F");
}

TEST_F(Clientes, ExclusaoComListasERegistro) {
    TDMCAD0014 cad;
    // Deleting customer 1 also removes its phones and addresses, leaves customer 2's rows alone
    // and logs an "E" entry with "DOC:" and the document.
    cad.PesquisaRapida(1);  // no check on CLIENTE for deletion
    cad.cdsTABM1.deleteRecord();
    EXPECT_EQ(um("SELECT COUNT(*) FROM CAD0011 WHERE CODIGO = 1"), "0");
    EXPECT_EQ(um("SELECT COUNT(*) FROM CAD0012 WHERE CODPESSOA = 1"), "0");
    EXPECT_EQ(um("SELECT COUNT(*) FROM CAD0013 WHERE CODPESSOA = 1"), "0");
    EXPECT_EQ(um("SELECT COUNT(*) FROM CAD0012 WHERE CODPESSOA = 2"), "1");
    EXPECT_EQ(linhas("SELECT OPERACAO, MODULO, VALORCHAVE, DESCRICAO FROM SIS0005"),
              QStringList{"E|CAD0014|1|Cadastro de clientes - DOC:11444777000161"});
}

TEST_F(Clientes, FalhaNoMeioDosDetalhesDeixaOBancoComoEstava) {
    // The database refuses the address: nothing of the save may stay.
    executarSQL("CREATE TRIGGER FALHA_CAD0013 BEFORE INSERT ON CAD0013 WHEN NEW.BAIRRO = 'FALHA' "
                "BEGIN SELECT RAISE(ABORT, 'endereço recusado'); END");
    // The trigger aborts any insert of an address with BAIRRO 'FALHA'. The snapshot of all three
    // tables is compared with the database at the end.
    const QStringList antes = linhas("SELECT * FROM CAD0011") + linhas("SELECT * FROM CAD0012") +
                              linhas("SELECT * FROM CAD0013");
    {
        // A new customer: its phone is written before the address.
        TDMCAD0014 cad;
        novoCliente(cad);
        cad.cdsTABD2.edit();
        cad.cdsTABD2.setValue("BAIRRO", "FALHA");
        cad.cdsTABD2.post();
        // The save fails when the address is written after the phone. A message is shown and the
        // record set ends with no pending changes.
        cad.cdsTABM1.post();
        EXPECT_FALSE(mensagens().isEmpty());
        EXPECT_EQ(cad.cdsTABM1.changeCount(), 0);
    }
    {
        // A change of a customer of this PC: name, a new phone, a new address.
        TDMCAD0014 cad;
        cad.PesquisaRapida(2);
        cad.cdsTABM1.edit();
        cad.cdsTABM1.setValue("NOME", "Nome trocado");
        cad.cdsTABD1.insert();
        cad.cdsTABD1.setValue("FONE", "5555");
        cad.cdsTABD1.post();
        cad.cdsTABD2.insert();
        cad.cdsTABD2.setValue("TIPO", "E");
        cad.cdsTABD2.setValue("BAIRRO", "FALHA");
        cad.cdsTABD2.post();
        cad.cdsTABM1.post();
        // A refresh after the failed save shows the stored name and the one original phone.
        cad.cdsTABM1.refresh();
        EXPECT_EQ(cad.cdsTABM1.value("NOME").toString(), "Cliente Local");
        EXPECT_EQ(cad.cdsTABD1.recordCount(), 1);
    }
    // All three tables match the earlier snapshot, so the rows already written during each failed
    // save were undone.
    EXPECT_EQ(linhas("SELECT * FROM CAD0011") + linhas("SELECT * FROM CAD0012") + linhas("SELECT * FROM CAD0013"), antes);
}

} // namespace
