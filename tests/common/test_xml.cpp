// Values of the synchronisation files and the well-formedness check.
#include "common/ErroConversao.h"
#include "common/UFuncoesXML.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kivaro;

TEST(StringXML, TrocasNaOrdem) {
    struct {
        QString texto;
        int corte;
        QString esperado;
    } casos[] = {
        {"D'Água & Cia, Ltda", 0, "D&apos;Água &amp; Cia. Ltda"},
        {"", 0, "NULL"},
        {"   ", 0, "NULL"},
        {"a < b > c \"d\"", 0, "a &lt; b &gt; c &quot;d&quot;"},
        {"&amp;", 0, "&amp;amp;"},  // escaped once more, as any "&"
        {"n\u00BA 5, 2\u00AA vez\u00A8", 0, "n. 5. 2. vez."},
        {"\u00B4`\u00E6\u00C6\u00F8\u00A3\u00D8\u0192\u00BF\u00AE\u00BD\u00BC\u00DF\u00B5\u00FE\u00FD\u00DD", 0,
         "NULL"},  // all become blanks
        {"x\u00DFy", 0, "x y"},
        {"{a}[b]", 0, "(a)(b)"},
        {"áãçéõÁÇ", 0, "áãçéõÁÇ"},
        {"abcdef", 3, "abc"},
        {"a&b", 3, "a&a"},  // the cut counts the replaced text
        {"  x", 2, "NULL"},  // blank after the cut
        {"abc", 10, "abc"},
        {"NULL", 0, "NULL"},
    };
    // Replacements run in a fixed order on the whole text. "&" is escaped even inside "&amp;",
    // commas become periods, braces and brackets become parentheses, the listed symbols become "."
    // or blanks, and accented letters pass. A result that is empty or only blanks becomes "NULL".
    // corte cuts after replacing: "a&b" becomes "a&amp;b", whose first 3 characters are "a&a".
    for (const auto& c : casos) EXPECT_EQ(StringXML(c.texto, c.corte), c.esperado) << qPrintable(c.texto);
}

TEST(NumerosXML, CoalesceEFloatNull) {
    // Each "," becomes "."; "1,234,5" gives "1.234.5", so there is no handling of thousands
    // groups. An empty value gives "NULL".
    EXPECT_EQ(FloatNullXML("12,5"), "12.5");
    EXPECT_EQ(FloatNullXML(""), "NULL");
    EXPECT_EQ(FloatNullXML("1,234,5"), "1.234.5");
    EXPECT_EQ(FloatNullXML("7"), "7");
    // CoalesceXML falls back to the default only for an empty value; a lone blank is returned as
    // it is, not trimmed.
    EXPECT_EQ(CoalesceXML("", "0"), "0");
    EXPECT_EQ(CoalesceXML("3,25", "0"), "3.25");
    EXPECT_EQ(CoalesceXML(" ", "0"), " ");
}

TEST(DatasXML, EscritaELeitura) {
    // FormatDataXML writes yyyy-MM-dd and drops the time; an invalid date or datetime gives "".
    EXPECT_EQ(FormatDataXML(QDateTime(QDate(2024, 1, 5), QTime(14, 3))), "2024-01-05");
    EXPECT_EQ(FormatDataXML(QDateTime()), "");
    EXPECT_EQ(FormatDataXML(QDate()), "");
    const QDateTime dia(QDate(2020, 12, 31), QTime(0, 0));
    // DataXML reads both dd/mm/yyyy and yyyy-mm-dd after trimming and returns midnight of that
    // day. The slash form allows one-digit day and month, but "2020-1-05" throws.
    EXPECT_EQ(DataXML("31/12/2020"), dia);
    EXPECT_EQ(DataXML("2020-12-31"), dia);
    EXPECT_EQ(DataXML(" 2020-12-31 "), dia);
    EXPECT_EQ(DataXML("2020-12-31T10:20:30"), dia);
    EXPECT_EQ(DataXML("2020/12/31x"), dia);  // only the positions of year, month and day count
    EXPECT_EQ(DataXML("1/2/2021"), QDateTime(QDate(2021, 2, 1), QTime(0, 0)));
    // Only the empty string gives a null result; blanks alone and impossible dates throw
    // ErroConversao.
    EXPECT_TRUE(DataXML("").isNull());
    for (const char* s : {"2020-02-30", "31/02/2020", "abc", "2020-1-05", "   "})
        EXPECT_THROW(DataXML(s), ErroConversao) << s;
}

class ValidarXMLTeste : public ::testing::Test {
protected:
    // Each call writes to a new name (f0.xml, f1.xml, ...) in the temporary folder. The QFile
    // closes as the function returns, so the bytes are on disk before ValidarXML opens the path.
    // The folder and its files go with the fixture.
    QString arquivo(const QByteArray& conteudo) {
        const QString c = dir.filePath(QStringLiteral("f%1.xml").arg(n++));
        QFile f(c);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(conteudo);
        return c;
    }
    QTemporaryDir dir;
    int n = 0;
};

TEST_F(ValidarXMLTeste, BemFormado) {
    // An empty string means the file is well-formed. The non-ASCII bytes in NOME are read
    // according to the declared encoding.
    EXPECT_EQ(ValidarXML(arquivo("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<CAD0006><ROW><CODIGO>1</CODIGO>"
                                 "<NOME>S\xc3O JOS\xc9</NOME></ROW></CAD0006>\n")),
              "");
    EXPECT_EQ(ValidarXML(arquivo("<a x='1'><!-- c --><![CDATA[<>]]></a>")), "");
}

TEST_F(ValidarXMLTeste, MalFormadoComLinhaEColuna) {
    struct {
        QByteArray conteudo;
        const char* trecho;
    } casos[] = {
        {"<a>\n  <b></c>\n</a>", "(linha 2, coluna"},
        {"<a>\n<b>\n", "(linha 2"},
        {"", "não tem elemento raiz"},
        {"texto solto", "não tem elemento raiz"},
        {"<a x=1></a>", "Atributo malformado"},
        {"<a></a>\n<b></b>", "Só pode haver um elemento raiz no documento (linha 2, coluna 1)"},
        {"<a><!-- x </a>", "Comentário"},
    };
    for (const auto& c : casos) {
        // A malformed file returns a message with the parser's text and the line and column,
        // checked here by substring.
        const QString r = ValidarXML(arquivo(c.conteudo));
        EXPECT_TRUE(r.contains(QString::fromUtf8(c.trecho))) << c.conteudo.constData() << " → " << qPrintable(r);
    }
}

TEST_F(ValidarXMLTeste, ArquivoQueNaoAbreChegaAoChamador) {
    // A path that cannot be opened throws Erro instead of returning a message.
    EXPECT_THROW(ValidarXML(dir.filePath("nao-existe.xml")), Erro);
}
