// Text and document functions, the edit-mask engine and the postal-code lookup.
#include "common/ErroConversao.h"
#include "common/Mascara.h"
#include "common/UFuncoesTexto.h"
#include "db/UBD.h"
#include "tests/support/BancoDeTeste.h"

#include <QLocale>
#include <gtest/gtest.h>

using namespace kivaro;
using Registro = DialogsRoteirizados::Registro;

// Each case pairs an input with the answer it should get. Only a non-empty run of ASCII digits
// passes. A blank on either side, a sign, a letter, full-width digits, blanks alone and the empty
// string all fail. A run of 300 sevens still passes.
TEST(Texto, VerificaSomenteNumeros) {
    struct {
        QString s;
        bool r;
    } casos[] = {{"123", true}, {" 123", false}, {"123 ", false}, {"12a", false}, {"", false},
                 {"   ", false}, {"0", true},   {"１２", false},  {"-1", false},   {QString(300, '7'), true}};
    // The input goes into the failure message, so a broken case names itself.
    for (const auto& c : casos) EXPECT_EQ(VerificaSomenteNumeros(c.s), c.r) << qPrintable(c.s);
}

TEST(Texto, ContagemPreenchimentoERemocao) {
    // Every occurrence of the character is counted: "a=b|c=d" holds two "=".
    EXPECT_EQ(ContaCaracteres("a=b|c=d", '='), 2);
    EXPECT_EQ(ContaCaracteres("", '='), 0);
    // PadR appends the fill on the right until the length reaches the target. Text already at or
    // past the target comes back as it is.
    EXPECT_EQ(PadR("", "0", 3), "000");
    EXPECT_EQ(PadR("abcd", "0", 3), "abcd");
    // Worked through: "a" has length 1, becomes "axy" at 3, which is still under 4, then "axyxy"
    // at 5, so the result can go past the target.
    EXPECT_EQ(PadR("a", "xy", 4), "axyxy");  // the whole fill each time
    // An empty fill adds nothing, so the text comes back shorter than the target.
    EXPECT_EQ(PadR("a", "", 4), "a");
    EXPECT_EQ(TiraMask("123.456.789-09"), "12345678909");
    EXPECT_EQ(TiraMask("12.345.678/0001-95"), "12345678000195");
    // TiraMask removes only ".", "/" and "-". The parentheses and the space of a phone number
    // stay.
    EXPECT_EQ(TiraMask("(48) 3333-4444"), "(48) 33334444");
    EXPECT_EQ(RemoveChar("a,b,,c", ","), "abc");
    // Removing an empty string changes nothing.
    EXPECT_EQ(RemoveChar("abc", ""), "abc");
}

TEST(Texto, SubstituiCaractere) {
    struct {
        QString texto, de, para, esperado;
    } casos[] = {
        {"1,50", ",", ".", "1.50"},
        {"150", ",", ".", "150"},
        {"JAN/FEV/JAN", "JAN", "01/", "01//FEV/01/"},
        {"a", "a", "aa", "aa"},        // a replacement holding the search text is not searched again
        {"aaa", "a", "aa", "aaaa"},    // text already holding the replacement counts as done
        {"banana", "an", "xan", "bxanxana"},
        {"aabb", "ab", "", ""},        // what a removal brings together is removed too
        {"abc", "b", "b", "abc"},
        {"abc", "", "x", "abc"},
    };
    // Every occurrence of de becomes para; "JAN/FEV/JAN" shows both ends replaced. The comments on
    // the cases record how overlapping and repeated matches come out, and an empty de leaves the
    // text as it is.
    for (const auto& c : casos)
        EXPECT_EQ(SubstituiCaractere(c.texto, c.de, c.para), c.esperado) << qPrintable(c.texto);
}

TEST(Texto, ValidaEmailECheckAllowed) {
    struct {
        const char* email;
        bool ok;
    } casos[] = {
        {"a@b.com", true},        {"a@bcom", false},          {"a@b.co", false},       {"a@x.c", false},
        {"a..b@b.com", false},    {"@b.com", false},          {"a+b@b.com", false},    {"a@b@c.com", false},
        {"a b@b.com", false},     {"joão@b.com", false},      {"a@b.com.br", true},    {"a_b-c.d@e-f.org", true},
        {"semarroba", false},     {"a@b.c.d", true},          {"a@.com", true},  // only three characters after the first dot are asked       {"a@abc.de", false},
        {"a@ab.cde", true},       {"", false},
    };
    for (const auto& c : casos) EXPECT_EQ(ValidaEmail(c.email), c.ok) << c.email;
    // CheckAllowed accepts the empty string and any mix of ASCII letters, digits, "-", "." and
    // "_". "@" and "ç" are refused.
    EXPECT_TRUE(CheckAllowed(""));
    EXPECT_TRUE(CheckAllowed("Az09-._"));
    EXPECT_FALSE(CheckAllowed("a@b"));
    EXPECT_FALSE(CheckAllowed("ç"));
}

TEST(Texto, ValidaCPF) {
    // dlg collects each message box raised while it lives as a Registro (text, title, icon,
    // button); limpar empties the collection.
    DialogsDeTeste dlg;
    // There are two messages: invalido for check digits that do not match, naoValido for a value
    // that is not a well-formed CPF.
    const Registro invalido{"C.P.F. Inválido !", "Atenção", Icone::Erro, BotaoOk};
    const Registro naoValido{"Valor informado não é válido !", "Atenção", Icone::Erro, BotaoOk};
    // Worked check digits for "123.456.789-09": weights 10 down to 2 over 1 to 9 sum to 210, and
    // 210 mod 11 = 1, which is under 2, so the first digit is 0. Weights 11 down to 2 over those
    // nine digits plus the 0 sum to 255, and 255 mod 11 = 2, so the second digit is 11 − 2 = 9.
    // "111.111.111-11" passes because its check digits add up the same way.
    struct {
        const char* cpf;
        bool ok;
        const Registro* mensagem;
    } casos[] = {
        {"123.456.789-09", true, nullptr}, {"12345678909", true, nullptr},   {"529.982.247-25", true, nullptr},
        {"111.444.777-35", true, nullptr}, {"111.111.111-11", true, nullptr}, {"123.456.789-00", false, &invalido},
        {"111.444.777-36", false, &invalido}, {"12345678A09", false, &naoValido}, {"12345678", false, &naoValido},
        {"123456789", false, &invalido},   {"1234567890", false, &invalido}, {"123456789090", false, &invalido},
        {"123456789-0X", false, &invalido}, {"", false, nullptr},           {"   ", false, nullptr},
        {" 12345678909", false, &naoValido},
    };
    // Each CPF is checked twice. With true, a failure raises exactly one box. With false, the same
    // answer comes back and no box is raised. Empty and blank input fail with no box at all. A
    // letter, a leading blank or 8 characters give naoValido, while 9, 10 or 12 characters, or
    // wrong check digits, give invalido.
    for (const auto& c : casos) {
        dlg.limpar();
        EXPECT_EQ(ValidaCPF(c.cpf, true), c.ok) << c.cpf;
        const auto m = dlg.mensagens();
        if (c.mensagem) {
            ASSERT_EQ(m.size(), 1u) << c.cpf;
            EXPECT_EQ(m[0], *c.mensagem) << c.cpf;
        } else {
            EXPECT_TRUE(m.empty()) << c.cpf;
        }
        dlg.limpar();
        EXPECT_EQ(ValidaCPF(c.cpf, false), c.ok) << c.cpf;
        EXPECT_TRUE(dlg.mensagens().empty()) << c.cpf;
    }
}

// Vectors of tests/data/documentos.md: numeric CNPJs as always, lettered
// ones with each character worth its code minus 48.
TEST(Texto, ValidaCNPJ) {
    DialogsDeTeste dlg;
    // These are the two CNPJ boxes: invalido for wrong check digits or a wrong length, naoValido
    // for characters that may not appear.
    const Registro invalido{"CNPJ Inválido !", "Atenção", Icone::Erro, BotaoOk};
    const Registro naoValido{"Valor do CNPJ não é válido !", "Atenção", Icone::Erro, BotaoOk};
    // Worked lettered case "12ABC34501DE35". The values 1,2,17,18,19,3,4,5,0,1,20,21 with weights
    // 5,4,3,2,9,8,7,6,5,4,3,2 sum to 459; 459 mod 11 = 8, so the first check digit is 11 − 8 = 3.
    // Adding that 3 and using weights 6 down to 2 gives 424; 424 mod 11 = 6, so the second is 11 −
    // 6 = 5, giving "35".
    struct {
        const char* cnpj;
        bool ok;
        const Registro* mensagem;
    } casos[] = {
        {"11222333000181", true, nullptr},      {"11444777000161", true, nullptr},
        {"12ABC34501DE35", true, nullptr},      {"12abc34501de35", true, nullptr},  // letters count in upper case
        {"A1B2C3D4E5F668", true, nullptr},      {"ZZZZZZZZZZZZ62", true, nullptr},
        {"00000000000A04", true, nullptr},      {"11222333000180", false, &invalido},
        {"11222333000182", false, &invalido},   {"12ABC34501DE36", false, &invalido},
        {"12ABC34501DE3A", false, &invalido},   {"112223330001", false, &invalido},
        {"112223330001811", false, &invalido},  {"11.222.333/0001-81", false, &naoValido},
        {"12ABC-34501DE35", false, &naoValido}, {"12ÁBC34501DE35", false, &naoValido},
        {"11222333000", false, &naoValido},     {"", false, nullptr},
        {"  .   .   /    -  ", false, nullptr},
    };
    // The punctuated form is refused with naoValido, so ValidaCNPJ wants the stored 14 characters.
    // Length 11 is naoValido, while 12 and 15 are invalido.
    for (const auto& c : casos) {
        // fromUtf8 makes "Á" arrive as one character, which then counts as a letter outside A–Z.
        const QString cnpj = QString::fromUtf8(c.cnpj);
        dlg.limpar();
        EXPECT_EQ(ValidaCNPJ(cnpj, true), c.ok) << c.cnpj;
        const auto m = dlg.mensagens();
        if (c.mensagem) {
            ASSERT_EQ(m.size(), 1u) << c.cnpj;
            EXPECT_EQ(m[0], *c.mensagem) << c.cnpj;
        } else {
            EXPECT_TRUE(m.empty()) << c.cnpj;
        }
        dlg.limpar();
        EXPECT_EQ(ValidaCNPJ(cnpj, false), c.ok) << c.cnpj;
        EXPECT_TRUE(dlg.mensagens().empty()) << c.cnpj;
    }
    // Masked display and stripping of the stored forms.
    EXPECT_EQ(FormatarMascara(MascaraCNPJ(), "12ABC34501DE35"), "12.ABC.345/01DE-35");
    // FormatarMascara places the 14 stored characters into MascaraCNPJ in order, letters and
    // digits alike, and TiraMask reverses it.
    EXPECT_EQ(FormatarMascara(MascaraCNPJ(), "11222333000181"), "11.222.333/0001-81");
    EXPECT_EQ(FormatarMascara(MascaraCPF(), "12345678909"), "123.456.789-09");
    EXPECT_EQ(TiraMask("12.ABC.345/01DE-35"), "12ABC34501DE35");
}

TEST(Texto, VerificaPeriodo) {
    DialogsDeTeste dlg;
    // An equal start and end pass without a box.
    const QDate a(2024, 1, 5), b(2024, 2, 1);
    EXPECT_TRUE(VerificaPeriodo(a, b));
    EXPECT_TRUE(VerificaPeriodo(a, a));
    EXPECT_TRUE(dlg.mensagens().empty());
    // One box comes from each failing call: both dates empty yield only the start-date warning, so
    // the first failing check ends the call. These are warnings (Icone::Aviso), not errors.
    EXPECT_FALSE(VerificaPeriodo(QDate(), QDate()));
    EXPECT_FALSE(VerificaPeriodo(a, QDate()));
    EXPECT_FALSE(VerificaPeriodo(b, a));
    const auto m = dlg.mensagens();
    ASSERT_EQ(m.size(), 3u);
    EXPECT_EQ(m[0], (Registro{"A data inicial deve ser informada.", "Atenção", Icone::Aviso, BotaoOk}));
    EXPECT_EQ(m[1].texto, "A data final deve ser informada.");
    EXPECT_EQ(m[2].texto, "A data inicial não deve ser maior que a data final.");
}

class FormatarStringTeste : public ::testing::Test {
protected:
    // Brazilian Portuguese makes "," the decimal separator and "." the group separator for N
    // formats. TearDown puts back the C locale so later tests do not inherit it.
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil)); }
    void TearDown() override { QLocale::setDefault(QLocale::c()); }
};

TEST_F(FormatarStringTeste, Tipos) {
    struct {
        QString formato, valor, seletor, esperado;
    } casos[] = {
        {"S=Sim|N=Não@C", "N", "", "Não"},
        {"S=Sim|N=Não@C", "S", "", "Sim"},
        {"S=Sim|N=Não@C", "X", "", ""},
        {"S=Sim|N=@C", "N", "", ""},
        {"00000\\-999;0; @S", "88010001", "", "88010-001"},
        {"00000\\-999;0; @S", "880", "", "880  -   "},
        {"###\\.###\\.###\\-##;0; @S", "12345678909", "", "123.456.789-09"},
        {"##\\.###\\.###\\/####\\-##;0; @S", "12345678000195", "", "12.345.678/0001-95"},
        {"", "88010001", "", "88010001"},
        {"00000\\-999;0; @S", "", "", ""},
        {"###,###,##0.00@N", "1234567,891", "", "1.234.567,89"},
        {"0.00@N", "-2,5", "", "-2,50"},
        {"dd/mm/yyyy@D", "05/01/2024 14:03:09", "", "05/01/2024"},
        {"dd/mm/yyyy hh:mm@D", "5/1/2024 14:03", "", "05/01/2024 14:03"},
        {"F=000\\.000\\.000\\-00;0; |J=00\\.000\\.000\\/0000\\-00;0; @A", "12345678000195", "J", "12.345.678/0001-95"},
        {"F=000\\.000\\.000\\-00;0; |J=00\\.000\\.000\\/0000\\-00;0; @A", "12345678909", "F", "123.456.789-09"},
        {"F=000\\.000\\.000\\-00;0; @A", "12345678909", "", ""},
        {"abc@X", "1", "", ""},
        {"sem arroba", "1", "", ""},
        {"S=Sim@c", "S", "", ""},  // the kind is case-sensitive
    };
    // The format is "definition@kind". C maps the value through "key=text|..." pairs; S applies an
    // edit mask; N formats a number; D rewrites a date; A picks a mask by seletor. An empty format
    // returns the value unchanged. A missing "@", an unknown kind or a missing key yields "".
    // Worked: "880" in the CEP mask fills "880", blanks the two remaining required places, keeps
    // "-" and blanks three more, giving "880  -   ". Number: 1234567,891 rounds to ",89" and
    // groups as "1.234.567".
    for (const auto& c : casos)
        EXPECT_EQ(FormatarString(c.formato, c.valor, c.seletor), c.esperado) << qPrintable(c.formato);
}

TEST_F(FormatarStringTeste, ValorQueNaoConverteChegaAoChamador) {
    // A value that does not parse for N or D throws ErroConversao from FormatarString instead of
    // producing "". An impossible day such as 31/02 and an ISO date under a dd/mm/yyyy format both
    // count as unparsable.
    EXPECT_THROW(FormatarString("0.00@N", "abc"), ErroConversao);
    EXPECT_THROW(FormatarString("0.00@N", "1.5"), ErroConversao);  // "." is not the decimal separator here
    EXPECT_THROW(FormatarString("dd/mm/yyyy@D", "31/02/2024"), ErroConversao);
    EXPECT_THROW(FormatarString("dd/mm/yyyy@D", "2024-01-05"), ErroConversao);
}

TEST(Mascara, Campos) {
    // The mask text is "mask;save;blank". ";0" keeps literals out of the stored value and " " is
    // the blank. "0" is a required digit, "9" an optional one, and "\\-" a literal, giving 9
    // places with the literal at index 5.
    const MascaraEdicao cep("00000\\-999;0; ");
    EXPECT_EQ(cep.tamanho(), 9);
    EXPECT_FALSE(cep.salvaLiterais());
    EXPECT_EQ(cep.caractereBranco(), ' ');
    EXPECT_TRUE(cep.ehLiteral(5));
    EXPECT_TRUE(cep.obrigatoria(4));
    EXPECT_FALSE(cep.obrigatoria(6));

    // Without the two fields, literals are saved and "_" is the blank, as textoVazio shows by
    // putting "_" in every editable place.
    const MascaraEdicao semCampos("(00) 0000-0000");
    EXPECT_TRUE(semCampos.salvaLiterais());
    EXPECT_EQ(semCampos.caractereBranco(), '_');
    EXPECT_EQ(semCampos.textoVazio(), "(__) ____-____");

    const MascaraEdicao outroBranco("00;1;*");
    EXPECT_TRUE(outroBranco.salvaLiterais());
    // Formatting "1" into a two-place mask fills the missing place with the blank "*".
    EXPECT_EQ(outroBranco.formatar("1"), "1*");

    // An escaped placeholder or separator is a literal.
    const MascaraEdicao escapes("\\0\\;0;0;_");
    // The escaped "0" and ";" are literals, so the mask is literal, literal, digit; the separator
    // fields begin only at the first unescaped ";".
    EXPECT_EQ(escapes.tamanho(), 3);
    EXPECT_EQ(escapes.formatar("7"), "0;7");
}

TEST(Mascara, ExibicaoERemocao) {
    const MascaraEdicao cpf("###\\.###\\.###\\-##;0; ");
    EXPECT_EQ(cpf.formatar("12345678909"), "123.456.789-09");
    // With save off, removerMascara drops the literals and the trailing blanks: "123.45 .   -  "
    // keeps just "12345".
    EXPECT_EQ(cpf.removerMascara("123.456.789-09"), "12345678909");
    EXPECT_EQ(cpf.removerMascara("123.45 .   -  "), "12345");

    const MascaraEdicao fone("(00) 0000-0000;1;_");
    EXPECT_EQ(fone.formatar("(48) 3333-4444"), "(48) 3333-4444");
    // For the phone mask, formatar takes either the masked text or the bare ten digits and gives
    // the same display.
    EXPECT_EQ(fone.formatar("4833334444"), "(48) 3333-4444");
    EXPECT_EQ(fone.removerMascara("(48) 3333-4444"), "(48) 3333-4444");
    // With save on, literals stay, inner blanks become spaces and trailing blanks go: "(48)
    // 33__-____" becomes "(48) 33  -".
    EXPECT_EQ(fone.removerMascara("(48) 33__-____"), "(48) 33  -");
}

TEST(Mascara, Digitacao) {
    const MascaraEdicao cep("00000\\-999;0; ");
    QString t = cep.textoVazio();
    int pos = 0;
    // digitar writes at pos and moves pos past any literal that follows. After "88010", pos jumps
    // from 5 to 6 over "-", so eight characters fill all 9 places and pos ends at 9.
    for (QChar c : QString("88010001")) EXPECT_TRUE(cep.digitar(t, pos, c));
    EXPECT_EQ(t, "88010-001");
    EXPECT_EQ(pos, 9);
    EXPECT_FALSE(cep.digitar(t, pos, '1'));  // past the end

    t = cep.textoVazio();
    pos = 0;
    // A refused character leaves both t and pos as they were.
    EXPECT_FALSE(cep.digitar(t, pos, 'a'));
    EXPECT_FALSE(cep.digitar(t, pos, '+'));
    EXPECT_EQ(t, "     -   ");
    EXPECT_EQ(pos, 0);
    pos = 5;
    EXPECT_TRUE(cep.digitar(t, pos, '-'));  // the literal itself moves past it
    EXPECT_EQ(pos, 6);
    EXPECT_TRUE(cep.digitar(t, pos, '7'));
    EXPECT_EQ(t, "     -7  ");

    // "#" accepts a sign as well as a digit; "0" accepts only a digit; index 3 is past this
    // three-place mask.
    const MascaraEdicao sinal("#00");
    EXPECT_TRUE(sinal.aceita(0, '-'));
    EXPECT_TRUE(sinal.aceita(0, '+'));
    EXPECT_FALSE(sinal.aceita(1, '-'));
    EXPECT_FALSE(sinal.aceita(3, '1'));

    // Lettered CNPJ: letters or digits in the base places (upper case),
    // digits only in the check places.
    const MascaraEdicao cnpj(MascaraCNPJ());
    t = cnpj.textoVazio();
    pos = 0;
    // Lower-case letters are stored in upper case, so "12abc34501De" fills the base as
    // "12.ABC.345/01DE".
    for (QChar c : QString("12abc34501De")) EXPECT_TRUE(cnpj.digitar(t, pos, c)) << c.toLatin1();
    // Once the twelve base places are filled, pos is at a check place, which takes digits only;
    // "ç" is refused anywhere.
    EXPECT_FALSE(cnpj.digitar(t, pos, 'X'));
    EXPECT_FALSE(cnpj.digitar(t, pos, QChar(0x00E7)));
    for (QChar c : QString("35")) EXPECT_TRUE(cnpj.digitar(t, pos, c));
    EXPECT_EQ(t, "12.ABC.345/01DE-35");
    EXPECT_EQ(cnpj.removerMascara(t), "12ABC34501DE35");
    EXPECT_FALSE(cnpj.aceita(0, '-'));
    const MascaraEdicao obrigatoria("AA-a;0;_");
    EXPECT_EQ(obrigatoria.posicaoInvalida("Z_-_"), 1);  // "A" must be filled, "a" may stay empty
    EXPECT_EQ(obrigatoria.posicaoInvalida("Z9-_"), -1);

    t = "88010-001";
    // apagar puts the blank in an editable place. At index 5 it meets the literal and leaves it.
    cep.apagar(t, 2);
    cep.apagar(t, 5);  // literals stay
    EXPECT_EQ(t, "88 10-001");
    // The two moves skip the literal at 5 in each direction.
    EXPECT_EQ(cep.proximaEditavel(5), 6);
    EXPECT_EQ(cep.anteriorEditavel(5), 4);
}

TEST(Mascara, Validacao) {
    const MascaraEdicao cep("00000\\-999;0; ");
    // posicaoInvalida gives the first index that breaks the mask, or -1.
    EXPECT_EQ(cep.posicaoInvalida("88010-001"), -1);
    EXPECT_EQ(cep.posicaoInvalida("88010-   "), -1);  // optional digits may stay blank
    // A blank in a required place, a letter in a digit place and a wrong literal each stop at
    // their own index.
    EXPECT_EQ(cep.posicaoInvalida("8801 -001"), 4);
    EXPECT_EQ(cep.posicaoInvalida("8801a-001"), 4);
    EXPECT_EQ(cep.posicaoInvalida("88010/001"), 5);
    // valorCompleto takes the stripped value: five digits fill every required place, four leave
    // one empty.
    EXPECT_TRUE(cep.valorCompleto("88010"));
    EXPECT_FALSE(cep.valorCompleto("8801"));
}

class ValidaCEPTeste : public teste::ComBanco {};

TEST_F(ValidaCEPTeste, CidadePeloCep) {
    executarSQL("DELETE FROM CAD0006");
    // Cities are found by CEP: one row has city code 4205407 and one has code 0.
    executarSQL("INSERT INTO CAD0006 (CODIGO, NOME, UF, CEP) VALUES (4205407, 'FLORIANOPOLIS', 'SC', '88010001')");
    executarSQL("INSERT INTO CAD0006 (CODIGO, NOME, UF, CEP) VALUES (0, 'SEM CODIGO', 'SC', '88000000')");
    int cidade = -1;
    QString logradouro = "Rua X";
    // A found CEP writes the city code into cidade and empties logradouro.
    EXPECT_TRUE(ValidaCEP("88010001", cidade, logradouro));
    EXPECT_EQ(cidade, 4205407);
    EXPECT_TRUE(logradouro.isEmpty());

    cidade = -1;
    logradouro = "Rua X";
    // An unknown CEP returns false, leaves cidade untouched and still empties logradouro.
    EXPECT_FALSE(ValidaCEP("99999999", cidade, logradouro));
    EXPECT_EQ(cidade, -1);
    EXPECT_TRUE(logradouro.isEmpty());
    // A row whose CODIGO is 0 counts as not found.
    EXPECT_FALSE(ValidaCEP("88000000", cidade, logradouro));
    // A quote in the typed code is a value, not SQL.
    EXPECT_FALSE(ValidaCEP("1' OR '1'='1", cidade, logradouro));
}

TEST_F(ValidaCEPTeste, ErroDoBancoChegaAoChamador) {
    // With CAD0006 gone the query fails in the database, and ValidaCEP passes ErroBanco on instead
    // of returning false.
    executarSQL("DROP TABLE CAD0006");
    int cidade = 0;
    QString l;
    EXPECT_THROW(ValidaCEP("88010001", cidade, l), ErroBanco);
}
