// The import of the download files: small input files → the rows they leave.
#include "ImportacaoTeste.h"

#include "common/UFuncoesXML.h"

#include <QTemporaryDir>
#include <QTemporaryFile>
#include <sqlite3.h>
#include <algorithm>
#include <map>

using namespace kivaro;
using kivaro::teste::ComSincronizacao;

namespace {

using Importacao = ComSincronizacao;

const char* const kCidades =
    "<cidade><codigo>4205407</codigo><nome>Florianópolis</nome><uf>SC</uf><nomeuf>Santa Catarina</nomeuf><cep>88000000</cep></cidade>"
    "<cidade><codigo>  </codigo><nome>Sem código</nome></cidade>"
    "<municipio><codigo>4106902</codigo><nome>Curitiba, capital</nome><uf>PR</uf><nomeuf>Paraná</nomeuf><cep></cep></municipio>";

} // namespace

TEST_F(Importacao, LoginConfiguracoesPrazosCidadesStatusEHistorico) {
    xml(QStringLiteral("SIS0001.XML"),
        QStringLiteral("<sis0001><nome>Ana D'Ávila</nome><codrepres>7</codrepres><repres>ANA</repres><descmax>12,5</descmax>"
                       "<razaosocialempresa>Malhas Sul, Ltda</razaosocialempresa><nomefantasiaempresa>Malhas Sul</nomefantasiaempresa>"
                       "<alterarvlrunit>S</alterarvlrunit><ultimopedido>120</ultimopedido></sis0001>"
                       "<sis0001><nome>Segundo é ignorado</nome></sis0001>"));
    xml(QStringLiteral("SIS0054.XML"),
        QStringLiteral("<sis0054><casasdecvalor>3</casasdecvalor><casasdecqtde>0</casasdecqtde><usacor>S</usacor>"
                       "<usatamanho>S</usatamanho><dadosbancarios>Banco 'X'</dadosbancarios><casasdecvlrunit></casasdecvlrunit>"
                       "<urlsincimagem>CHAVE01</urlsincimagem><exibedescontoitem>S</exibedescontoitem>"
                       "<arredondafinanceiro>N</arredondafinanceiro></sis0054>"));
    xml(QStringLiteral("CAD0038.XML"),
        QStringLiteral("<mestre><codigo>1</codigo><nome>30/60 dias</nome><tipo>P</tipo><dia>0</dia><ativo>S</ativo>"
                       "<descmax>5,5</descmax><itens><a>30</a><b>60</b></itens></mestre>"));
    xml(QStringLiteral("CAD0006.XML"), QString::fromUtf8(kCidades));
    xml(QStringLiteral("CAD0124.XML"), QStringLiteral("<statu><codigo>3</codigo><nome>Faturado</nome></statu>"));
    xml(QStringLiteral("CAD0125.XML"),
        QStringLiteral("<pedido><codigo>55</codigo><data>2024-03-01</data><codstatus>3</codstatus><codpedparcial></codpedparcial>"
                       "<vlrfaturado>100,25</vlrfaturado></pedido>"));
    for (auto f : {&TDMSincronizar::XMLDOWNLogin, &TDMSincronizar::XMLDOWNConfig, &TDMSincronizar::XMLDOWNPrazo,
                   &TDMSincronizar::XMLDOWNCidades, &TDMSincronizar::XMLDOWNStatusPedido,
                   &TDMSincronizar::XMLDOWNHistoricoPedido})
        EXPECT_TRUE(((*dm).*f)()) << dm->FsMsgErro.toStdString();
    EXPECT_TRUE(dm->FsMsgErro.trimmed().isEmpty());
    EXPECT_TRUE(QDir(pastaDown()).entryList(QDir::Files).isEmpty()) << "imported files are deleted";

    EXPECT_EQ(linhas("SELECT LOGIN, NOME, CODREPRES, REPRES, DESCMAX, RAZAOSOCIALEMPRESA, NOMEFANTASIAEMPRESA, "
                     "ALTERARVLRUNIT, ALTERAFORMAPGTO FROM SIS0001"),
              QStringList{"LOGIN|Ana D&apos;Ávila|7|ANA|12.5|Malhas Sul. Ltda|Malhas Sul|S|S"});
    EXPECT_EQ(um("SELECT VALOR FROM CAD0000 WHERE CODIGO = 'AI_FAT0001_CODIGO'"), "120");
    EXPECT_EQ(linhas("SELECT CONFIG || '=' || COALESCE(VALOR, '~') FROM SIS0054 WHERE CONFIG IN ('CASASDECVALOR', "
                     "'CASASDECQTDE', 'USACOR', 'DADOSBANCARIOS', 'CASASDECVLRUNIT', 'DESCONTOITENS', 'ARREDONDAAUTFAT', "
                     "'URLWS') ORDER BY CONFIG"),
              (QStringList{"ARREDONDAAUTFAT=N", "CASASDECQTDE=0", "CASASDECVALOR=3", "CASASDECVLRUNIT=2",
                           "DADOSBANCARIOS=Banco 'X'", "DESCONTOITENS=S", "URLWS=", "USACOR=S"}));
    EXPECT_EQ(linhas("SELECT CODIGO, NOME, TIPO, DIA, ATIVO, DESCMAXIMO FROM CAD0038"), QStringList{"1|30/60 dias|P|0|S|5.5"});
    EXPECT_EQ(linhas("SELECT CODPRAZO, QTDEDIAS FROM CAD0039 ORDER BY QTDEDIAS"), (QStringList{"1|30", "1|60"}));
    EXPECT_EQ(linhas("SELECT UF, NOME FROM CAD0005 ORDER BY UF"), (QStringList{"PR|Paraná", "SC|Santa Catarina"}));
    EXPECT_EQ(linhas("SELECT CODIGO, NOME, UF, CEP FROM CAD0006 ORDER BY CODIGO"),
              (QStringList{"4106902|Curitiba. capital|PR|~", "4205407|Florianópolis|SC|88000000"}))
        << "a record element of another name after the first is a record too; a blank code is skipped";
    EXPECT_EQ(linhas("SELECT CODIGO, NOME FROM CAD0124"), QStringList{"3|Faturado"});
    EXPECT_EQ(linhas("SELECT CODIGO, CODPEDIDO, DATA, STATUS, CODPEDPARCIAL, VLRFATURADO FROM CAD0125"),
              QStringList{"1|55|2024-03-01|3|~|100.25"});
}

TEST_F(Importacao, GeradorDePedidosSoSobe) {
    struct Caso {
        int antes;
        const char* ultimo;
        int depois;
    };
    for (const Caso& k : {Caso{100, "120", 120}, Caso{150, "120", 150}, Caso{10, "abc", 10}}) {
        executarSQL("UPDATE CAD0000 SET VALOR = ? WHERE CODIGO = 'AI_FAT0001_CODIGO'", {k.antes});
        xml("SIS0001.XML", QStringLiteral("<sis0001><nome>Ana</nome><codrepres>7</codrepres><ultimopedido>%1</ultimopedido></sis0001>")
                               .arg(QLatin1String(k.ultimo)));
        ASSERT_TRUE(dm->XMLDOWNLogin()) << dm->FsMsgErro.toStdString();
        EXPECT_EQ(um("SELECT VALOR FROM CAD0000 WHERE CODIGO = 'AI_FAT0001_CODIGO'").toInt(), k.depois) << k.ultimo;
    }
    // A login without a name changes nothing.
    xml("SIS0001.XML", "<sis0001><nome> </nome><ultimopedido>900</ultimopedido></sis0001>");
    ASSERT_TRUE(dm->XMLDOWNLogin());
    EXPECT_EQ(um("SELECT VALOR FROM CAD0000 WHERE CODIGO = 'AI_FAT0001_CODIGO'"), "10");
    // A missing generator row is created, not left behind.
    executarSQL("DELETE FROM CAD0000 WHERE CODIGO = 'AI_FAT0001_CODIGO'");
    xml("SIS0001.XML", "<sis0001><nome>Ana</nome><ultimopedido>300</ultimopedido></sis0001>");
    ASSERT_TRUE(dm->XMLDOWNLogin());
    EXPECT_EQ(um("SELECT VALOR FROM CAD0000 WHERE CODIGO = 'AI_FAT0001_CODIGO'"), "300");
}

// An empty <alteraformapgto/> counts as the missing child does: "S".
TEST_F(Importacao, LoginComAlteraFormaPgtoVazio) {
    struct Caso {
        const char* filho;
        const char* guardado;
    };
    for (const Caso& k : {Caso{"<alteraformapgto/>", "S"}, Caso{"<alteraformapgto> </alteraformapgto>", "S"},
                          Caso{"", "S"}, Caso{"<alteraformapgto>N</alteraformapgto>", "N"}}) {
        SCOPED_TRACE(k.filho);
        // Once as the first login (insert), once over it (update).
        for (int vez = 0; vez < 2; ++vez) {
            if (vez == 0) executarSQL("DELETE FROM SIS0001");
            xml("SIS0001.XML", QStringLiteral("<sis0001><nome>Ana</nome><codrepres>7</codrepres>%1</sis0001>")
                                   .arg(QLatin1String(k.filho)));
            ASSERT_TRUE(dm->XMLDOWNLogin()) << dm->FsMsgErro.toStdString();
            EXPECT_EQ(um("SELECT ALTERAFORMAPGTO FROM SIS0001"), QLatin1String(k.guardado));
        }
    }
}

TEST_F(Importacao, ConfiguracoesComCasasDecimaisVaziasFalhamInteiras) {
    for (const char* faltando : {"<casasdecvalor></casasdecvalor><casasdecqtde>2</casasdecqtde>",
                                 "<casasdecvalor>3</casasdecvalor>" /* casasdecqtde missing */,
                                 "<casasdecvalor>2; DROP TABLE MSG</casasdecvalor><casasdecqtde>2</casasdecqtde>"}) {
        dm->FsMsgErro.clear();
        xml("SIS0054.XML", QStringLiteral("<sis0054>%1<usacor>S</usacor></sis0054>").arg(QLatin1String(faltando)));
        EXPECT_FALSE(dm->XMLDOWNConfig());
        EXPECT_TRUE(existe("SIS0054.XML")) << "the file stays for the next run";
        EXPECT_EQ(um("SELECT VALOR FROM SIS0054 WHERE CONFIG = 'USACOR'"), "N") << "rolled back as a whole";
        EXPECT_TRUE(dm->FsMsgErro.contains("SIS0054.XML")) << dm->FsMsgErro.toStdString();
    }
    EXPECT_EQ(um("SELECT COUNT(*) FROM MSG"), "0");
}

TEST_F(Importacao, PrazosDesativadosEParcelasMantidasOuTrocadas) {
    executarSQL("INSERT INTO CAD0038 (CODIGO, NOME, ATIVO) VALUES (1, 'A', 'S'), (2, 'B', 'S'), (3, 'C', 'S')");
    executarSQL("INSERT INTO CAD0039 (CODPRAZO, QTDEDIAS) VALUES (1, 10), (2, 20), (3, 30)");
    xml("CAD0038.XML", "<mestre><codigo>1</codigo><nome>A</nome><ativo>S</ativo></mestre>"
                       "<mestre><codigo>2</codigo><nome>B</nome><ativo>S</ativo><itens/></mestre>");
    ASSERT_TRUE(dm->XMLDOWNPrazo()) << dm->FsMsgErro.toStdString();
    EXPECT_EQ(linhas("SELECT CODIGO, ATIVO FROM CAD0038 ORDER BY CODIGO"), (QStringList{"1|S", "2|S", "3|N"}));
    EXPECT_EQ(linhas("SELECT CODPRAZO, QTDEDIAS FROM CAD0039 ORDER BY CODPRAZO"), (QStringList{"1|10", "3|30"}))
        << "without itens the instalments stay; an empty itens removes them";
    // Sent again, the term is active again.
    xml("CAD0038.XML", "<mestre><codigo>3</codigo><nome>C</nome><ativo>S</ativo></mestre>");
    ASSERT_TRUE(dm->XMLDOWNPrazo());
    EXPECT_EQ(linhas("SELECT CODIGO, ATIVO FROM CAD0038 ORDER BY CODIGO"), (QStringList{"1|N", "2|N", "3|S"}));
}

namespace {
QString cliente(const char* cnpj, const char* codigo, const char* nome, const char* itens = "") {
    return QStringLiteral("<cliente><codigo>%1</codigo><nome>%2</nome><cnpjcpf>%3</cnpjcpf><rgie>12.345-6</rgie>"
                          "<tipopessoa>J</tipopessoa><dtnascfund>31/12/2020</dtnascfund><limitecredito>1500,5</limitecredito>"
                          "<codprazo>1</codprazo><bloqueado>N</bloqueado>%4</cliente>")
        .arg(QLatin1String(codigo), QString::fromUtf8(nome), QLatin1String(cnpj), QString::fromUtf8(itens));
}
const char* const kItensCompletos =
    "<itens><telefones><tipo>C</tipo><ddd>48</ddd><telefone>99999-0001</telefone></telefones>"
    "<enderecos><tipo>E</tipo><endereco>Rua A</endereco><numero>10</numero><cep>88000000</cep><codcidade>4205407</codcidade>"
    "<uf>SC</uf><ufnome>Santa Catarina</ufnome><nomecidade>Florianópolis</nomecidade><bairro>Centro</bairro></enderecos>"
    "<telefones><tipo>F</tipo><ddd>48</ddd><telefone>3333-0002</telefone></telefones>"
    "<receber><codigo>900</codigo><parcela>1</parcela><duplicata>900/1</duplicata><dtemissao>2024-01-10</dtemissao>"
    "<dtvencimento>2024-02-10</dtvencimento><vlrreceber>250,75</vlrreceber></receber></itens>";
} // namespace

TEST_F(Importacao, ClientesPorCnpjComListasETabelaDePreco) {
    executarSQL("INSERT INTO CAD0038 (CODIGO, NOME, ATIVO) VALUES (1, 'A vista', 'S')");
    executarSQL("INSERT INTO CAD0028 (CODIGO, NOME, ATIVO) VALUES ('501', 'Tabela do cliente 501', 'S')");
    // A customer of this PC (CLIENTE 0) and one of the company that the file leaves out.
    executarSQL("INSERT INTO CAD0011 (CODIGO, CLIENTE, NOME, CNPJ_CPF, ATIVO) VALUES (40, 0, 'Local', '111', 'S'), "
                "(41, 77, 'Antigo', '222', 'S')");
    executarSQL("UPDATE CAD0000 SET VALOR = 41 WHERE CODIGO = 'AI_CAD0011_CODIGO'");
    xml("CAD0011.XML", cliente("12.345.678/0001-95", "501", "Loja, da Ana", kItensCompletos) +
                           cliente("   ", "502", "Sem documento") + cliente("98765432100", "503", "Zé"));
    ASSERT_TRUE(dm->XMLDOWNClientes()) << dm->FsMsgErro.toStdString();
    EXPECT_EQ(linhas("SELECT CODIGO, CLIENTE, NOME, CNPJ_CPF, IE_RG, TIPOPESSOA, DTNASCFUND, LIMITECREDITO, CODPRAZO, "
                     "CODTABPRECO, EMAIL, ATIVO, BLOQUEADO FROM CAD0011 ORDER BY CODIGO"),
              (QStringList{"40|0|Local|111|~|~|~|~|~|~|~|S|~", "41|77|Antigo|222|~|~|~|~|~|~|~|N|~",
                           "42|501|Loja. da Ana|12345678000195|123456|J|2020-12-31|1500.5|1|501|~|S|N",
                           "43|503|Zé|98765432100|123456|J|2020-12-31|1500.5|1|~|~|S|N"}));
    EXPECT_EQ(linhas("SELECT CODPESSOA, CODINTERNO, TIPO, DDD, FONE FROM CAD0012 ORDER BY CODINTERNO"),
              (QStringList{"42|1|C|48|99999-0001", "42|2|F|48|3333-0002"}));
    EXPECT_EQ(linhas("SELECT CODPESSOA, CODSEQ, ENDERECO, NUMERO, CEP, CODCIDADE, BAIRRO, COMPLEMENTO FROM CAD0013"),
              QStringList{"42|1|Rua A|10|88000000|4205407|Centro|~"});
    EXPECT_EQ(linhas("SELECT CODIGO, NOME, UF, CEP FROM CAD0006"), QStringList{"4205407|Florianópolis|SC|88000000"});
    EXPECT_EQ(linhas("SELECT CODIGO, PARCELA, CODPESSOA, DUPLICATA, DTEMISSAO, DTVENCTO, VLRRECEBER FROM FIN0001"),
              QStringList{"900|1|42|900/1|2024-01-10|2024-02-10|250.75"});
    EXPECT_EQ(um("SELECT VALOR FROM CAD0000 WHERE CODIGO = 'AI_CAD0011_CODIGO'"), "43");

    // Again, the masked number matches the stored digits: the customer keeps
    // its code; phones only → phones replaced, addresses and receivables kept.
    xml("CAD0011.XML", cliente("12.345.678/0001-95", "501", "Loja Nova",
                               "<itens><telefones><ddd>11</ddd><telefone>5555-0000</telefone></telefones></itens>"));
    ASSERT_TRUE(dm->XMLDOWNClientes()) << dm->FsMsgErro.toStdString();
    EXPECT_EQ(linhas("SELECT CODIGO, NOME, ATIVO FROM CAD0011 ORDER BY CODIGO"),
              (QStringList{"40|Local|S", "41|Antigo|N", "42|Loja Nova|S", "43|Zé|N"}));
    EXPECT_EQ(linhas("SELECT CODPESSOA, DDD, FONE FROM CAD0012"), QStringList{"42|11|5555-0000"});
    EXPECT_EQ(um("SELECT COUNT(*) FROM CAD0013"), "1");
    EXPECT_EQ(um("SELECT COUNT(*) FROM FIN0001"), "1");
}

// Every field of a customer goes to its own column, on insert and on update,
// whatever the order in which the record writes its fields; a field written
// twice counts the first time.
TEST_F(Importacao, CamposDoClienteEmQualquerOrdem) {
    executarSQL("INSERT INTO CAD0038 (CODIGO, NOME, ATIVO) VALUES (3, 'Prazo', 'S')");
    executarSQL("INSERT INTO CAD0028 (CODIGO, NOME, ATIVO) VALUES ('77', 'Tabela 77', 'S')");
    const QStringList campos{
        "<codigo>77</codigo>", "<nome>Nome</nome>", "<nomefantasia>Fantasia</nomefantasia>",
        "<dtnascfund>2001-02-03</dtnascfund>", "<cnpjcpf>111.222.333-44</cnpjcpf>", "<rgie>9.8</rgie>",
        "<tipopessoa>F</tipopessoa>", "<email>a@b</email>", "<pginternet>site</pginternet>", "<libcredito>L</libcredito>",
        "<limitecredito>7,25</limitecredito>", "<represcli>12</represcli>", "<codprazo>3</codprazo>", "<obs>Obs</obs>",
        "<bloqueado>B</bloqueado>"};
    const QString colunas = QStringLiteral(
        "SELECT CLIENTE, NOME, NOMEFANTASIA, DTNASCFUND, CNPJ_CPF, IE_RG, TIPOPESSOA, EMAIL, PGINTERNET, LIBCREDITO, "
        "LIMITECREDITO, REPRESCLI, CODPRAZO, CODTABPRECO, OBS, ATIVO, BLOQUEADO FROM CAD0011");
    const QString esperada = QStringLiteral("77|Nome|Fantasia|2001-02-03|11122233344|98|F|a@b|site|L|7.25|12|3|77|Obs|S|B");
    struct Caso {
        const char* nome;
        QString registro;
    };
    QStringList invertidos = campos;
    std::reverse(invertidos.begin(), invertidos.end());
    const Caso casos[] = {
        {"in the files' order", campos.join(QString())},
        {"backwards", invertidos.join(QString())},
        {"among other fields, some written twice",
         "<outro>x</outro>" + campos.join("<lixo/>") + "<nome>Outro</nome><obs>Outra</obs><codprazo>9</codprazo>"},
    };
    for (const Caso& c : casos) {
        for (const char* vez : {"insert", "update"}) {
            xml("CAD0011.XML", "<cliente>" + c.registro + "</cliente>");
            ASSERT_TRUE(dm->XMLDOWNClientes()) << dm->FsMsgErro.toStdString();
            EXPECT_EQ(linhas(colunas), QStringList{esperada}) << c.nome << ", " << vez;
        }
        executarSQL("DELETE FROM CAD0011");
    }
}

// Names are stored as StringXML leaves them: every character it replaces, in
// any mix, and a text left blank by it stored as no value.
TEST_F(Importacao, NomesGuardadosComoStringXMLDeixa) {
    const QStringList nomes{
        "Gomes & Filhos", "<b>negrito</b>", "a\"b'c", "x,y, z", "{[( )]}", QString::fromUtf8("´`º¨ª"),
        QString::fromUtf8("æÆøØ£ƒ¿®½¼ßµþýÝ"), QString::fromUtf8("´`"), "&amp; &lt;", QString::fromUtf8("Ação Çedilha"),
        "  ", "", "sem troca", QString::fromUtf8("& no início, ´ no meio e } no fim")};
    QString arquivo;
    for (int i = 0; i < nomes.size(); ++i)
        arquivo += QStringLiteral("<cliente><codigo>%1</codigo><nome>%2</nome><cnpjcpf>%3</cnpjcpf></cliente>")
                       .arg(i + 1)
                       .arg(nomes[i].toHtmlEscaped())
                       .arg(10000 + i);
    xml("CAD0011.XML", arquivo);
    ASSERT_TRUE(dm->XMLDOWNClientes()) << dm->FsMsgErro.toStdString();
    QStringList esperadas;
    for (int i = 0; i < nomes.size(); ++i) {
        const QString limpo = StringXML(nomes[i], 0);
        esperadas << QStringLiteral("%1|%2").arg(i + 1).arg(limpo == QLatin1String("NULL") ? QStringLiteral("~") : limpo);
    }
    EXPECT_EQ(linhas("SELECT CLIENTE, NOME FROM CAD0011 ORDER BY CLIENTE"), esperadas);
}

TEST_F(Importacao, ClienteComCnpjDeLetrasEncontraOCadastroDoPC) {
    // A customer registered on this PC with a lettered CNPJ (stored without
    // punctuation, letters in upper case) is the one the company sends back,
    // punctuated or not, in either case.
    executarSQL("INSERT INTO CAD0011 (CODIGO, CLIENTE, NOME, CNPJ_CPF, ATIVO) VALUES (40, 0, 'Local', '12ABC34501DE35', 'S')");
    executarSQL("UPDATE CAD0000 SET VALOR = 40 WHERE CODIGO = 'AI_CAD0011_CODIGO'");
    for (const char* enviado : {"12.ABC.345/01DE-35", "12abc34501de35"}) {
        xml("CAD0011.XML", cliente(enviado, "700", "Loja com letras"));
        ASSERT_TRUE(dm->XMLDOWNClientes()) << dm->FsMsgErro.toStdString();
        EXPECT_EQ(linhas("SELECT CODIGO, CLIENTE, NOME, CNPJ_CPF FROM CAD0011"),
                  QStringList{"40|700|Loja com letras|12ABC34501DE35"})
            << enviado;
    }
}

namespace {
QString produto(const char* codigo, const char* itens, const char* extra = "") {
    return QStringLiteral("<produtos><codigo>%1</codigo><nome>Camiseta %1</nome><produto>CM-%1</produto>"
                          "<pcovenda>49,9</pcovenda><unidade>PC</unidade><unidadenome></unidadenome><codcolecao>10</codcolecao>"
                          "<colecaonome>Verão, 2024</colecaonome><colecaoativo>S</colecaoativo>%3<itens>%2</itens></produtos>")
        .arg(QLatin1String(codigo), QLatin1String(itens), QLatin1String(extra));
}
const char* const kGrade =
    "<cores><cor><codcor>01</codcor><cornome>Azul</cornome><ativo>S</ativo></cor>"
    "<cor><codcor>02</codcor><cornome>Rosa</cornome><ativo>N</ativo></cor></cores>"
    "<tamanhos><tamanho><codtamanho>P</codtamanho><ativo>S</ativo></tamanho><tamanho><codtamanho>M</codtamanho><ativo>S</ativo></tamanho>"
    "<tamanho><codtamanho>G</codtamanho><ativo>S</ativo></tamanho></tamanhos>"
    "<barras><barra><codtamanho>G</codtamanho><codcor>02</codcor><ativo></ativo></barra>"
    "<barra><codtamanho>G</codtamanho><codcor>02</codcor><ativo>S</ativo></barra></barras>";
} // namespace

TEST_F(Importacao, ProdutosComGradeEColecoes) {
    executarSQL("INSERT INTO CAD0029 (CODIGO, NOME, ATIVO) VALUES (99, 'Velha', 'S')");
    xml("CAD0030.XML", produto("100", kGrade) + produto("101", ""));
    ASSERT_TRUE(dm->XMLDOWNProdutos()) << dm->FsMsgErro.toStdString();
    EXPECT_EQ(linhas("SELECT CODIGO, NOME, PRODUTO, CODUNIDADE, CODCOLECAO, ATIVO, PCOVENDA FROM CAD0030 ORDER BY CODIGO"),
              (QStringList{"100|Camiseta 100|CM-100|PC|10|S|49.9", "101|Camiseta 101|CM-101|PC|10|S|49.9"}));
    EXPECT_EQ(linhas("SELECT CODIGO, NOME FROM CAD0002"), QStringList{"PC|PC"}) << "a unit without a name is named by its code";
    // The second product of the same collection updates it with the name as sent.
    EXPECT_EQ(linhas("SELECT CODIGO, NOME, ATIVO FROM CAD0029 ORDER BY CODIGO"),
              (QStringList{"10|Verão, 2024|S", "99|Velha|N"}));
    EXPECT_EQ(linhas("SELECT CODPRODUTO, CODCOR, ATIVO FROM CAD0031 ORDER BY CODCOR"), (QStringList{"100|01|S", "100|02|N"}));
    EXPECT_EQ(linhas("SELECT CODIGO, NOME FROM CAD0003 ORDER BY CODIGO"), (QStringList{"01|Azul", "02|Rosa"}));
    EXPECT_EQ(linhas("SELECT CODTAMANHO, ATIVO, ORDEM FROM CAD0007 WHERE CODPRODUTO = 100 ORDER BY ORDEM"),
              (QStringList{"P|S|0", "M|S|1", "G|S|2"}));
    EXPECT_EQ(linhas("SELECT CODTAMANHO, CODPRODUTO, CODCOR, ATIVO FROM CAD0049"), QStringList{"G|100|02|S"})
        << "a repeated triple updates the row it inserted";

    // Product 100 again without colours or combinations, 101 no longer sent.
    xml("CAD0030.XML", produto("100", "<tamanhos><tamanho><codtamanho>G</codtamanho><ativo>N</ativo></tamanho></tamanhos>"));
    ASSERT_TRUE(dm->XMLDOWNProdutos()) << dm->FsMsgErro.toStdString();
    EXPECT_EQ(linhas("SELECT CODIGO, ATIVO FROM CAD0030 ORDER BY CODIGO"), (QStringList{"100|S", "101|N"}));
    EXPECT_EQ(linhas("SELECT CODCOR, ATIVO FROM CAD0031 ORDER BY CODCOR"), (QStringList{"01|N", "02|N"}));
    EXPECT_EQ(linhas("SELECT CODTAMANHO, ATIVO, ORDEM FROM CAD0007 ORDER BY CODTAMANHO"),
              (QStringList{"G|N|0", "M|S|1", "P|S|0"})) << "sizes not listed keep their flag";
    EXPECT_EQ(um("SELECT COUNT(*) FROM CAD0049"), "0");
    // The collection already existed: name as sent, flag cleaned.
    EXPECT_EQ(um("SELECT NOME FROM CAD0029 WHERE CODIGO = 10"), "Verão, 2024");
}

// A product's colours and sizes are updated when the product has a row of
// the same code and inserted otherwise: the code compared as the column
// compares texts (letter case, blanks and a code stored as bytes count), a
// code listed twice updating the row its first listing wrote, another
// product's rows never taken for this one's.
TEST_F(Importacao, CoresETamanhosDoProdutoAtualizadosPeloCodigoGravado) {
    xml("CAD0030.XML", produto("100", kGrade));
    ASSERT_TRUE(dm->XMLDOWNProdutos()) << dm->FsMsgErro.toStdString();
    executarSQL("INSERT INTO CAD0031 (CODPRODUTO, CODCOR, ATIVO) VALUES (100, 'c01', 'S'), (100, X'3033', 'S')");
    executarSQL("INSERT INTO CAD0007 (CODPRODUTO, CODTAMANHO, ATIVO, ORDEM) VALUES (100, 'p', 'S', 9), (100, 'XG ', 'S', 8)");
    auto cor = [](const char* codigo, const char* ativo) {
        return QStringLiteral("<cor><codcor>%1</codcor><cornome>Cor %1</cornome><ativo>%2</ativo></cor>")
            .arg(QString::fromUtf8(codigo), QLatin1String(ativo));
    };
    auto tamanho = [](const char* codigo, const char* ativo) {
        return QStringLiteral("<tamanho><codtamanho>%1</codtamanho><ativo>%2</ativo></tamanho>")
            .arg(QLatin1String(codigo), QLatin1String(ativo));
    };
    const QString grade100 = "<cores>" + cor("01", "A") + cor("c01", "B") + cor("03", "C") + cor("01", "D") +
                             cor("Ç2", "E") + cor("Ç2", "F") + "</cores><tamanhos>" + tamanho("P", "S") +
                             tamanho("p", "T") + tamanho("XG", "U") + tamanho("XG", "V") + tamanho("M", "W") +
                             "</tamanhos>";
    const QString grade101 = "<cores>" + cor("01", "X") + "</cores><tamanhos>" + tamanho("G", "Y") + "</tamanhos>";
    xml("CAD0030.XML", produto("100", "@").replace("@", grade100) + produto("101", "@").replace("@", grade101));
    ASSERT_TRUE(dm->XMLDOWNProdutos()) << dm->FsMsgErro.toStdString();
    EXPECT_EQ(linhas("SELECT CODPRODUTO, quote(CODCOR), ATIVO FROM CAD0031 ORDER BY CODPRODUTO, quote(CODCOR)"),
              (QStringList{"100|'01'|D", "100|'02'|N", "100|'03'|C", "100|'c01'|B", "100|'Ç2'|F", "100|X'3033'|N",
                           "101|'01'|X"}));
    EXPECT_EQ(linhas("SELECT CODPRODUTO, quote(CODTAMANHO), ATIVO, ORDEM FROM CAD0007 ORDER BY CODPRODUTO, ORDEM"),
              (QStringList{"100|'P'|S|0", "100|'p'|T|1", "100|'G'|S|2", "100|'XG'|V|3", "100|'M'|W|4", "100|'XG '|S|8",
                           "101|'G'|Y|0"}));
}

TEST_F(Importacao, TabelasDePrecoComItensValidados) {
    xml("CAD0030.XML", produto("100", kGrade));
    ASSERT_TRUE(dm->XMLDOWNProdutos());
    executarSQL("INSERT INTO CAD0028 (CODIGO, NOME, ATIVO) VALUES ('OLD', 'Antiga', 'S'), ('KEEP', 'Mantida', 'S')");
    executarSQL("INSERT INTO CAD0088 (CODTABPRECO, CODPRODUTO, CODSEQ, PRECO) VALUES ('KEEP', 100, 1, 9), ('T1', 100, 7, 1)");
    const char* itens =
        "<itens><lixo>ignorado</lixo>"
        "<item><codproduto>100</codproduto><codcor>01</codcor><codtamanho>P</codtamanho><preco>10,5</preco><codseq>1</codseq></item>"
        "<item><codproduto>100</codproduto><codcor></codcor><codtamanho></codtamanho><preco>9</preco><codseq>2</codseq></item>"
        "<item><codproduto>100</codproduto><codcor>99</codcor><codtamanho>P</codtamanho><preco>1</preco><codseq>3</codseq></item>"
        "<item><codproduto>100</codproduto><codcor>01</codcor><codtamanho>XG</codtamanho><preco>1</preco><codseq>4</codseq></item>"
        "<item><codproduto>555</codproduto><preco>1</preco><codseq>5</codseq></item>"
        "<preco><codproduto>100</codproduto><codcor>02</codcor><preco>11</preco><codseq>6</codseq></preco>"
        "<item><codproduto>100</codproduto><codcor>99</codcor><preco>1</preco><codseq>6</codseq></item>"
        "</itens>";
    xml("CAD0028.XML", QStringLiteral("<mestre><codigo>T1</codigo><nome>Tabela, 1</nome><fator>1,1</fator><ativo>S</ativo>%1</mestre>"
                                      "<mestre><itens/><codigo>T2</codigo><nome>Itens antes</nome><fator>1</fator><ativo>S</ativo></mestre>"
                                      "<mestre><codigo>KEEP</codigo><nome>Mantida</nome><fator>1</fator><ativo>S</ativo></mestre>")
                           .arg(QLatin1String(itens)));
    ASSERT_TRUE(dm->XMLDOWNTabPreco()) << dm->FsMsgErro.toStdString();
    EXPECT_EQ(linhas("SELECT CODIGO, NOME, FATOR, ATIVO FROM CAD0028 ORDER BY CODIGO"),
              (QStringList{"KEEP|Mantida|1|S", "OLD|Antiga|~|N", "T1|Tabela. 1|1.1|S", "T2|Itens antes|1|S"}));
    // Colour 99 and size XG are not offered; product 555 does not exist; the
    // sixth element (another name) is an item too, and a later invalid item of
    // the same sequence removes it.
    EXPECT_EQ(linhas("SELECT CODTABPRECO, CODPRODUTO, CODSEQ, CODCOR, CODTAMANHO, PRECO FROM CAD0088 ORDER BY CODTABPRECO, CODSEQ"),
              (QStringList{"KEEP|100|1|~|~|9", "T1|100|1|01|P|10.5", "T1|100|2|~|~|9"}));
}

// The price file keeps the catalogue's answers per product, by number when
// the code is written as one: codes that differ in writing but not in number
// find the same product, and a colour or size of one product is never taken
// for another's.
TEST_F(Importacao, PrecosConsultamOCatalogoPorProduto) {
    xml("CAD0030.XML", produto("7", kGrade) + produto("8", ""));
    ASSERT_TRUE(dm->XMLDOWNProdutos()) << dm->FsMsgErro.toStdString();
    auto item = [](const char* produto, const char* cor, const char* tamanho, int seq) {
        return QStringLiteral("<item><codproduto>%1</codproduto><codcor>%2</codcor><codtamanho>%3</codtamanho>"
                              "<preco>%4</preco><codseq>%4</codseq></item>")
            .arg(QLatin1String(produto), QLatin1String(cor), QLatin1String(tamanho))
            .arg(seq);
    };
    const QString itens = item("7", "01", "P", 1) + item("007", "01", "P", 2) + item("8", "01", "", 3) +
                          item("8", "", "P", 4) + item("8", "", "", 5) + item("A7", "", "", 6) + item("70", "", "", 7) +
                          item("7", "03", "", 8) + item("007", "", "XG", 9) + item("7", "", "G", 10);
    xml("CAD0028.XML", "<mestre><codigo>T1</codigo><nome>T</nome><fator>1</fator><ativo>S</ativo><itens>" + itens +
                           "</itens></mestre>");
    ASSERT_TRUE(dm->XMLDOWNTabPreco()) << dm->FsMsgErro.toStdString();
    EXPECT_EQ(linhas("SELECT CODPRODUTO, typeof(CODPRODUTO), CODSEQ, CODCOR, CODTAMANHO FROM CAD0088 ORDER BY CODSEQ"),
              (QStringList{"7|integer|1|01|P", "7|integer|2|01|P", "8|integer|5|~|~", "7|integer|10|~|G"}));
}

// Importing the same price file again leaves the same tables, value for
// value and type for type, however its rows are cut into transactions: the
// statements kept for a file never outlive the working tables they name.
TEST_F(Importacao, PrecosImportadosDeNovoFicamIguais) {
    xml("CAD0030.XML", produto("100", kGrade) + produto("101", ""));
    ASSERT_TRUE(dm->XMLDOWNProdutos()) << dm->FsMsgErro.toStdString();
    QString arquivo;
    for (const char* tabela : {"T1", "T2"}) {
        QString itens;
        for (int i = 1; i <= 9; ++i)
            itens += QStringLiteral("<item><codproduto>%1</codproduto><codcor>%2</codcor><preco>%3,5</preco>"
                                    "<codseq>%4</codseq></item>")
                         .arg(i % 2 ? "100" : "101", i % 3 ? "" : "01")
                         .arg(i)
                         .arg(i % 4);  // sequences repeat: later items replace earlier ones
        arquivo += QStringLiteral("<mestre><codigo>%1</codigo><nome>Tabela %1</nome><fator>1</fator><ativo>S</ativo>"
                                  "<itens>%2</itens></mestre>")
                       .arg(QLatin1String(tabela), itens);
    }
    const QString precos = QStringLiteral(
        "SELECT CODTABPRECO, CODPRODUTO, CODSEQ, PRECO, typeof(PRECO), CODCOR, CODTAMANHO FROM CAD0088 "
        "ORDER BY CODTABPRECO, CODPRODUTO, CODSEQ");
    const QString tabelas = QStringLiteral("SELECT CODIGO, NOME, FATOR, typeof(FATOR), ATIVO FROM CAD0028 ORDER BY CODIGO");
    QStringList primeira, primeirasTabelas;
    for (int lote : {1000, 2, 1}) {
        dm->FiLinhasPorTransacao = lote;
        dm->FiMsPorTransacao = 0;
        xml("CAD0028.XML", arquivo);
        ASSERT_TRUE(dm->XMLDOWNTabPreco()) << dm->FsMsgErro.toStdString();
        if (primeira.isEmpty()) {
            primeira = linhas(precos);
            primeirasTabelas = linhas(tabelas);
            EXPECT_EQ(primeira.size(), 6) << primeira.join(' ').toStdString();
            continue;
        }
        EXPECT_EQ(linhas(precos), primeira) << "lots of " << lote;
        EXPECT_EQ(linhas(tabelas), primeirasTabelas) << "lots of " << lote;
    }
}

// A price file rewrites its tables on working copies, committed a few rows at
// a time: between those commits another connection writes without waiting and
// still sees the tables as they were; the new prices appear all together at
// the end. A file that fails halfway leaves the tables as they were and no
// working table behind.
TEST_F(Importacao, PrecosEmLotesCurtosAparecemDeUmaVez) {
    xml("CAD0030.XML", produto("100", kGrade));
    ASSERT_TRUE(dm->XMLDOWNProdutos());
    executarSQL("INSERT INTO CAD0028 (CODIGO, NOME, ATIVO) VALUES ('KEEP', 'Mantida', 'S'), ('T1', 'Velha', 'S')");
    executarSQL("INSERT INTO CAD0088 (CODTABPRECO, CODPRODUTO, CODSEQ, PRECO) VALUES ('KEEP', 100, 1, 9), ('T1', 100, 50, 1)");
    const QString indices = um("SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND tbl_name IN ('CAD0028', 'CAD0088')");
    auto arquivoPrecos = [&](int itens, const QString& ultimoPreco) {
        QString s;
        for (int i = 1; i <= itens; ++i)
            s += QStringLiteral("<item><codproduto>100</codproduto><preco>%1</preco><codseq>%2</codseq></item>")
                     .arg(i == itens ? ultimoPreco : QString::number(i))
                     .arg(i);
        xml("CAD0028.XML", "<mestre><codigo>T1</codigo><nome>Nova</nome><fator>1</fator><ativo>S</ativo><itens>" + s +
                               "</itens></mestre>");
    };
    const QString precos = QStringLiteral("SELECT CODTABPRECO, CODSEQ, PRECO FROM CAD0088 ORDER BY CODTABPRECO, CODSEQ");
    const QString tabelas = QStringLiteral("SELECT CODIGO, NOME, ATIVO FROM CAD0028 ORDER BY CODIGO");
    const QString trabalho = QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name LIKE '%\\_NOVO' ESCAPE '\\'");
    const QStringList precosAntes = linhas(precos), tabelasAntes = linhas(tabelas);

    sqlite3* outro = nullptr;
    ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(banco.caminho()).constData(), &outro, SQLITE_OPEN_READWRITE, nullptr),
              SQLITE_OK);
    sqlite3_busy_timeout(outro, 0);
    dm->FiLinhasPorTransacao = 3;
    dm->FiMsPorTransacao = 0;
    int lotes = 0, gravadas = 0;
    dm->aoConfirmarLote = [&] {
        ++lotes;
        const QByteArray sql = "INSERT INTO CAD0003 (CODIGO, NOME) VALUES (" + QByteArray::number(1000 + ++gravadas) + ", 'x')";
        EXPECT_EQ(sqlite3_exec(outro, sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(outro);
        EXPECT_EQ(linhas(precos), precosAntes);
        EXPECT_EQ(linhas(tabelas), tabelasAntes);
    };
    // The last price is no number: the whole file fails.
    arquivoPrecos(10, QStringLiteral("abc"));
    EXPECT_FALSE(dm->XMLDOWNTabPreco());
    EXPECT_GE(lotes, 2);
    EXPECT_EQ(linhas(precos), precosAntes);
    EXPECT_EQ(linhas(tabelas), tabelasAntes);
    EXPECT_EQ(um(trabalho), "0");

    // Good, the same file's prices arrive at once, the other table's kept.
    lotes = 0;
    arquivoPrecos(10, QStringLiteral("10"));
    ASSERT_TRUE(dm->XMLDOWNTabPreco()) << dm->FsMsgErro.toStdString();
    EXPECT_GE(lotes, 2);
    EXPECT_EQ(um("SELECT COUNT(*) || '|' || SUM(PRECO) FROM CAD0088 WHERE CODTABPRECO = 'T1'"), "10|55");
    EXPECT_EQ(linhas(tabelas), (QStringList{"KEEP|Mantida|N", "T1|Nova|S"}));
    EXPECT_EQ(um("SELECT PRECO FROM CAD0088 WHERE CODTABPRECO = 'KEEP'"), "9");
    EXPECT_EQ(um(trabalho), "0");
    EXPECT_EQ(um("SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND tbl_name IN ('CAD0028', 'CAD0088')"), indices)
        << "the tables keep their indexes";
    EXPECT_EQ(um("SELECT COUNT(*) FROM CAD0003 WHERE CODIGO > 1000"), QString::number(gravadas));
    // And again: the working copies start from what is there now.
    dm->aoConfirmarLote = nullptr;
    arquivoPrecos(4, QStringLiteral("4"));
    ASSERT_TRUE(dm->XMLDOWNTabPreco()) << dm->FsMsgErro.toStdString();
    EXPECT_EQ(um("SELECT COUNT(*) FROM CAD0088"), "5");
    sqlite3_close(outro);
}

// A large price file, its items written many to a statement, stores exactly
// what one insert per item in file order stores: a key repeated (in the same
// statement or across) keeps its last item, an item of a colour or size not
// the product's removes what the key held so far, a table sent twice starts
// over, an unknown product is skipped. Checked against that model, in one
// transaction and in many short ones.
TEST_F(Importacao, MuitosPrecosGravadosComoItemAItem) {
    xml("CAD0030.XML", produto("100", kGrade) + produto("101", ""));
    ASSERT_TRUE(dm->XMLDOWNProdutos()) << dm->FsMsgErro.toStdString();
    // Key (its sequence zero-padded, so that the map sorts as the query) → the row.
    std::map<QString, QString> esperado;
    QString arquivo;
    int n = 0;
    for (const char* tabela : {"T1", "T1", "T2"}) {
        for (auto it = esperado.begin(); it != esperado.end();)
            it = it->first.startsWith(QLatin1String(tabela) + u'|') ? esperado.erase(it) : std::next(it);
        QString itens;
        for (int i = 0; i < 700; ++i, ++n) {
            const bool de100 = n % 3 != 0;
            const QString produto = n % 211 == 5 ? QStringLiteral("555") : de100 ? QStringLiteral("100") : QStringLiteral("101");
            const int seq = n % 97;
            QString cor = de100 && n % 2 ? QStringLiteral("01") : QString();
            const QString tamanho = de100 && n % 5 == 0 ? QStringLiteral("G") : QString();
            if (n % 301 == 0) cor = QStringLiteral("99");  // not the product's
            const QString preco = n % 11 == 0 ? QStringLiteral("%1").arg(n) : QStringLiteral("%1,25").arg(n);
            itens += QStringLiteral("<item><codproduto>%1</codproduto><codcor>%2</codcor><codtamanho>%3</codtamanho>"
                                    "<preco>%4</preco><codseq>%5</codseq></item>")
                         .arg(produto, cor, tamanho, preco)
                         .arg(seq);
            if (produto == u"555") continue;
            const QString chave = QStringLiteral("%1|%2|%3").arg(QLatin1String(tabela), produto).arg(seq, 3, 10, QChar('0'));
            if (n % 301 == 0) {
                esperado.erase(chave);
                continue;
            }
            esperado[chave] = QStringLiteral("%1|%2|%3|%4|%5|%6|%7")
                                  .arg(QLatin1String(tabela), produto)
                                  .arg(seq)
                                  .arg(n % 11 == 0 ? QString::number(n) : QString::number(n) + QStringLiteral(".25"),
                                       n % 11 == 0 ? QStringLiteral("integer") : QStringLiteral("real"),
                                       cor.isEmpty() ? QStringLiteral("~") : cor,
                                       tamanho.isEmpty() ? QStringLiteral("~") : tamanho);
        }
        arquivo += QStringLiteral("<mestre><codigo>%1</codigo><nome>Tabela %1</nome><fator>1</fator><ativo>S</ativo>"
                                  "<itens>%2</itens></mestre>")
                       .arg(QLatin1String(tabela), itens);
    }
    QStringList modelo;
    for (const auto& [chave, linha] : esperado) modelo << linha;
    ASSERT_GT(modelo.size(), 150);
    const QString precos = QStringLiteral(
        "SELECT CODTABPRECO, CODPRODUTO, CODSEQ, PRECO, typeof(PRECO), CODCOR, CODTAMANHO FROM CAD0088 "
        "ORDER BY CODTABPRECO, CODPRODUTO, CODSEQ");
    for (int lote : {5000, 50}) {
        dm->FiLinhasPorTransacao = lote;
        dm->FiMsPorTransacao = 0;
        xml("CAD0028.XML", arquivo);
        ASSERT_TRUE(dm->XMLDOWNTabPreco()) << dm->FsMsgErro.toStdString();
        EXPECT_EQ(linhas(precos), modelo) << "transactions of " << lote << " rows";
    }
}

// An item the table refuses (no sequence) fails the file with the table's
// own message and one box, wherever it falls: among many written to one
// statement or among the last few; the prices stay as they were.
TEST_F(Importacao, PrecoRecusadoPelaTabelaFalhaOArquivo) {
    xml("CAD0030.XML", produto("100", kGrade));
    ASSERT_TRUE(dm->XMLDOWNProdutos());
    executarSQL("INSERT INTO CAD0028 (CODIGO, NOME, ATIVO) VALUES ('T1', 'Velha', 'S')");
    executarSQL("INSERT INTO CAD0088 (CODTABPRECO, CODPRODUTO, CODSEQ, PRECO) VALUES ('T1', 100, 1, 9)");
    struct Caso {
        int itens, semSequencia;
    };
    for (const Caso c : {Caso{600, 300}, Caso{600, 598}, Caso{3, 2}}) {
        QString itens;
        for (int i = 1; i <= c.itens; ++i)
            itens += QStringLiteral("<item><codproduto>100</codproduto><preco>%1</preco><codseq>%2</codseq></item>")
                         .arg(i)
                         .arg(i == c.semSequencia ? QString() : QString::number(i));
        xml("CAD0028.XML", "<mestre><codigo>T1</codigo><nome>Nova</nome><fator>1</fator><ativo>S</ativo><itens>" + itens +
                               "</itens></mestre>");
        banco.dialogos().limpar();
        dm->FsMsgErro.clear();
        EXPECT_FALSE(dm->XMLDOWNTabPreco()) << c.semSequencia;
        EXPECT_EQ(dm->FsMsgErro, " CAD0028.XML: NOT NULL constraint failed: CAD0088_NOVO.CODSEQ") << c.semSequencia;
        EXPECT_EQ(banco.dialogos().textos(), QStringList{"Erro:  NOT NULL constraint failed: CAD0088_NOVO.CODSEQ"})
            << c.semSequencia;
        EXPECT_EQ(linhas("SELECT CODTABPRECO, CODSEQ, PRECO FROM CAD0088"), QStringList{"T1|1|9"});
        EXPECT_EQ(linhas("SELECT CODIGO, NOME FROM CAD0028"), QStringList{"T1|Velha"});
        EXPECT_EQ(um("SELECT COUNT(*) FROM sqlite_master WHERE name LIKE '%\\_NOVO' ESCAPE '\\'"), "0");
    }
}

// A batch of the working tables is committed once it has both its rows and
// its time: a file written faster than the time takes one transaction, and
// a batch waits for its rows however long it took.
TEST_F(Importacao, LoteConfirmadoComSuasLinhasESeuTempo) {
    xml("CAD0030.XML", produto("100", kGrade));
    ASSERT_TRUE(dm->XMLDOWNProdutos());
    QString itens;
    for (int i = 1; i <= 20; ++i)
        itens += QStringLiteral("<item><codproduto>100</codproduto><preco>%1</preco><codseq>%1</codseq></item>").arg(i);
    const QString arquivo =
        "<mestre><codigo>T1</codigo><nome>Nova</nome><fator>1</fator><ativo>S</ativo><itens>" + itens + "</itens></mestre>";
    struct Caso {
        int linhas, ms;
        int lotesMin, lotesMax;
    };
    const Caso casos[] = {
        {1, 3600 * 1000, 0, 0},  // rows at once, time never
        {25, 0, 0, 0},           // time at once, rows never
        {5, 0, 4, 4},            // both at once: every fifth item
    };
    for (const Caso& c : casos) {
        dm->FiLinhasPorTransacao = c.linhas;
        dm->FiMsPorTransacao = c.ms;
        int lotes = 0;
        dm->aoConfirmarLote = [&] { ++lotes; };
        xml("CAD0028.XML", arquivo);
        ASSERT_TRUE(dm->XMLDOWNTabPreco()) << dm->FsMsgErro.toStdString();
        EXPECT_GE(lotes, c.lotesMin) << c.linhas << " rows, " << c.ms << " ms";
        EXPECT_LE(lotes, c.lotesMax) << c.linhas << " rows, " << c.ms << " ms";
        EXPECT_EQ(um("SELECT COUNT(*) || '|' || SUM(PRECO) FROM CAD0088"), "20|210");
    }
}

// An item's fields are read as the first child of each name, wherever it is
// among the others; children of other fields do not count.
TEST_F(Importacao, CamposDoItemDePrecoEmQualquerOrdem) {
    xml("CAD0030.XML", produto("8", kGrade));
    ASSERT_TRUE(dm->XMLDOWNProdutos()) << dm->FsMsgErro.toStdString();
    struct Caso {
        const char* item;
        const char* linha;  // CODSEQ|CODPRODUTO|CODCOR|CODTAMANHO|PRECO, or "" when not stored
    };
    const Caso casos[] = {
        {"<codseq>1</codseq><preco>2,5</preco><codtamanho>P</codtamanho><codcor>01</codcor><codproduto>8</codproduto>",
         "1|8|01|P|2.5"},
        {"<codproduto>8</codproduto><codcor>99</codcor><codcor>01</codcor><preco>1</preco><codseq>2</codseq>", ""},
        {"<codproduto>8</codproduto><codcor>01</codcor><codcor>99</codcor><preco>1</preco><codseq>3</codseq>", "3|8|01|~|1"},
        {"<obs>x</obs><codproduto>8</codproduto><lixo/><preco>4</preco><codseq>4</codseq>", "4|8|~|~|4"},
        {"<codproduto>555</codproduto><codproduto>8</codproduto><preco>1</preco><codseq>5</codseq>", ""},
        {"<codproduto>8</codproduto><extra><codcor>99</codcor><codseq>60</codseq></extra><preco>6</preco><codseq>6</codseq>",
         "6|8|~|~|6"},
        {"<codproduto>8</codproduto><codseq>7</codseq>", "7|8|~|~|~"},
        {"<codproduto>8</codproduto><preco>8</preco><preco>80</preco><codseq>8</codseq><codseq>9</codseq>", "8|8|~|~|8"},
        {"<codtamanho>XG</codtamanho><codproduto>8</codproduto><codtamanho>P</codtamanho><codseq>10</codseq>", ""},
        {"<CODPRODUTO>8</CODPRODUTO><codseq>11</codseq>", ""},
    };
    QString itens;
    QStringList esperadas;
    for (const Caso& c : casos) {
        itens += QStringLiteral("<item>%1</item>").arg(QLatin1String(c.item));
        if (*c.linha) esperadas << QLatin1String(c.linha);
    }
    xml("CAD0028.XML", "<mestre><codigo>T1</codigo><nome>T</nome><fator>1</fator><ativo>S</ativo><itens>" + itens +
                           "</itens></mestre>");
    ASSERT_TRUE(dm->XMLDOWNTabPreco()) << dm->FsMsgErro.toStdString();
    EXPECT_EQ(linhas("SELECT CODSEQ, CODPRODUTO, CODCOR, CODTAMANHO, PRECO FROM CAD0088 ORDER BY CODSEQ"), esperadas);
}

// Whether a price item is stored is what the catalogue's own SELECTs answer
// for its texts (the product's column compares by number, colours and sizes
// by their exact text), whatever the order in which the file lists the
// products: answers kept from one product are never taken for another's, nor
// lost when a product comes back in another table, nor when a product has
// many colours.
TEST_F(Importacao, PrecosValidadosComoOCatalogoResponde) {
    executarSQL("INSERT INTO CAD0030 (CODIGO, NOME, ATIVO) VALUES (7, 'Sete', 'S'), (8, 'Oito', 'S'), (70, 'Setenta', 'S')");
    QStringList cores{"01", "C00"};
    for (int i = 1; i < 40; ++i) cores << QStringLiteral("C%1").arg(i, 2, 10, QLatin1Char('0'));
    for (const QString& cor : cores) {
        executarSQL("INSERT INTO CAD0003 (CODIGO, NOME) VALUES (?, ?)", {cor, cor});
        executarSQL("INSERT INTO CAD0031 (CODPRODUTO, CODCOR, ATIVO) VALUES (7, ?, 'S')", {cor});
    }
    // A code stored as bytes (no text) is no colour of a text's; nor is a
    // code that differs in letter case, blanks or leading zeros.
    executarSQL(QStringLiteral("INSERT INTO CAD0031 (CODPRODUTO, CODCOR, ATIVO) VALUES (8, '01', 'S'), (70, 'C05', 'S'), "
                               "(70, X'3031', 'S'), (7, 'Ç1', 'S')"));
    executarSQL("INSERT INTO CAD0007 (CODPRODUTO, CODTAMANHO, ATIVO, ORDEM) VALUES (7, 'P', 'S', 0), (7, 'M', 'S', 1), "
                "(8, 'p', 'S', 0), (70, 'G', 'S', 0), (70, 'P ', 'S', 1)");
    const QStringList produtos{"7", "8", "007", " 7", "7.0", "70", "9", "A7", ""};
    const QStringList coresItem{"", "01", "C05", "c05", "C39", "C40", " 01", "010", "Ç1", "ç1"};
    const QStringList tamanhos{"", "P", "p", "M", "G", "P "};
    struct Item {
        QString produto, cor, tamanho;
    };
    std::vector<Item> todos;
    for (const QString& p : produtos)
        for (const QString& c : coresItem)
            for (const QString& t : tamanhos) todos.push_back({p, c, t});
    // What the catalogue says of one item, asked of the database directly.
    auto valido = [](const Item& i) {
        if (executarSQL("SELECT 1 FROM CAD0030 WHERE CODIGO = ?", {i.produto}).next() == false) return false;
        if (!i.cor.isEmpty() &&
            !executarSQL("SELECT 1 FROM CAD0031 WHERE CODPRODUTO = ? AND CODCOR = ?", {i.produto, i.cor}).next())
            return false;
        return i.tamanho.isEmpty() ||
               executarSQL("SELECT 1 FROM CAD0007 WHERE CODPRODUTO = ? AND CODTAMANHO = ?", {i.produto, i.tamanho}).next();
    };
    // Each table lists the same items in another order: by product, backwards,
    // and with the product changing at every item.
    auto ordem = [&](int tabela) {
        std::vector<size_t> o(todos.size());
        for (size_t k = 0; k < o.size(); ++k) o[k] = k;
        if (tabela == 2) std::reverse(o.begin(), o.end());
        if (tabela == 3)
            std::stable_sort(o.begin(), o.end(), [&](size_t a, size_t b) {
                return a % (coresItem.size() * tamanhos.size()) < b % (coresItem.size() * tamanhos.size());
            });
        return o;
    };
    QString arquivo;
    std::map<QString, QStringList> esperadas;
    for (int tabela = 1; tabela <= 3; ++tabela) {
        const QString codigo = QStringLiteral("T%1").arg(tabela);
        QString itens;
        int seq = 0;
        for (size_t k : ordem(tabela)) {
            const Item& i = todos[k];
            ++seq;
            itens += QStringLiteral("<item><codproduto>%1</codproduto><codcor>%2</codcor><codtamanho>%3</codtamanho>"
                                    "<preco>1</preco><codseq>%4</codseq></item>")
                         .arg(i.produto, i.cor, i.tamanho)
                         .arg(seq);
            if (valido(i))
                esperadas[codigo] << QStringLiteral("%1|%2|%3").arg(seq).arg(i.cor.isEmpty() ? QStringLiteral("~") : i.cor,
                                                                          i.tamanho.isEmpty() ? QStringLiteral("~") : i.tamanho);
        }
        arquivo += QStringLiteral("<mestre><codigo>%1</codigo><nome>T</nome><fator>1</fator><ativo>S</ativo><itens>%2</itens>"
                                  "</mestre>")
                       .arg(codigo, itens);
    }
    xml("CAD0028.XML", arquivo);
    ASSERT_TRUE(dm->XMLDOWNTabPreco()) << dm->FsMsgErro.toStdString();
    for (const auto& [codigo, linhasEsperadas] : esperadas) {
        EXPECT_GT(linhasEsperadas.size(), 10);
        EXPECT_EQ(linhas("SELECT CODSEQ, CODCOR, CODTAMANHO FROM CAD0088 WHERE CODTABPRECO = '" + codigo +
                         "' ORDER BY CODSEQ"),
                  linhasEsperadas)
            << codigo.toStdString();
    }
}

TEST_F(Importacao, HistoricoRepetidoFicaNumaLinha) {
    xml("CAD0125.XML", "<pedido><codigo>55</codigo><data>2024-03-01</data><codstatus>1</codstatus><vlrfaturado>10</vlrfaturado></pedido>"
                       "<pedido><codigo>56</codigo><data>01/04/2024</data><codstatus>1</codstatus></pedido>"
                       "<pedido><codigo>55</codigo><data>2024-03-05</data><codstatus>3</codstatus><vlrfaturado>99,9</vlrfaturado></pedido>");
    ASSERT_TRUE(dm->XMLDOWNHistoricoPedido()) << dm->FsMsgErro.toStdString();
    xml("CAD0125.XML", "<pedido><codigo>56</codigo><data>2024-04-02</data><codstatus>4</codstatus></pedido>");
    ASSERT_TRUE(dm->XMLDOWNHistoricoPedido());
    EXPECT_EQ(linhas("SELECT CODIGO, CODPEDIDO, DATA, STATUS, VLRFATURADO FROM CAD0125 ORDER BY CODIGO"),
              (QStringList{"1|55|2024-03-05|3|99.9", "2|56|2024-04-02|4|~"}));
    // Odd values are stored as the storing rules store them, on insert and on update.
    const char* estranho = "<pedido><codigo>%1</codigo><data>NULL</data><codstatus> 2 </codstatus>"
                           "<codpedparcial>null</codpedparcial><vlrfaturado>1,50</vlrfaturado></pedido>";
    xml("CAD0125.XML", QString::fromLatin1(estranho).arg(57) + QString::fromLatin1(estranho).arg(56));
    ASSERT_TRUE(dm->XMLDOWNHistoricoPedido()) << dm->FsMsgErro.toStdString();
    EXPECT_EQ(linhas("SELECT CODIGO, CODPEDIDO, typeof(CODPEDIDO), DATA, STATUS, typeof(STATUS), CODPEDPARCIAL, "
                     "VLRFATURADO, typeof(VLRFATURADO) FROM CAD0125 ORDER BY CODIGO"),
              (QStringList{"1|55|integer|2024-03-05|3|integer|~|99.9|real", "2|56|integer|~|2|integer|~|1.5|real",
                           "3|57|integer|~|2|integer|~|1.5|real"}));
}

// Each bad file stays in the folder, leaves its tables as they were, names
// itself in the error text; the other files of the run still import.
TEST_F(Importacao, ArquivosRuinsFicamEOsOutrosImportam) {
    struct Caso {
        const char* descricao;
        QByteArray conteudo;
        const char* trecho;  // expected in the error text
    };
    const QByteArray cab = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
    const Caso casos[] = {
        {"malformado", cab + "<raiz><cliente><cnpjcpf>1</cnpjcpf><nome>A</cliente></raiz>", "Operation aborted"},
        {"vazio", QByteArray(), "Operation aborted"},
        {"outra codificação", cab + "<raiz><cliente><cnpjcpf>1</cnpjcpf><nome>Jos\xe9</nome></cliente></raiz>",
         "Operation aborted"},
        {"valor que o banco não aceita", cab + "<raiz><cliente><cnpjcpf>1</cnpjcpf><nome>A</nome></cliente>"
                                               "<cliente><cnpjcpf>2</cnpjcpf><limitecredito>muito</limitecredito></cliente></raiz>",
         "Valor numérico inválido: muito"},
        {"data impossível", cab + "<raiz><cliente><cnpjcpf>1</cnpjcpf><dtnascfund>2020-02-30</dtnascfund></cliente></raiz>",
         "2020-02-30"},
        {"filho ausente", cab + "<raiz><cliente><cnpjcpf>1</cnpjcpf><nome>A</nome><itens><receber><codigo>5</codigo>"
                                "</receber></itens></cliente></raiz>",
         "FIN0001"},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.descricao);
        dm->FsMsgErro.clear();
        banco.dialogos().limpar();
        arquivo("CAD0011.XML", k.conteudo);
        xml("CAD0124.XML", "<statu><codigo>3</codigo><nome>Faturado</nome></statu>");
        EXPECT_FALSE(dm->XMLDOWNClientes());
        EXPECT_TRUE(dm->XMLDOWNStatusPedido());
        EXPECT_TRUE(existe("CAD0011.XML"));
        EXPECT_FALSE(existe("CAD0124.XML"));
        EXPECT_EQ(um("SELECT COUNT(*) FROM CAD0011"), "0");
        EXPECT_EQ(um("SELECT COUNT(*) FROM FIN0001"), "0");
        EXPECT_EQ(um("SELECT VALOR FROM CAD0000 WHERE CODIGO = 'AI_CAD0011_CODIGO'"), "0") << "the generator is rolled back too";
        const QString erro = dm->FsMsgErro.trimmed();
        EXPECT_TRUE(erro.startsWith("CAD0011.XML: ")) << erro.toStdString();
        EXPECT_TRUE(erro.contains(QString::fromUtf8(k.trecho))) << erro.toStdString();
        executarSQL("DELETE FROM CAD0124");
    }
    QFile::remove(QDir(pastaDown()).filePath("CAD0011.XML"));
}

TEST_F(Importacao, ArquivoAusenteOuSemRegistrosNaoEErro) {
    EXPECT_TRUE(dm->XMLDOWNClientes());
    // Records of another name only: nothing is written, not even the deactivation.
    executarSQL("INSERT INTO CAD0011 (CODIGO, CLIENTE, CNPJ_CPF, ATIVO) VALUES (1, 5, '1', 'S')");
    xml("CAD0011.XML", "<outro><cnpjcpf>2</cnpjcpf></outro>");
    EXPECT_TRUE(dm->XMLDOWNClientes());
    EXPECT_FALSE(existe("CAD0011.XML"));
    EXPECT_EQ(linhas("SELECT CODIGO, ATIVO FROM CAD0011"), QStringList{"1|S"});
    EXPECT_TRUE(dm->FsMsgErro.trimmed().isEmpty());
}

TEST_F(Importacao, ArquivoEmIso88591Declarado) {
    arquivo("CAD0124.XML", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><raiz><statu><codigo>1</codigo>"
                           "<nome>Em separa\xe7\xe3o</nome></statu></raiz>");
    ASSERT_TRUE(dm->XMLDOWNStatusPedido()) << dm->FsMsgErro.toStdString();
    EXPECT_EQ(um("SELECT NOME FROM CAD0124"), "Em separação");
}

// A file declared ISO-8859-1 by a Windows server carries Windows-1252 bytes:
// dashes, quotes and the euro sign are read as such, whatever the label's case.
TEST_F(Importacao, ArquivoIso88591ComCaracteresDoWindows) {
    for (const char* rotulo : {"ISO-8859-1", "latin1", "iso-8859-1"}) {
        SCOPED_TRACE(rotulo);
        executarSQL("DELETE FROM CAD0124");
        arquivo("CAD0124.XML", QByteArray("<?xml version=\"1.0\" encoding='") + rotulo +
                                   "'?><raiz><statu><codigo>1</codigo>"
                                   "<nome>\x93Separa\xe7\xe3o\x94 \x96 \x80 5</nome></statu></raiz>");
        ASSERT_TRUE(dm->XMLDOWNStatusPedido()) << dm->FsMsgErro.toStdString();
        EXPECT_EQ(um("SELECT NOME FROM CAD0124"), QString::fromUtf8("“Separação” – € 5"));
    }
}

// "NULL" is the files' word for no value: a date that holds it, or only
// blanks, is stored as no date instead of failing the whole file.
TEST_F(Importacao, DatasSemValorFicamNulas) {
    for (const char* semData : {"", "   ", "NULL", "null"}) {
        SCOPED_TRACE(semData);
        dm->FsMsgErro.clear();
        executarSQL("DELETE FROM CAD0125");
        executarSQL("DELETE FROM CAD0011");
        executarSQL("DELETE FROM FIN0001");
        xml("CAD0125.XML", QStringLiteral("<pedido><codigo>55</codigo><data>%1</data><codstatus>3</codstatus></pedido>")
                               .arg(QLatin1String(semData)));
        xml("CAD0011.XML", QStringLiteral("<cliente><codigo>7</codigo><nome>A</nome><cnpjcpf>98765432100</cnpjcpf>"
                                          "<dtnascfund>%1</dtnascfund><itens><receber><codigo>9</codigo><parcela>1</parcela>"
                                          "<dtemissao>%1</dtemissao><dtvencimento>2024-02-10</dtvencimento></receber></itens>"
                                          "</cliente>")
                               .arg(QLatin1String(semData)));
        EXPECT_TRUE(dm->XMLDOWNHistoricoPedido()) << dm->FsMsgErro.toStdString();
        EXPECT_TRUE(dm->XMLDOWNClientes()) << dm->FsMsgErro.toStdString();
        EXPECT_EQ(linhas("SELECT CODPEDIDO, DATA, STATUS FROM CAD0125"), QStringList{"55|~|3"});
        EXPECT_EQ(linhas("SELECT CLIENTE, DTNASCFUND FROM CAD0011"), QStringList{"7|~"});
        EXPECT_EQ(linhas("SELECT CODIGO, DTEMISSAO, DTVENCTO FROM FIN0001"), QStringList{"9|~|2024-02-10"});
    }
}

// A combination the table cannot hold (no colour or no size) is passed over,
// and a repeated combination without a flag is suspended as a new one would
// be: neither makes the whole products file fail.
TEST_F(Importacao, CombinacoesIncompletasNaoDerrubamOsProdutos) {
    const char* grade =
        "<cores><cor><codcor>01</codcor><cornome>Azul</cornome><ativo>S</ativo></cor></cores>"
        "<tamanhos><tamanho><codtamanho>P</codtamanho><ativo>S</ativo></tamanho></tamanhos>"
        "<barras><barra><codtamanho>P</codtamanho><codcor></codcor><ativo>N</ativo></barra>"
        "<barra><codtamanho> </codtamanho><codcor>01</codcor><ativo>N</ativo></barra>"
        "<barra><codtamanho>P</codtamanho><codcor>01</codcor><ativo>S</ativo></barra>"
        "<barra><codtamanho>P</codtamanho><codcor>01</codcor><ativo></ativo></barra></barras>";
    xml("CAD0030.XML", produto("100", grade) + produto("101", ""));
    ASSERT_TRUE(dm->XMLDOWNProdutos()) << dm->FsMsgErro.toStdString();
    EXPECT_EQ(linhas("SELECT CODIGO FROM CAD0030 ORDER BY CODIGO"), (QStringList{"100", "101"}));
    EXPECT_EQ(linhas("SELECT CODTAMANHO, CODPRODUTO, CODCOR, ATIVO FROM CAD0049"), QStringList{"P|100|01|N"});
}

// Codes that the text clean-up changes are stored cleaned, and found again by
// that stored form: the second product of the same unit or combination does
// not collide with the row the first one wrote.
TEST_F(Importacao, CodigosLimposSaoEncontradosPelaFormaGravada) {
    const char* grade =
        "<cores><cor><codcor>A,B</codcor><cornome>Mescla</cornome><ativo>S</ativo></cor></cores>"
        "<tamanhos><tamanho><codtamanho>1,5</codtamanho><ativo>S</ativo></tamanho></tamanhos>"
        "<barras><barra><codtamanho>1,5</codtamanho><codcor>A,B</codcor><ativo>N</ativo></barra>"
        "<barra><codtamanho>1,5</codtamanho><codcor>A,B</codcor><ativo>S</ativo></barra></barras>";
    auto comUnidade = [](QString p) {
        return p.replace(QStringLiteral("<unidade>PC</unidade>"), QStringLiteral("<unidade>CX,12</unidade>"));
    };
    xml("CAD0030.XML", comUnidade(produto("100", grade)) + comUnidade(produto("101", "")) + comUnidade(produto("102", "")));
    ASSERT_TRUE(dm->XMLDOWNProdutos()) << dm->FsMsgErro.toStdString();
    EXPECT_EQ(linhas("SELECT CODIGO, NOME FROM CAD0002"), QStringList{"CX.12|CX.12"});
    EXPECT_EQ(linhas("SELECT CODIGO, CODUNIDADE FROM CAD0030 ORDER BY CODIGO"),
              (QStringList{"100|CX.12", "101|CX.12", "102|CX.12"}));
    EXPECT_EQ(linhas("SELECT CODTAMANHO, CODPRODUTO, CODCOR, ATIVO FROM CAD0049"), QStringList{"1.5|100|A.B|S"});
}

// An address without a city (no code, blanks or "NULL") is stored without
// one; no city row is made up for it.
TEST_F(Importacao, EnderecoSemCidade) {
    for (const char* semCidade : {"", "  ", "NULL"}) {
        SCOPED_TRACE(semCidade);
        executarSQL("DELETE FROM CAD0013");
        xml("CAD0011.XML", QStringLiteral("<cliente><codigo>7</codigo><nome>A</nome><cnpjcpf>98765432100</cnpjcpf><itens>"
                                          "<enderecos><endereco>Rua A</endereco><codcidade>%1</codcidade><uf>SC</uf>"
                                          "<nomecidade>Sem código</nomecidade></enderecos></itens></cliente>")
                               .arg(QLatin1String(semCidade)));
        ASSERT_TRUE(dm->XMLDOWNClientes()) << dm->FsMsgErro.toStdString();
        EXPECT_EQ(linhas("SELECT ENDERECO, CODCIDADE FROM CAD0013"), QStringList{"Rua A|~"});
        EXPECT_EQ(um("SELECT COUNT(*) FROM CAD0006"), "0");
    }
}

// A product without a collection or unit ("NULL" in the file) is stored
// without one; no collection row is made up and the file does not fail.
TEST_F(Importacao, ProdutoSemColecaoOuUnidade) {
    struct Caso {
        const char* de;
        const char* para;
    };
    for (const Caso& k : {Caso{"<codcolecao>10</codcolecao>", "<codcolecao>NULL</codcolecao>"},
                          Caso{"<unidade>PC</unidade>", "<unidade>NULL</unidade>"}}) {
        SCOPED_TRACE(k.para);
        executarSQL("DELETE FROM CAD0029");
        executarSQL("DELETE FROM CAD0002");
        executarSQL("DELETE FROM CAD0030");
        QString registros;
        for (const char* codigo : {"100", "101", "102"})
            registros += produto(codigo, "").replace(QLatin1String(k.de), QLatin1String(k.para));
        xml("CAD0030.XML", registros);
        ASSERT_TRUE(dm->XMLDOWNProdutos()) << dm->FsMsgErro.toStdString();
        EXPECT_EQ(um("SELECT COUNT(*) FROM CAD0030"), "3");
        EXPECT_EQ(um("SELECT COUNT(*) FROM CAD0029 WHERE CODIGO <> 10"), "0");
        EXPECT_EQ(um("SELECT COUNT(*) FROM CAD0030 WHERE CODCOLECAO IS NULL OR CODUNIDADE IS NULL"), "3");
    }
}

// ---- Hostile and interrupted input ------------------------------------------------

TEST_F(Importacao, AninhamentoProfundoRecusadoSemDerrubarOPrograma) {
    // A record nested 50,000 levels deep (about 350 KB) and one just past the
    // record's bound; a reasonable nesting of a few levels still reads.
    auto aninhado = [](int niveis) {
        QByteArray abre, fecha;
        for (int i = 0; i < niveis; ++i) {
            abre += "<a>";
            fecha += "</a>";
        }
        return "<?xml version=\"1.0\"?><raiz><cliente><cnpjcpf>1</cnpjcpf><nome>" + abre + "x" + fecha +
               "</nome></cliente></raiz>";
    };
    for (int niveis : {50000, kProfundidadeMaximaArquivo}) {
        SCOPED_TRACE(niveis);
        dm->FsMsgErro.clear();
        arquivo("CAD0011.XML", aninhado(niveis));
        xml("CAD0124.XML", "<statu><codigo>3</codigo><nome>Faturado</nome></statu>");
        EXPECT_FALSE(dm->XMLDOWNClientes());
        EXPECT_TRUE(dm->XMLDOWNStatusPedido()) << "the other files go on";
        const QString erro = dm->FsMsgErro.trimmed();
        EXPECT_TRUE(erro.startsWith("CAD0011.XML: Elementos aninhados demais")) << erro.toStdString();
        EXPECT_TRUE(existe("CAD0011.XML"));
        EXPECT_EQ(um("SELECT COUNT(*) FROM CAD0011"), "0");
        executarSQL("DELETE FROM CAD0124");
    }
    QFile::remove(QDir(pastaDown()).filePath("CAD0011.XML"));

    // The record reader has its own bound, below the file's: a record just
    // within it and one just past it (the file itself is within its own).
    const QString caminho = QDir(pastaDown()).filePath("x.xml");
    for (const auto& [niveis, aceito] : {std::pair{5, true}, std::pair{int(kProfundidadeMaximaRegistro) - 1, true},
                                         std::pair{int(kProfundidadeMaximaRegistro), false}}) {
        SCOPED_TRACE(niveis);
        QByteArray abre, fecha;
        for (int i = 0; i < niveis; ++i) {
            abre += "<n>";
            fecha += "</n>";
        }
        QFile f(caminho);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<raiz><r>" + abre + "v" + fecha + "</r></raiz>");
        f.close();
        // Read here, and built in part by the reading thread (ready records
        // below the levels it streams).
        for (const bool paralelo : {false, true}) {
            SCOPED_TRACE(paralelo ? "paralelo" : "direto");
            const std::unique_ptr<LeitorXML> leitor =
                paralelo ? std::make_unique<LeitorXML>(caminho, LeituraParalela{}) : std::make_unique<LeitorXML>(caminho);
            ASSERT_TRUE(leitor->proximoFilho());
            if (aceito) {
                const NoXML no = leitor->lerElemento();
                const NoXML* p = &no;
                for (int i = 0; i < niveis; ++i) p = &p->filhos.at(0);
                EXPECT_EQ(p->texto, "v");
            } else {
                EXPECT_THROW(leitor->lerElemento(), ErroXML);
            }
        }
    }
}

// The copy the check writes, and the blocks the reader's thread decodes, are
// read instead of the XML: every record must come out of them as the XML
// reader gives it (texts split by entities and CDATA, nesting, Windows-1252,
// names with many repetitions, skipped elements), and a torn copy is an
// error, never a short file.
TEST_F(Importacao, CopiaDeTrabalhoLeOsMesmosRegistrosQueOArquivo) {
    auto arvore = [](const NoXML& n, auto&& self) -> QString {
        QString r = n.nome + QLatin1Char('[') + n.texto + QLatin1Char(']');
        for (const NoXML& f : n.filhos) r += QLatin1Char('(') + self(f, self) + QLatin1Char(')');
        return r;
    };
    // Every record read whole, except those named "pula", which are skipped.
    auto ler = [&](LeitorXML& l) {
        QStringList r;
        while (l.proximoFilho()) {
            if (l.nome() == u"pula") {
                l.pular();
                r << QStringLiteral("-");
                continue;
            }
            r << arvore(l.lerElemento(), arvore);
        }
        l.terminar();
        return r;
    };
    QByteArray muitos;
    for (int i = 0; i < 3000; ++i) muitos += "<r" + QByteArray::number(i % 700) + ">v" + QByteArray::number(i) + "</r" +
                                             QByteArray::number(i % 700) + ">";
    const QByteArray casos[] = {
        "<?xml version=\"1.0\"?><raiz> <a><b>1</b> <c>x &amp; y</c><d><![CDATA[<z>]]> fim</d></a>\n<pula><q>9</q></pula>"
        "<a><b/><c>&#233;&lt;</c></a></raiz>",
        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><raiz><a><n>\x93" "aspas\x94 \x80 \xe9</n></a></raiz>",
        "<raiz><a><b><c><d><e>fundo</e></d></c></b></a><pula/><a/></raiz>",
        "<raiz><a>" + muitos + "</a><a>" + QByteArray(300000, 'x') + "</a></raiz>",
    };
    const QString caminho = QDir(pastaDown()).filePath("copia.xml");
    for (const QByteArray& doc : casos) {
        SCOPED_TRACE(doc.left(60).toStdString());
        QFile f(caminho);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(doc);
        f.close();
        LeitorXML direto(caminho);
        const QStringList esperado = ler(direto);
        QTemporaryFile copia;
        ASSERT_TRUE(copia.open());
        int qtde = 0;
        ASSERT_EQ(VerificarXML(caminho, &qtde, &copia), QString());
        EXPECT_EQ(qtde, esperado.size());
        LeitorXML daCopia(&copia);
        EXPECT_EQ(ler(daCopia), esperado);
        // Read on a thread of its own, with blocks of one event and a queue of
        // one as with the usual ones: the same records and the file's hash.
        for (const LeituraParalela& p : {LeituraParalela{1, 1, true}, LeituraParalela{}}) {
            LeitorXML paralelo(caminho, p);
            EXPECT_EQ(paralelo.hash(), QString()) << "not before the end";
            EXPECT_EQ(ler(paralelo), esperado);
            EXPECT_EQ(paralelo.hash(), HashArquivo(caminho));
            EXPECT_EQ(paralelo.erroDoArquivo(), QString());
        }
        // Cut anywhere, the copy is refused.
        const qint64 tamanho = copia.size();
        for (qint64 corte : {tamanho - 1, tamanho / 2, qint64(3)}) {
            copia.resize(corte);
            EXPECT_THROW(
                {
                    LeitorXML cortada(&copia);
                    ler(cortada);
                },
                ErroXML)
                << corte;
        }
    }
}

// Nothing of the reading is left in the folder, whether the import went well or not.
TEST_F(Importacao, CopiaDeTrabalhoNaoFicaNaPasta) {
    xml("CAD0124.XML", "<statu><codigo>3</codigo><nome>Faturado</nome></statu>");
    EXPECT_TRUE(dm->XMLDOWNStatusPedido());
    arquivo("CAD0124.XML", "<?xml version=\"1.0\"?><raiz><statu><codigo>3</codigo></raiz>");
    EXPECT_FALSE(dm->XMLDOWNStatusPedido());
    xml("CAD0038.XML", "<mestre><codigo>1</codigo><nome>x</nome><dia>abc</dia></mestre>");
    EXPECT_FALSE(dm->XMLDOWNPrazo()) << dm->FsMsgErro.toStdString();
    EXPECT_EQ(QDir(pastaDown()).entryList(QDir::Files), (QStringList{"CAD0038.XML", "CAD0124.XML"}));
}

TEST_F(Importacao, ValorGrandeDemaisRecusado) {
    // One 10 MB value in a customer record.
    arquivo("CAD0011.XML", "<?xml version=\"1.0\"?><raiz><cliente><cnpjcpf>1</cnpjcpf><nome>" + QByteArray(10 << 20, 'x') +
                               "</nome></cliente></raiz>");
    EXPECT_FALSE(dm->XMLDOWNClientes());
    EXPECT_TRUE(dm->FsMsgErro.trimmed().startsWith("CAD0011.XML: Registro com texto grande demais (mais de 8 MB)"))
        << dm->FsMsgErro.toStdString();
    EXPECT_EQ(um("SELECT COUNT(*) FROM CAD0011"), "0");
}

TEST_F(Importacao, ArquivoJaConfirmadoNaoEImportadoDeNovo) {
    const QString registro = cliente("12.345.678/0001-95", "501", "Loja A", kItensCompletos);
    xml("CAD0011.XML", registro);
    ASSERT_TRUE(dm->XMLDOWNClientes()) << dm->FsMsgErro.toStdString();
    EXPECT_EQ(um("SELECT COUNT(*) FROM ARQUIVOIMPORTADO"), "0") << "forgotten once the file is deleted";
    const QStringList antes = linhas("SELECT * FROM CAD0011 ORDER BY CODIGO");
    const QString geradores = linhas("SELECT CODIGO || '=' || VALOR FROM CAD0000 ORDER BY CODIGO").join(',');
    const QStringList telefones = linhas("SELECT * FROM CAD0012");
    ASSERT_FALSE(telefones.isEmpty());

    // A run killed after the commit, before the file was deleted: the file and
    // its record are both there.
    xml("CAD0011.XML", registro);
    executarSQL("INSERT INTO ARQUIVOIMPORTADO (NOME, HASH) VALUES ('CAD0011.XML', ?)",
                {HashArquivo(QDir(pastaDown()).filePath("CAD0011.XML"))});
    ASSERT_TRUE(dm->XMLDOWNClientes());
    EXPECT_FALSE(existe("CAD0011.XML"));
    EXPECT_EQ(linhas("SELECT * FROM CAD0011 ORDER BY CODIGO"), antes);
    EXPECT_EQ(linhas("SELECT * FROM CAD0012"), telefones) << "phone keys not renumbered";
    EXPECT_EQ(linhas("SELECT CODIGO || '=' || VALOR FROM CAD0000 ORDER BY CODIGO").join(','), geradores);
    EXPECT_EQ(um("SELECT COUNT(*) FROM ARQUIVOIMPORTADO"), "0");

    // A record of other contents, or one whose file is gone, skips nothing.
    xml("CAD0011.XML", cliente("12.345.678/0001-95", "501", "Loja B", kItensCompletos));
    executarSQL("INSERT INTO ARQUIVOIMPORTADO (NOME, HASH) VALUES ('CAD0011.XML', ?)",
                {HashArquivo(QDir(pastaDown()).filePath("CAD0011.XML")).replace('a', 'b')});
    ASSERT_TRUE(dm->XMLDOWNClientes());
    EXPECT_EQ(um("SELECT NOME FROM CAD0011 WHERE CNPJ_CPF = '12345678000195'"), "Loja B");
    executarSQL("INSERT INTO ARQUIVOIMPORTADO (NOME, HASH) VALUES ('CAD0124.XML', 'x')");
    LimparRegistrosImportados(pastaDown());
    EXPECT_EQ(um("SELECT COUNT(*) FROM ARQUIVOIMPORTADO"), "0");
}

namespace {
// Customers from..to, each a short record.
QByteArray registrosClientes(int de, int ate) {
    QByteArray s;
    for (int i = de; i <= ate; ++i)
        s += "<cliente><cnpjcpf>" + QByteArray::number(i) + "</cnpjcpf><nome>Cliente " + QByteArray::number(i) +
             "</nome></cliente>\n";
    return s;
}
// A customer file: the declaration, the root, customers 1..n and what follows.
QByteArray clientes(int n, const QByteArray& depois = "</raiz>") {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<raiz>" + registrosClientes(1, n) + depois;
}
} // namespace

// The file is checked while its records are written: a fault met after
// thousands of good records (or a file cut short) leaves the tables as they
// were and gives the message the whole-file check gives, with its line and
// column; a record the database refuses, in a file malformed further on, is
// reported as the malformed file. Run with a queue of one tiny block, where
// the checker waits for the writer at every step, and with the usual queue.
TEST_F(Importacao, ArquivoRuimDepoisDeRegistrosBonsNaoMudaNada) {
    const QByteArray ruim = "<cliente><cnpjcpf>99999</cnpjcpf><limitecredito>muito</limitecredito></cliente>";
    const QByteArray completo = clientes(3000);
    struct Caso {
        const char* descricao;
        QByteArray conteudo;
        bool falhaDoArquivo;  // the message is the check's, else the database's
    };
    const Caso casos[] = {
        {"malformado no fim", clientes(3000, "<cliente><nome>A</cliente></raiz>"), true},
        {"cortado ao meio", completo.left(completo.size() / 2), true},
        {"cortado antes do fim da raiz", completo.left(completo.size() - 3), true},
        {"conteúdo depois da raiz", completo + "<outro/>", true},
        {"aninhado demais no fim", clientes(2000, QByteArray(70 * 3, 'x').replace("xxx", "<a>") + "</raiz>"), true},
        {"registro recusado e arquivo malformado depois", clientes(10, ruim) + registrosClientes(11, 3000) + "<x></y>", true},
        {"registro recusado num arquivo bom", clientes(10, ruim) + registrosClientes(11, 3000) + "</raiz>", false},
    };
    const LeituraParalela leituras[] = {{16, 1, true}, {}};
    const QString caminho = QDir(pastaDown()).filePath("CAD0011.XML");
    for (const LeituraParalela& leitura : leituras) {
        for (const Caso& k : casos) {
            SCOPED_TRACE(std::string(k.descricao) + (leitura.blocosNaFila == 1 ? " (fila de um)" : ""));
            dm->leituraArquivos = leitura;
            dm->FsMsgErro.clear();
            arquivo("CAD0011.XML", k.conteudo);
            const QString verificado = VerificarXML(caminho);
            EXPECT_EQ(verificado.isEmpty(), !k.falhaDoArquivo) << verificado.toStdString();
            EXPECT_FALSE(dm->XMLDOWNClientes());
            EXPECT_TRUE(existe("CAD0011.XML"));
            EXPECT_EQ(um("SELECT COUNT(*) FROM CAD0011"), "0");
            EXPECT_EQ(um("SELECT VALOR FROM CAD0000 WHERE CODIGO = 'AI_CAD0011_CODIGO'"), "0");
            if (k.falhaDoArquivo)
                EXPECT_EQ(dm->FsMsgErro, " CAD0011.XML: " + verificado + " Operation aborted");
            else
                EXPECT_TRUE(dm->FsMsgErro.startsWith(" CAD0011.XML: Valor numérico inválido: muito"))
                    << dm->FsMsgErro.toStdString();
        }
        // And the good file goes in whole.
        dm->FsMsgErro.clear();
        arquivo("CAD0011.XML", completo);
        ASSERT_TRUE(dm->XMLDOWNClientes()) << dm->FsMsgErro.toStdString();
        EXPECT_EQ(um("SELECT COUNT(*) FROM CAD0011"), "3000");
        executarSQL("DELETE FROM CAD0011");
        executarSQL("UPDATE CAD0000 SET VALOR = 0 WHERE CODIGO = 'AI_CAD0011_CODIGO'");
    }
    QFile::remove(caminho);
}

// A price file cut short after lots of its prices were committed to the
// working tables: the tables keep their prices, the working tables go.
TEST_F(Importacao, ArquivoDePrecosCortadoDescartaOsLotes) {
    xml("CAD0030.XML", produto("100", kGrade));
    ASSERT_TRUE(dm->XMLDOWNProdutos());
    executarSQL("INSERT INTO CAD0028 (CODIGO, NOME, ATIVO) VALUES ('T1', 'Velha', 'S')");
    executarSQL("INSERT INTO CAD0088 (CODTABPRECO, CODPRODUTO, CODSEQ, PRECO) VALUES ('T1', 100, 1, 9)");
    QByteArray s = "<?xml version=\"1.0\"?><raiz><mestre><codigo>T1</codigo><nome>Nova</nome><fator>1</fator>"
                   "<ativo>S</ativo><itens>";
    for (int i = 1; i <= 2000; ++i)
        s += "<item><codproduto>100</codproduto><preco>" + QByteArray::number(i) + "</preco><codseq>" +
             QByteArray::number(i) + "</codseq></item>";
    dm->FiLinhasPorTransacao = 50;
    dm->FiMsPorTransacao = 0;
    dm->leituraArquivos = {64, 1, true};
    int lotes = 0;
    dm->aoConfirmarLote = [&] { ++lotes; };
    arquivo("CAD0028.XML", s);
    const QString verificado = VerificarXML(QDir(pastaDown()).filePath("CAD0028.XML"));
    ASSERT_TRUE(verificado.startsWith("Fim inesperado do documento")) << verificado.toStdString();
    EXPECT_FALSE(dm->XMLDOWNTabPreco());
    EXPECT_GE(lotes, 10);
    EXPECT_EQ(dm->FsMsgErro, " CAD0028.XML: " + verificado + " Operation aborted");
    EXPECT_EQ(linhas("SELECT CODTABPRECO, CODSEQ, PRECO FROM CAD0088"), QStringList{"T1|1|9"});
    EXPECT_EQ(linhas("SELECT CODIGO, NOME FROM CAD0028"), QStringList{"T1|Velha"});
    EXPECT_EQ(um("SELECT COUNT(*) FROM sqlite_master WHERE name LIKE '%\\_NOVO' ESCAPE '\\'"), "0");
}

// The bar's maximum is the number of records, counted before the file is
// read; it advances with the records, in order, to the last; and a reader
// dropped in the middle of a file stops its thread (the queue full, the
// thread waiting on it).
TEST_F(Importacao, ProgressoPorRegistroEParadaNoMeio) {
    QList<int> maximos, posicoes;
    QObject::connect(dm.get(), &TDMSincronizar::progressoMaximo, [&](int m) { maximos << m; });
    QObject::connect(dm.get(), &TDMSincronizar::progressoPosicao, [&](int p) { posicoes << p; });
    dm->leituraArquivos = {4096, 2, true};
    arquivo("CAD0124.XML", [] {
        QByteArray s = "<raiz>";
        for (int i = 1; i <= 5000; ++i) s += "<statu><codigo>" + QByteArray::number(i) + "</codigo><nome>S</nome></statu>";
        return s + "</raiz>";
    }());
    ASSERT_TRUE(dm->XMLDOWNStatusPedido()) << dm->FsMsgErro.toStdString();
    EXPECT_EQ(maximos, QList<int>{5000});
    ASSERT_GE(posicoes.size(), 10);
    EXPECT_EQ(posicoes.front(), 0);
    EXPECT_EQ(posicoes.back(), 5000);
    EXPECT_TRUE(std::is_sorted(posicoes.begin(), posicoes.end()));

    const QString caminho = QDir(pastaDown()).filePath("grande.xml");
    arquivo("grande.xml", clientes(20000));
    for (int lidos : {0, 1, 100}) {
        LeitorXML leitor(caminho, LeituraParalela{64, 1, true});
        for (int i = 0; i < lidos && leitor.proximoFilho(); ++i) leitor.lerElemento();
    }
}

// The records are counted from the bytes alone: markup inside comments,
// CDATA sections, processing instructions and attribute values is not taken
// for elements; only the root's own children count.
TEST(ContagemDeRegistros, SoOsFilhosDaRaiz) {
    struct Caso {
        const char* nome;
        QByteArray xml;
        int esperado;
    };
    QByteArray grande = "<?xml version=\"1.0\"?>\n<raiz>";
    for (int i = 0; i < 300000; ++i) grande += "<r><c>" + QByteArray::number(i) + "</c><!-- <x> --></r>";
    grande += "</raiz>";
    const Caso casos[] = {
        {"vazia", "<raiz/>", 0},
        {"raiz sem filhos", "<?xml version=\"1.0\"?><raiz></raiz>", 0},
        {"filhos e netos", "<raiz><a><b/><b>1</b></a><a/><c x=\"1\"><a><a/></a></c></raiz>", 3},
        {"comentarios", "<!-- <a> --><raiz><!-- <a></a> --><a/><!----><!-- - --><a/></raiz>", 2},
        {"CDATA", "<raiz><a><![CDATA[<a></a>]]]></a><![CDATA[<b/>]]></raiz>", 1},
        {"instrucoes", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><?pi <a>?><raiz><?x ?>?><a/></raiz>", 1},
        {"atributos com sinais", "<raiz><a t=\"x>y/\" u='<b>'/><a t=\"/\">1</a></raiz>", 2},
        {"texto com entidades", "<raiz><a>&lt;b&gt;</a>texto<a>1 &amp; 2</a></raiz>", 2},
        {"maior que um bloco de leitura", grande, 300000},
    };
    QTemporaryDir d;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const QString caminho = d.filePath(QStringLiteral("x.xml"));
        QFile f(caminho);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.xml);
        f.close();
        EXPECT_EQ(ContarFilhosRaiz(caminho), c.esperado);
        int verificados = -1;
        if (VerificarXML(caminho, &verificados).isEmpty()) {
            EXPECT_EQ(verificados, c.esperado) << "as the full check counts";
        }
    }
    EXPECT_EQ(ContarFilhosRaiz(d.filePath(QStringLiteral("nao-existe.xml"))), -1);
    const QString utf16 = d.filePath(QStringLiteral("u16.xml"));
    QFile f(utf16);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray("\xFF\xFE<\0r\0/\0>\0", 10));
    f.close();
    EXPECT_EQ(ContarFilhosRaiz(utf16), -1) << "UTF-16 is not counted from its bytes";
}

namespace {
// A record as text: name[text](child)(child)...
QString arvore(const NoXML& n) {
    QString r = n.nome + QLatin1Char('[') + n.texto + QLatin1Char(']');
    for (const NoXML& f : n.filhos) r += QLatin1Char('(') + arvore(f) + QLatin1Char(')');
    return r;
}
// Reads a download file as the import does: records whole, except a price
// table's ("mestre"), whose fields are read whole and whose items one by one
// as they come; "pula" is skipped.
QStringList lerComoAImportacao(LeitorXML& l) {
    QStringList r;
    while (l.proximoFilho()) {
        if (l.nome() == u"pula") {
            l.pular();
            r << QStringLiteral("-");
        } else if (l.nome() == u"mestre") {
            r << QStringLiteral("mestre{");
            while (l.proximoFilho()) {
                if (l.nome() != u"itens") {
                    r << arvore(l.lerElemento());
                    continue;
                }
                while (l.proximoFilho()) {
                    if (l.nome() == u"pula") l.pular();
                    else r << arvore(l.lerElemento());
                }
            }
            r << QStringLiteral("}");
        } else {
            r << arvore(l.lerElemento());
        }
    }
    l.terminar();
    return r;
}
QByteArray itensDePreco(int n) {
    QByteArray s;
    for (int i = 1; i <= n; ++i)
        s += "<item><codproduto>" + QByteArray::number(100 + i % 7) + "</codproduto><codcor>0" + QByteArray::number(i % 3) +
             "</codcor><preco>" + QByteArray::number(i) + ",5</preco><codseq>" + QByteArray::number(i) + "</codseq></item>";
    return s;
}
} // namespace

// The reading thread builds the records (and streams what is too large to
// build): every kind of download file must read exactly as the reader builds
// it itself, whether its records are small, large, deep, or a price table
// read item by item, with the thread waiting at every event or running ahead.
TEST_F(Importacao, RegistrosMontadosNaLeituraSaoOsMesmos) {
    const QByteArray grande(300000, 'y');
    QByteArray fundo;
    for (int i = 0; i < 40; ++i) fundo += "<n" + QByteArray::number(i) + ">t";
    for (int i = 39; i >= 0; --i) fundo += "</n" + QByteArray::number(i) + ">";
    QByteArray largo;
    for (int i = 0; i < 1500; ++i) largo += "<c>" + QByteArray::number(i) + "</c>";
    const QByteArray precoPequeno = "<mestre><codigo>T1</codigo><nome>Pequena</nome><fator>1</fator><ativo>S</ativo>"
                                    "<itens>" + itensDePreco(3) + "<pula/></itens></mestre>";
    const QByteArray precoGrande = "<mestre><codigo>T2</codigo><nome>Grande</nome><fator>1,1</fator><ativo>S</ativo>"
                                   "<itens>" + itensDePreco(3000) + "</itens><depois>x</depois></mestre>";
    const QByteArray casos[] = {
        "<sis0001><nome>Ana</nome><codrepres>7</codrepres></sis0001><sis0001><nome>B</nome></sis0001>",
        "<sis0054><casasdecvalor>3</casasdecvalor><usacor>S</usacor><urlsincimagem/></sis0054>",
        "<mestre><codigo>1</codigo><nome>30/60</nome><itens><a>30</a><b>60</b></itens></mestre>",
        "<cidade><codigo>1</codigo><nome>A &amp; B</nome></cidade><municipio><codigo>2</codigo></municipio>",
        produto("100", kGrade).toUtf8() + produto("101", "").toUtf8(),
        cliente("12.345.678/0001-95", "501", "Loja", kItensCompletos).toUtf8() + cliente("1", "2", "Zé").toUtf8(),
        precoPequeno + precoGrande + precoPequeno,
        "<statu><codigo>3</codigo><nome>F</nome></statu><pula><x>1</x></pula>",
        "<pedido><codigo>55</codigo><data>2024-03-01</data><vlrfaturado>1,5</vlrfaturado></pedido>",
        // Text split by entities and CDATA; text beside children; a text too
        // large to build; a record nested deep; a record with many fields.
        "<r>a<b>1</b>&lt;<![CDATA[<c>]]><d/>z</r><r><t>" + grande + "</t><u>v</u></r><r>" + fundo + "</r><r>" + largo + "</r>",
    };
    const QString caminho = QDir(pastaDown()).filePath("montados.xml");
    for (const QByteArray& corpo : casos) {
        SCOPED_TRACE(corpo.left(60).toStdString());
        arquivo("montados.xml", "<?xml version=\"1.0\"?>\n<raiz>" + corpo + "</raiz>");
        LeitorXML direto(caminho);
        const QStringList esperado = lerComoAImportacao(direto);
        ASSERT_FALSE(esperado.isEmpty());
        for (const LeituraParalela& p : {LeituraParalela{1, 1, true}, LeituraParalela{64, 1, false}, LeituraParalela{}}) {
            LeitorXML paralelo(caminho, p);
            EXPECT_EQ(lerComoAImportacao(paralelo), esperado) << p.bytesPorBloco;
        }
    }
    QFile::remove(caminho);
}

// A price table larger than the reading queue reaches the import item by
// item: its first items are read while most of the file is still unread.
TEST_F(Importacao, ItensDeTabelaGrandeChegamUmAUm) {
    arquivo("precos.xml", "<?xml version=\"1.0\"?><raiz><mestre><codigo>T</codigo><itens>" + itensDePreco(20000) +
                              "</itens></mestre></raiz>");
    const QString caminho = QDir(pastaDown()).filePath("precos.xml");
    LeitorXML l(caminho, LeituraParalela{4096, 2, true});
    qint64 lidosNoPrimeiro = -1, tamanho = 0, lidos = 0;
    l.aoAvancar([&](qint64 n, qint64 total) {
        lidos = n;
        tamanho = total;
    });
    ASSERT_TRUE(l.proximoFilho());
    ASSERT_EQ(l.nome(), u"mestre");
    int itens = 0;
    while (l.proximoFilho()) {
        if (l.nome() != u"itens") {
            l.lerElemento();
            continue;
        }
        while (l.proximoFilho()) {
            const NoXML item = l.lerElemento();
            ASSERT_EQ(item.nome, "item");
            if (++itens == 1) lidosNoPrimeiro = lidos;
        }
    }
    l.terminar();
    EXPECT_EQ(itens, 20000);
    ASSERT_GT(tamanho, 1 << 20);
    EXPECT_LT(lidosNoPrimeiro, tamanho / 10) << "the first item waited for the whole table";
    QFile::remove(caminho);
}

// The import gives up first (a record refused, a reader dropped in the middle
// of a price table or inside a record built by the thread): the thread stops,
// whatever it was doing, and nothing is left half written.
TEST_F(Importacao, LeituraParaQuandoAImportacaoDesiste) {
    arquivo("precos.xml", "<?xml version=\"1.0\"?><raiz><mestre><codigo>T</codigo><itens>" + itensDePreco(20000) +
                              "</itens></mestre><mestre><codigo>U</codigo><itens>" + itensDePreco(3) + "</itens></mestre></raiz>");
    const QString caminho = QDir(pastaDown()).filePath("precos.xml");
    for (int passos : {0, 1, 3, 500}) {
        SCOPED_TRACE(passos);
        LeitorXML l(caminho, LeituraParalela{1024, 1, true});
        ASSERT_TRUE(l.proximoFilho());
        ASSERT_TRUE(l.proximoFilho());  // codigo, a ready record, gone into
        for (int i = 0; i < passos && l.proximoFilho(); ++i) {
        }
    }
    // A price whose product code the database refuses, early in a large good file.
    xml("CAD0030.XML", produto("100", kGrade));
    ASSERT_TRUE(dm->XMLDOWNProdutos());
    dm->leituraArquivos = {4096, 1, true};
    QByteArray s = "<?xml version=\"1.0\"?><raiz><mestre><codigo>T1</codigo><nome>N</nome><fator>1</fator><ativo>S</ativo>"
                   "<itens><item><codproduto>100</codproduto><preco>abc</preco><codseq>1</codseq></item>" +
                   itensDePreco(20000) + "</itens></mestre></raiz>";
    arquivo("CAD0028.XML", s);
    EXPECT_FALSE(dm->XMLDOWNTabPreco());
    EXPECT_TRUE(dm->FsMsgErro.contains("Valor numérico inválido")) << dm->FsMsgErro.toStdString();
    EXPECT_EQ(um("SELECT COUNT(*) FROM CAD0088"), "0");
    EXPECT_TRUE(existe("CAD0028.XML"));
}
