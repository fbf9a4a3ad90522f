// SQL literal forms and the statement builders: what they store and how they fail.
#include "common/AdaptadoresRecordSet.h"
#include "common/UFuncoes.h"
#include "db/UBD.h"
#include "tests/support/BancoDeTeste.h"

using namespace kivaro;
using teste::ComBanco;

// NumeroSQL prints integral values without a decimal point and keeps at most 15 significant
// digits. 123456789012345678 becomes 1.23456789012346E17, and 1/3 becomes fifteen threes. The
// exponent form uses "E" with no plus sign and no padding. It starts at 1E15, while
// 999999999999999 stays plain. For small values, 0.00001 and 0.000015 stay plain but 1e-6 prints
// as 1E-6.
TEST(NumeroSQL, FormasLiterais) {
    const std::pair<double, const char*> casos[] = {
        {1234.5, "1234.5"},   {3, "3"},          {-2.25, "-2.25"},       {0.1, "0.1"},
        {1e20, "1E20"},       {1.5e-7, "1.5E-7"}, {0, "0"},              {0.00001, "0.00001"},
        {0.000015, "0.000015"}, {1e15, "1E15"},  {999999999999999.0, "999999999999999"},
        {123456789012345678.0, "1.23456789012346E17"}, {1.0 / 3.0, "0.333333333333333"},
        {2.675, "2.675"},     {100, "100"},      {-0.5, "-0.5"},         {1e-6, "1E-6"},
    };
    for (const auto& [v, esperado] : casos) EXPECT_EQ(NumeroSQL(v), QString::fromLatin1(esperado)) << v;
}

// DataSQL gives only the zero-padded date by default. With true as the second argument, the time
// 14:03:09 is replaced by 23:59:59, the last second of the same day. DataTimeSQL keeps the given
// time, padded to two digits per field.
TEST(DataSQL, FormasLiterais) {
    const QDateTime d(QDate(2024, 1, 5), QTime(14, 3, 9));
    EXPECT_EQ(DataSQL(d), QStringLiteral("2024-01-05"));
    EXPECT_EQ(DataSQL(d, true), QStringLiteral("2024-01-05 23:59:59"));
    EXPECT_EQ(DataTimeSQL(d), QStringLiteral("2024-01-05 14:03:09"));
}

// The result keeps everything before the lowercase "where", including the space in front of it. A
// statement without "where" comes back unchanged. CamposSelect joins names with ", ", and an empty
// list gives a null QString.
TEST(PreparaSQLPadrao, CortaNoPrimeiroWhere) {
    EXPECT_EQ(PreparaSQLPadrao(QStringLiteral("SELECT A FROM T where X = 1")), QStringLiteral("SELECT A FROM T "));
    EXPECT_EQ(PreparaSQLPadrao(QStringLiteral("SELECT A FROM T")), QStringLiteral("SELECT A FROM T"));
    EXPECT_EQ(CamposSelect({QStringLiteral("A"), QStringLiteral("B.C")}), QStringLiteral("A, B.C"));
    EXPECT_EQ(CamposSelect({}), QString());
}

// Tests here use ComBanco's valorUnico, executarSQL and banco.dialogos(). The last of these
// records every message shown, so each test can check both the stored rows and what was reported.
class Builders : public ComBanco {
protected:
    // The column name is pasted into the statement, so it may be an expression such as
    // typeof(CODIGO). The code is bound as a parameter. The default of 15 matches the first row
    // inserted below.
    QVariant cidade(const char* coluna, int codigo = 15) {
        return valorUnico(QStringLiteral("SELECT %1 FROM CAD0006 WHERE CODIGO = ?").arg(QLatin1String(coluna)),
                          {codigo});
    }
};

TEST_F(Builders, InsertTabelaGuardaOsValoresDasFormasLiterais) {
    ASSERT_TRUE(InsertTabela(QStringLiteral("CAD0006"), {"CODIGO", "NOME", "UF"},
                             {15, QStringLiteral("São José"), QStringLiteral("SC")}, {tpNumeric, tpString, tpString}));
    EXPECT_EQ(cidade("NOME").toString(), QStringLiteral("São José"));
    EXPECT_EQ(cidade("typeof(CODIGO)").toString(), QStringLiteral("integer"));

    // Quote kept intact; "NULL" is SQL NULL for text, "null" is the text null.
    InsertTabela(QStringLiteral("CAD0006"), {"CODIGO", "NOME", "UF"}, {16, QStringLiteral("D'Ávila"), QStringLiteral("NULL")},
                 {tpNumeric, tpString, tpString});
    EXPECT_EQ(cidade("NOME", 16).toString(), QStringLiteral("D'Ávila"));
    EXPECT_TRUE(cidade("UF", 16).isNull());
    InsertTabela(QStringLiteral("CAD0006"), {"CODIGO", "UF"}, {17, QStringLiteral("null")}, {tpNumeric, tpString});
    EXPECT_EQ(cidade("UF", 17).toString(), QStringLiteral("null"));
    // A null text value is the empty text.
    InsertTabela(QStringLiteral("CAD0006"), {"CODIGO", "UF"}, {18, QVariant()}, {tpNumeric, tpString});
    EXPECT_EQ(cidade("UF", 18).toString(), QString());
    EXPECT_FALSE(cidade("UF", 18).isNull());
}

TEST_F(Builders, InsertTabelaNumerosEDatas) {
    InsertTabela(QStringLiteral("CAD0028"), {"CODIGO", "FATOR", "DESCONTO"}, {QStringLiteral("1"), QStringLiteral("1234,5"), QString()},
                 {tpString, tpNumeric, tpNumeric});
    EXPECT_DOUBLE_EQ(valorUnico(QStringLiteral("SELECT FATOR FROM CAD0028")).toDouble(), 1234.5);
    EXPECT_TRUE(valorUnico(QStringLiteral("SELECT DESCONTO FROM CAD0028")).isNull());

    InsertTabela(QStringLiteral("FAT0001"), {"CODIGO", "DATA", "DTENTREGA", "VLRBRUTO"},
                 {1, QDate(2024, 1, 5), QDateTime(QDate(2024, 1, 5), QTime(14, 3, 9)), 10.5},
                 {tpNumeric, tpDate, tpDateTime, tpNumeric});
    EXPECT_EQ(valorUnico(QStringLiteral("SELECT DATA FROM FAT0001")).toString(), QStringLiteral("2024-01-05"));
    EXPECT_EQ(valorUnico(QStringLiteral("SELECT DTENTREGA FROM FAT0001")).toString(), QStringLiteral("2024-01-05 14:03:09"));
    EXPECT_DOUBLE_EQ(valorUnico(QStringLiteral("SELECT VLRBRUTO FROM FAT0001")).toDouble(), 10.5);

    // tpIS writes its SQL text as it stands.
    InsertTabela(QStringLiteral("FAT0001"), {"CODIGO", "DESCONTO"}, {2, QStringLiteral("1 + 1")}, {tpNumeric, tpIS});
    // The database evaluates the expression "1 + 1" written by tpIS, so the column holds 2.
    EXPECT_EQ(valorUnico(QStringLiteral("SELECT DESCONTO FROM FAT0001 WHERE CODIGO = 2")).toInt(), 2);
}

// A numeric value that is not a number never reaches the statement as SQL.
TEST_F(Builders, InsertTabelaRecusaNumeroQueNaoENumero) {
    EXPECT_THROW(InsertTabela(QStringLiteral("CAD0006"), {"CODIGO"}, {QStringLiteral("1); DELETE FROM SIS0001; --")},
                              {tpNumeric}),
                 std::exception);
    EXPECT_EQ(valorUnico(QStringLiteral("SELECT COUNT(*) FROM SIS0001")).toInt(), 1);
    ASSERT_EQ(banco.dialogos().mensagens().size(), 1u);
    EXPECT_TRUE(banco.dialogos().textos().front().startsWith(QStringLiteral("Erro:  ")));
    EXPECT_EQ(banco.dialogos().mensagens().front().titulo, QStringLiteral("Erro"));
}

TEST_F(Builders, InsertTabelaErroDoBancoMostraAMensagemEPassaAdiante) {
    // The first insert of 'UN' succeeds. The second breaks the unique key on CAD0002.CODIGO, so
    // the database's own text is shown after the "Erro:  " prefix. ErroBanco is then thrown, and
    // exactly one message exists.
    InsertTabela(QStringLiteral("CAD0002"), {"CODIGO"}, {QStringLiteral("UN")}, {tpString});
    EXPECT_THROW(InsertTabela(QStringLiteral("CAD0002"), {"CODIGO"}, {QStringLiteral("UN")}, {tpString}), ErroBanco);
    ASSERT_EQ(banco.dialogos().textos().size(), 1);
    EXPECT_EQ(banco.dialogos().textos().front(),
              QStringLiteral("Erro:  UNIQUE constraint failed: CAD0002.CODIGO"));
}

TEST_F(Builders, UpdateTabela) {
    executarSQL(QStringLiteral("INSERT INTO CAD0006 (CODIGO, NOME, UF, CEP) VALUES (1, 'A', 'SC', '88000000'), "
                               "(2, 'B', 'PR', '80000000')"));
    ASSERT_TRUE(UpdateTabela(QStringLiteral("CAD0006"), {"NOME", "UF", "CEP"},
                             {QStringLiteral("O'Neil"), QStringLiteral("null"), QStringLiteral("NULL")}, {"CODIGO"}, {1},
                             {}));
    EXPECT_EQ(valorUnico(QStringLiteral("SELECT NOME FROM CAD0006 WHERE CODIGO=1")).toString(), QStringLiteral("O'Neil"));
    EXPECT_TRUE(valorUnico(QStringLiteral("SELECT UF FROM CAD0006 WHERE CODIGO=1")).isNull()) << "null in any case";
    EXPECT_TRUE(valorUnico(QStringLiteral("SELECT CEP FROM CAD0006 WHERE CODIGO=1")).isNull());
    EXPECT_EQ(valorUnico(QStringLiteral("SELECT NOME FROM CAD0006 WHERE CODIGO=2")).toString(), QStringLiteral("B"));

    // Two key conditions with their connector; a null value binds SQL NULL.
    UpdateTabela(QStringLiteral("CAD0006"), {"NOME"}, {QVariant()}, {"CODIGO", "UF"}, {2, QStringLiteral("PR")},
                 {QStringLiteral("AND")});
    EXPECT_TRUE(valorUnico(QStringLiteral("SELECT NOME FROM CAD0006 WHERE CODIGO=2")).isNull());
    // The always-true condition used to update every row.
    UpdateTabela(QStringLiteral("CAD0006"), {"CEP"}, {QStringLiteral("1")}, {"1"}, {1}, {});
    EXPECT_EQ(valorUnico(QStringLiteral("SELECT COUNT(*) FROM CAD0006 WHERE CEP = '1'")).toInt(), 2);

    // An unknown table makes the call throw ErroBanco. The message is the fixed text "Erro ao
    // atualizar tabela", not the database's text as in InsertTabela. value(0) yields an empty
    // string if nothing was shown, so the check fails without an out-of-range read.
    EXPECT_THROW(UpdateTabela(QStringLiteral("NAOEXISTE"), {"A"}, {1}, {}, {}, {}), ErroBanco);
    EXPECT_EQ(banco.dialogos().textos().value(0), QStringLiteral("Erro ao atualizar tabela"));
}

TEST_F(Builders, DeleteFrom) {
    executarSQL(QStringLiteral("INSERT INTO CAD0002 (CODIGO) VALUES ('A'), ('B')"));
    // DeleteFrom takes the WHERE text as written and returns true. On failure, it shows exactly
    // one fixed message, "Erro ao deletar", and throws ErroBanco.
    EXPECT_TRUE(DeleteFrom(QStringLiteral("CAD0002"), QStringLiteral("CODIGO = 'A'")));
    EXPECT_EQ(valorUnico(QStringLiteral("SELECT COUNT(*) FROM CAD0002")).toInt(), 1);
    EXPECT_THROW(DeleteFrom(QStringLiteral("NAOEXISTE"), QStringLiteral("1 = 1")), ErroBanco);
    EXPECT_EQ(banco.dialogos().textos(), QStringList{QStringLiteral("Erro ao deletar")});
}

TEST_F(Builders, LookupENomeFilial) {
    // The doubled quote in 'D''Ávila' is the SQL escape, so the stored name has a single quote.
    // Row 2 has no DTNASCFUND value.
    executarSQL(QStringLiteral("INSERT INTO CAD0011 (CODIGO, NOME, CNPJ_CPF, DTNASCFUND) VALUES "
                               "(1, 'D''Ávila', '1', '2024-01-05'), (2, 'Filial Sul', '2', NULL)"));
    // Lookup's arguments are the table, the result column, the key columns, the values, the types
    // and an optional extra condition. The lowercase column name works because SQLite matches
    // column names case-insensitively.
    EXPECT_EQ(Lookup(QStringLiteral("CAD0011"), QStringLiteral("codigo"), {"NOME"}, {QStringLiteral("D'Ávila")}, {tpString})
                  .toInt(),
              1);
    EXPECT_EQ(Lookup(QStringLiteral("CAD0011"), QStringLiteral("NOME"), {"CODIGO"}, {2}, {tpNumeric}).toString(),
              QStringLiteral("Filial Sul"));
    // The tpDate key matches the stored text '2024-01-05'.
    EXPECT_EQ(Lookup(QStringLiteral("CAD0011"), QStringLiteral("CODIGO"), {"DTNASCFUND"}, {QDate(2024, 1, 5)}, {tpDate})
                  .toInt(),
              1);
    // No row has CODIGO 1 and NOME 'x', so the result is a null QVariant. The extra condition "1 =
    // 1" does not make a row match.
    EXPECT_EQ(Lookup(QStringLiteral("CAD0011"), QStringLiteral("CODIGO"), {"CODIGO", "NOME"},
                     {1, QStringLiteral("x")}, {tpNumeric, tpString}, QStringLiteral("1 = 1"))
                  .isNull(),
              true);
    // Aggregates give 0 instead of null; a plain column gives null.
    EXPECT_EQ(Lookup(QStringLiteral("CAD0002"), QStringLiteral("MAX(CODIGO)"), {"1"}, {QStringLiteral("= 1")}, {tpIS}),
              QVariant(0));
    EXPECT_TRUE(Lookup(QStringLiteral("CAD0002"), QStringLiteral("CODIGO"), {"1"}, {QStringLiteral("= 1")}, {tpIS}).isNull());

    // NomeFilial returns an empty string here, before any CAD0011 row is marked FILIAL = 'S'.
    // After row 2 is marked, it returns that row's NOME.
    EXPECT_EQ(NomeFilial(), QString());
    executarSQL(QStringLiteral("UPDATE CAD0011 SET FILIAL = 'S' WHERE CODIGO = 2"));
    EXPECT_EQ(NomeFilial(), QStringLiteral("Filial Sul"));
}

TEST_F(Builders, LocateSQL) {
    executarSQL(QStringLiteral("INSERT INTO CAD0006 (CODIGO, NOME, UF) VALUES (1, 'D''Ávila', 'SC'), (2, 'B', 'SC')"));
    RecordSet rs;
    LocateRecordSet r(rs);
    // LocateSQL loads the matching rows into rs through the LocateRecordSet adapter and returns
    // true when at least one row is found. With a table name, it builds a "Select * From"
    // statement on that table.
    EXPECT_TRUE(LocateSQL(QStringLiteral("CAD0006"), r, {"NOME"}, {QStringLiteral("D'Ávila")}, {tpString}));
    EXPECT_EQ(rs.recordCount(), 1);
    EXPECT_EQ(rs.value(QStringLiteral("CODIGO")).toInt(), 1);
    EXPECT_TRUE(rs.commandText().startsWith(QStringLiteral("Select * From CAD0006 where ")));

    // With an empty table name and a full SELECT given, the result has one row and only the CODIGO
    // field. So the given column list is used, but the row comes from UF = 'SC' with CODIGO > 1,
    // not from that SELECT's CODIGO = 99.
    EXPECT_TRUE(LocateSQL(QString(), r, {"UF"}, {QStringLiteral("SC")}, {tpString},
                          QStringLiteral("SELECT CODIGO FROM CAD0006 WHERE CODIGO = 99"), QStringLiteral("CODIGO > 1")));
    EXPECT_EQ(rs.recordCount(), 1);
    EXPECT_EQ(rs.fieldNames(), QStringList{QStringLiteral("CODIGO")});

    // A search that finds no row returns false and shows no message.
    EXPECT_FALSE(LocateSQL(QStringLiteral("CAD0006"), r, {"CODIGO"}, {3}, {tpNumeric}));
    EXPECT_TRUE(banco.dialogos().textos().isEmpty());

    // No key column: the statement ends in "where " and fails, reported once.
    EXPECT_FALSE(LocateSQL(QStringLiteral("CAD0006"), r, {}, {}, {}, QString(), QStringLiteral("1 = 1")));
    // The failure is reported with the title "Atenção" and the error icon, and the text starts
    // with "Erro localizando valor do campo: ".
    ASSERT_EQ(banco.dialogos().mensagens().size(), 1u);
    EXPECT_TRUE(banco.dialogos().textos().front().startsWith(QStringLiteral("Erro localizando valor do campo: ")));
    EXPECT_EQ(banco.dialogos().mensagens().front().titulo, QStringLiteral("Atenção"));
    EXPECT_EQ(banco.dialogos().mensagens().front().icone, Icone::Erro);
}

TEST_F(Builders, GravaLog) {
    // The checks below show where each argument goes. "12" goes to VALORCHAVE, "Pedido d'A" to
    // DESCRICAO and the last argument to MODULO. Only the first letter of "Alteração" is kept in
    // OPERACAO.
    GravaLog(QStringLiteral("FAT0001"), QStringLiteral("12"), QStringLiteral("Alteração"), QStringLiteral("Pedido d'A"),
             QStringLiteral("FAT0001"));
    QSqlQuery q = executarSQL(QStringLiteral("SELECT LOGIN, DATA, OPERACAO, MODULO, VALORCHAVE, DESCRICAO FROM SIS0005"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), QStringLiteral("LOGIN"));
    // DATA holds today's date with a zero time, in the form with milliseconds.
    EXPECT_EQ(q.value(1).toString(), QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00.000"));
    EXPECT_EQ(q.value(2).toString(), QStringLiteral("A"));
    EXPECT_EQ(q.value(3).toString(), QStringLiteral("FAT0001"));
    EXPECT_EQ(q.value(4).toString(), QStringLiteral("12"));
    EXPECT_EQ(q.value(5).toString(), QStringLiteral("Pedido d'A"));
}

// Number keys are compared as numbers, also when the key is an expression
// (which has no column type to turn a text into a number).
TEST_F(Builders, LookupELocateComparamNumerosComoNumeros) {
    executarSQL(QStringLiteral("INSERT INTO CAD0006 (CODIGO, NOME, UF) VALUES (1, 'A', 'SC'), (2, 'B', 'SC')"));
    RecordSet rs;
    LocateRecordSet r(rs);
    for (const QVariant& chave : {QVariant(2), QVariant(2.0), QVariant(QStringLiteral("2")), QVariant(QStringLiteral("2,0"))}) {
        SCOPED_TRACE(chave.toString().toStdString());
        EXPECT_EQ(Lookup(QStringLiteral("CAD0006"), QStringLiteral("NOME"), {"CODIGO + 0"}, {chave}, {tpNumeric}).toString(),
                  QStringLiteral("B"));
        EXPECT_TRUE(LocateSQL(QStringLiteral("CAD0006"), r, {"CODIGO + 0"}, {chave}, {tpNumeric}));
        EXPECT_EQ(rs.value(QStringLiteral("NOME")).toString(), QStringLiteral("B"));
    }
    EXPECT_TRUE(banco.dialogos().textos().isEmpty());
}

// Texts of the log are stored as their quoted literals: empty, never NULL.
TEST_F(Builders, GravaLogComChaveVazia) {
    // A null key value and a null description are both written as text.
    GravaLog(QStringLiteral("CAD0011"), QString(), QStringLiteral("Inclusão"), QString(), QStringLiteral("CAD0014"));
    EXPECT_EQ(valorUnico(QStringLiteral("SELECT typeof(VALORCHAVE) || '/' || typeof(DESCRICAO) FROM SIS0005")).toString(),
              QStringLiteral("text/text"));
}

// Date-times given to UpdateTabela are stored in the builders' own form.
TEST_F(Builders, UpdateTabelaGuardaDatasNaFormaDosBuilders) {
    executarSQL(QStringLiteral("INSERT INTO FAT0001 (CODIGO) VALUES (1)"));
    // Here no type list is given. QDate and QDateTime still come out as "2024-01-05" and
    // "2024-01-05 14:03:09", the same texts InsertTabela writes with tpDate and tpDateTime.
    UpdateTabela(QStringLiteral("FAT0001"), {"DATA", "DTENTREGA"},
                 {QDate(2024, 1, 5), QDateTime(QDate(2024, 1, 5), QTime(14, 3, 9))}, {"CODIGO"}, {1}, {});
    EXPECT_EQ(valorUnico(QStringLiteral("SELECT DATA || '|' || DTENTREGA FROM FAT0001")).toString(),
              QStringLiteral("2024-01-05|2024-01-05 14:03:09"));
}
