// One set of storing rules: the same value of the same kind is stored alike by
// InsertTabela, UpdateTabela, and the import's insert and update, and exactly
// as its SQL literal would store it (same value, same typeof).
#include "common/UFuncoes.h"
#include "db/UBD.h"
#include "sync/ComandosImportacao.h"
#include "tests/support/BancoDeTeste.h"

#include <QDate>
#include <QDateTime>
#include <cstring>
#include <gtest/gtest.h>

using namespace kivaro;

namespace {

struct Caso {
    const char* nome;
    QVariant entrada;
    TDataType tipo;
    const char* literal;           // what the statement text would carry on insert
    const char* literalAtualizar;  // the same on update, when it differs (text NULL in any case)
    bool semTipo;                  // UpdateTabela (values without a kind) stores it alike
};

const QDateTime kMomento(QDate(2024, 1, 5), QTime(14, 3, 9));

const Caso kCasos[] = {
    {"TextoComAspas", QStringLiteral("D'Ávila"), tpString, "'D''Ávila'", nullptr, true},
    {"TextoNULL", QStringLiteral("NULL"), tpString, "NULL", nullptr, true},
    {"TextonullMinusculo", QStringLiteral("null"), tpString, "'null'", "NULL", true},
    {"TextoNulo", QVariant(), tpString, "''", nullptr, false},
    {"TextoVazio", QStringLiteral(""), tpString, "''", nullptr, true},
    {"NumeroInteiro", 42, tpNumeric, "42", nullptr, true},
    {"NumeroTextoComVirgula", QStringLiteral("1234,5"), tpNumeric, "1234.5", nullptr, false},
    {"NumeroTextoNegativo", QStringLiteral("-2,25"), tpNumeric, "-2.25", nullptr, false},
    {"NumeroTextoZerosAEsquerda", QStringLiteral("007"), tpNumeric, "007", nullptr, false},
    {"NumeroTextoComExpoente", QStringLiteral("1e3"), tpNumeric, "1e3", nullptr, false},
    {"NumeroTextoRealInteiro", QStringLiteral("5.0"), tpNumeric, "5.0", nullptr, false},
    {"NumeroTextoGrande", QStringLiteral("12345678901234567890"), tpNumeric, "12345678901234567890", nullptr, false},
    {"NumeroReal", 10.5, tpNumeric, "10.5", nullptr, true},
    {"NumeroReal15Digitos", 0.1 + 0.2, tpNumeric, "0.3", nullptr, false},
    {"NumeroRealInteiro", 3.0, tpNumeric, "3", nullptr, false},
    {"NumeroVazio", QStringLiteral(""), tpNumeric, "NULL", nullptr, false},
    {"NumeroEmBranco", QStringLiteral("  "), tpNumeric, "NULL", nullptr, false},
    {"NumeroNULL", QStringLiteral("NULL"), tpNumeric, "NULL", nullptr, true},
    {"NumeronullMinusculo", QStringLiteral("null"), tpNumeric, "null", nullptr, true},
    {"NumeroNulo", QVariant(), tpNumeric, "NULL", nullptr, true},
    {"Data", QDate(2024, 1, 5), tpDate, "'2024-01-05'", nullptr, true},
    {"DataDeDataHora", kMomento, tpDate, "'2024-01-05'", nullptr, false},
    {"DataDeTextoBrasileiro", QStringLiteral("05/01/2024"), tpDate, "'2024-01-05'", nullptr, false},
    {"DataNula", QVariant(), tpDate, "NULL", nullptr, true},
    {"DataHora", kMomento, tpDateTime, "'2024-01-05 14:03:09'", nullptr, true},
    {"DataHoraDeTextoIso", QStringLiteral("2024-01-05T14:03:09"), tpDateTime, "'2024-01-05 14:03:09'", nullptr, false},
};

class RegrasDeGravacao : public ::testing::TestWithParam<Caso> {
protected:
    void SetUp() override {
        // V has no declared type: it keeps exactly the value and type it is given.
        executarSQL(QStringLiteral("CREATE TABLE GRAVA (ID INTEGER, V)"));
    }
    // Value and typeof of the row, as "typeof:value".
    static QString guardado(int id) {
        QSqlQuery q = executarSQL(QStringLiteral("SELECT typeof(V), V FROM GRAVA WHERE ID = ?"), {id});
        if (!q.next()) return QStringLiteral("<sem linha>");
        return q.value(0).toString() + QLatin1Char(':') + (q.isNull(1) ? QStringLiteral("~") : q.value(1).toString());
    }
    static QString esperado(const char* literal) {
        executarSQL(QStringLiteral("INSERT INTO GRAVA (ID, V) VALUES (0, %1)").arg(QString::fromUtf8(literal)));
        const QString r = guardado(0);
        executarSQL(QStringLiteral("DELETE FROM GRAVA WHERE ID = 0"));
        return r;
    }
    teste::BancoDeTeste banco{true};
};

TEST_P(RegrasDeGravacao, CadaCaminhoGuardaOQueOLiteralGuardaria) {
    const Caso& c = GetParam();
    const QString noInsert = esperado(c.literal);
    const QString noUpdate = esperado(c.literalAtualizar ? c.literalAtualizar : c.literal);

    ASSERT_TRUE(InsertTabela(QStringLiteral("GRAVA"), {"ID", "V"}, {1, c.entrada}, {tpNumeric, c.tipo}));
    EXPECT_EQ(guardado(1), noInsert) << "InsertTabela";

    ComandosImportacao importacao;
    importacao.inserir(QStringLiteral("GRAVA"), {"ID", "V"}, {2, c.entrada}, {tpNumeric, c.tipo});
    EXPECT_EQ(guardado(2), noInsert) << "import insert";

    executarSQL(QStringLiteral("INSERT INTO GRAVA (ID, V) VALUES (3, 'antes'), (4, 'antes')"));
    importacao.atualizar(QStringLiteral("GRAVA"), {"V"}, {c.entrada}, {c.tipo}, {"ID"}, {3});
    EXPECT_EQ(guardado(3), noUpdate) << "import update";

    if (c.semTipo) {
        ASSERT_TRUE(UpdateTabela(QStringLiteral("GRAVA"), {"V"}, {c.entrada}, {"ID"}, {4}, {}));
        EXPECT_EQ(guardado(4), noUpdate) << "UpdateTabela";
    }
    EXPECT_TRUE(banco.dialogos().textos().isEmpty()) << banco.dialogos().textos().join(' ').toStdString();
}

// The import's kept statements bind texts straight to the statement: the
// same rules, run twice on the same statement (nothing of one row is left in
// the next).
TEST_P(RegrasDeGravacao, EscritaMantidaDaImportacaoGuardaIgual) {
    const Caso& c = GetParam();
    const QString noInsert = esperado(c.literal);
    const QString noUpdate = esperado(c.literalAtualizar ? c.literalAtualizar : c.literal);
    auto vincular = [&](EscritaImportacao& e, int i) {
        if (c.entrada.typeId() == QMetaType::QString) e.texto(i, c.entrada.toString());
        else e.valor(i, c.entrada);
    };
    ComandosImportacao importacao;
    executarSQL(QStringLiteral("INSERT INTO GRAVA (ID, V) VALUES (7, 'antes'), (8, 'antes')"));
    for (int id : {5, 6}) {
        EscritaImportacao& ins = importacao.insercao(0, QStringLiteral("GRAVA"), {"ID", "V"}, {tpNumeric, c.tipo});
        ins.inteiro(0, id);
        vincular(ins, 1);
        ins.executar();
        EXPECT_EQ(guardado(id), noInsert) << "insert " << id;

        EscritaImportacao& upd = importacao.atualizacao(1, QStringLiteral("GRAVA"), {"V"}, {c.tipo}, {"ID"});
        vincular(upd, 0);
        upd.chave(0, id + 2);
        upd.executar();
        EXPECT_EQ(guardado(id + 2), noUpdate) << "update " << id + 2;
    }
    EXPECT_TRUE(banco.dialogos().textos().isEmpty()) << banco.dialogos().textos().join(' ').toStdString();
}

// Rows written several to a statement keep the same rules: those of full
// statements and those held until descarregar alike, and a column a row
// leaves unset is NULL whatever the row before it held there.
TEST_P(RegrasDeGravacao, EscritaDeVariasLinhasGuardaIgual) {
    const Caso& c = GetParam();
    const QString noInsert = esperado(c.literal);
    ComandosImportacao importacao;
    for (int id = 10; id <= 16; ++id) {
        EscritaImportacao& ins = importacao.insercao(0, QStringLiteral("GRAVA"), {"ID", "V"}, {tpNumeric, c.tipo}, false, 3);
        ins.inteiro(0, id);
        if (id == 14) {  // V left unset
        } else if (c.entrada.typeId() == QMetaType::QString) {
            ins.texto(1, c.entrada.toString());
        } else {
            ins.valor(1, c.entrada);
        }
        ins.executar();
    }
    EXPECT_EQ(valorUnico(QStringLiteral("SELECT COUNT(*) FROM GRAVA")).toInt(), 6) << "two statements of three rows written, one held";
    importacao.descarregar();
    for (int id = 10; id <= 16; ++id)
        EXPECT_EQ(guardado(id), id == 14 ? QStringLiteral("null:~") : noInsert) << "row " << id;
    EXPECT_TRUE(banco.dialogos().textos().isEmpty()) << banco.dialogos().textos().join(' ').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Casos, RegrasDeGravacao, ::testing::ValuesIn(kCasos),
                         [](const auto& info) { return std::string(info.param.nome); });

// A date column given a text: the one already in the stored form goes as it
// is, any other through the date rules; the kept statement stores what
// InsertTabela stores, or both refuse it.
TEST(DatasEmTexto, EscritaMantidaGuardaComoInsertTabela) {
    teste::BancoDeTeste banco{true};
    executarSQL(QStringLiteral("CREATE TABLE GRAVA (ID INTEGER, V)"));
    const char* const textos[] = {"2024-01-05", " 2024-01-05 ", "2024-02-29", "2023-02-29", "2024-1-5",
                                  "0999-01-01", "05/01/2024",   "2024-01-05 10:11:12", "NULL", "2024-13-01"};
    ComandosImportacao importacao;
    int id = 0;
    for (const char* t : textos) {
        const QString texto = QString::fromUtf8(t);
        id += 2;
        bool recusouInsert = false, recusouEscrita = false;
        try {
            InsertTabela(QStringLiteral("GRAVA"), {"ID", "V"}, {id, texto}, {tpNumeric, tpDate});
        } catch (const ErroBanco&) {
            recusouInsert = true;
        }
        try {
            EscritaImportacao& e = importacao.insercao(0, QStringLiteral("GRAVA"), {"ID", "V"}, {tpNumeric, tpDate});
            e.inteiro(0, id + 1);
            e.texto(1, texto);
            e.executar();
        } catch (const ErroBanco&) {
            recusouEscrita = true;
        }
        EXPECT_EQ(recusouEscrita, recusouInsert) << t;
        EXPECT_EQ(valorUnico(QStringLiteral("SELECT typeof(V) || ':' || COALESCE(V, '~') FROM GRAVA WHERE ID = ?"), {id + 1}),
                  valorUnico(QStringLiteral("SELECT typeof(V) || ':' || COALESCE(V, '~') FROM GRAVA WHERE ID = ?"), {id}))
            << t;
    }
}

// Whole numbers in text, around the sizes read without Qt's conversion:
// stored as their literal stores them.
namespace {
// Writes the text `t` as the number V of row `id` of GRAVA through a kept insert.
void gravarNumero(ComandosImportacao& importacao, int id, const char* t) {
    EscritaImportacao& e = importacao.insercao(0, QStringLiteral("GRAVA"), {"ID", "V"}, {tpNumeric, tpNumeric});
    e.inteiro(0, id);
    e.texto(1, QString::fromUtf8(t));
    e.executar();
}
} // namespace

TEST(NumerosEmTexto, EscritaMantidaGuardaComoOLiteral) {
    teste::BancoDeTeste banco{true};
    executarSQL(QStringLiteral("CREATE TABLE GRAVA (ID INTEGER, V)"));
    const char* const textos[] = {"0", "-0", "+42", "-42", " 17 ", "000000000000000042", "999999999999999999",
                                  "-999999999999999999", "9223372036854775807", "-9223372036854775808",
                                  "9223372036854775808", "1,5", "-,5"};
    ComandosImportacao importacao;
    int id = 0;
    for (const char* t : textos) {
        ++id;
        gravarNumero(importacao, id, t);
        const QString literal = QString::fromUtf8(t).trimmed().replace(QLatin1Char(','), QLatin1Char('.'));
        EXPECT_EQ(valorUnico(QStringLiteral("SELECT typeof(V) || ':' || V FROM GRAVA WHERE ID = ?"), {id}).toString(),
                  valorUnico(QStringLiteral("SELECT typeof(%1) || ':' || (%1)").arg(literal)).toString())
            << t;
    }
}

// Numbers with decimals in text: stored as reals of exactly the value Qt's
// reading of the same digits gives, in every range (tiny, huge, many digits).
TEST(NumerosEmTexto, RealGuardaOValorExatoDaLeitura) {
    teste::BancoDeTeste banco{true};
    executarSQL(QStringLiteral("CREATE TABLE GRAVA (ID INTEGER, V)"));
    const char* const textos[] = {"274.31", "0,1", "-0.000001", "5.", ".5", "+2.5", "-,75", "0.0", "-0.0", "1e-320",
                                  "4.9e-324", "2.2250738585072014e-308", "1.7976931348623157e308", "1e300", "1E-5",
                                  "123456789012345678901234567890.5", "0.30000000000000004", "9007199254740993.0",
                                  "1.00000000000000011102230246251565404236316680908203125"};
    ComandosImportacao importacao;
    int id = 0;
    for (const char* t : textos) {
        ++id;
        gravarNumero(importacao, id, t);
        bool ok = false;
        const double esperado = QByteArray(t).replace(',', '.').toDouble(&ok);
        ASSERT_TRUE(ok) << t;
        EXPECT_EQ(valorUnico(QStringLiteral("SELECT typeof(V) FROM GRAVA WHERE ID = ?"), {id}).toString(), "real") << t;
        const double gravado = valorUnico(QStringLiteral("SELECT V FROM GRAVA WHERE ID = ?"), {id}).toDouble();
        EXPECT_EQ(std::memcmp(&gravado, &esperado, sizeof gravado), 0) << t << ": " << gravado << " != " << esperado;
    }
}

// A value that is no number or no date is refused by every path with the
// path's own message; nothing is stored and the statement never carries it.
struct Recusa {
    const char* nome;
    QVariant entrada;
    TDataType tipo;
};

class ValoresRecusados : public ::testing::TestWithParam<Recusa> {
protected:
    void SetUp() override { executarSQL(QStringLiteral("CREATE TABLE GRAVA (ID INTEGER, V)")); }
    static int linhas() { return valorUnico(QStringLiteral("SELECT COUNT(*) FROM GRAVA")).toInt(); }
    teste::BancoDeTeste banco{true};
};

TEST_P(ValoresRecusados, NaoGuardamNadaEAvisam) {
    const Recusa& r = GetParam();
    EXPECT_THROW(InsertTabela(QStringLiteral("GRAVA"), {"ID", "V"}, {1, r.entrada}, {tpNumeric, r.tipo}), ErroBanco);
    ComandosImportacao importacao;
    EXPECT_THROW(importacao.inserir(QStringLiteral("GRAVA"), {"ID", "V"}, {2, r.entrada}, {tpNumeric, r.tipo}),
                 ErroBanco);
    EXPECT_EQ(linhas(), 0);
    ASSERT_EQ(banco.dialogos().textos().size(), 2);
    for (const QString& t : banco.dialogos().textos()) {
        EXPECT_TRUE(t.startsWith(QStringLiteral("Erro:  "))) << t.toStdString();
        EXPECT_TRUE(t.contains(r.entrada.toString())) << t.toStdString();
    }
    EXPECT_EQ(banco.dialogos().mensagens().front().titulo, QStringLiteral("Erro"));

    executarSQL(QStringLiteral("INSERT INTO GRAVA (ID, V) VALUES (3, 'antes')"));
    EXPECT_THROW(importacao.atualizar(QStringLiteral("GRAVA"), {"V"}, {r.entrada}, {r.tipo}, {"ID"}, {3}), ErroBanco);
    EXPECT_EQ(valorUnico(QStringLiteral("SELECT V FROM GRAVA WHERE ID = 3")).toString(), QStringLiteral("antes"));
    EXPECT_EQ(banco.dialogos().textos().last(), QStringLiteral("Erro ao atualizar tabela"));
}

TEST_P(ValoresRecusados, EscritaMantidaRecusaComAMesmaMensagem) {
    const Recusa& r = GetParam();
    ComandosImportacao importacao;
    EscritaImportacao& ins = importacao.insercao(0, QStringLiteral("GRAVA"), {"ID", "V"}, {tpNumeric, r.tipo});
    ins.inteiro(0, 1);
    EXPECT_THROW(ins.texto(1, r.entrada.toString()), ErroBanco);
    ASSERT_EQ(banco.dialogos().textos().size(), 1);
    EXPECT_TRUE(banco.dialogos().textos().last().startsWith(QStringLiteral("Erro:  ")));
    EXPECT_TRUE(banco.dialogos().textos().last().contains(r.entrada.toString()));
    // The same statement still takes a good row afterwards.
    ins.inteiro(0, 2);
    ins.texto(1, QStringLiteral(""));
    ins.executar();
    EXPECT_EQ(linhas(), 1);

    executarSQL(QStringLiteral("INSERT INTO GRAVA (ID, V) VALUES (3, 'antes')"));
    EscritaImportacao& upd = importacao.atualizacao(1, QStringLiteral("GRAVA"), {"V"}, {r.tipo}, {"ID"});
    EXPECT_THROW(upd.texto(0, r.entrada.toString()), ErroBanco);
    EXPECT_EQ(valorUnico(QStringLiteral("SELECT V FROM GRAVA WHERE ID = 3")).toString(), QStringLiteral("antes"));
    EXPECT_EQ(banco.dialogos().textos().last(), QStringLiteral("Erro ao atualizar tabela"));
}

INSTANTIATE_TEST_SUITE_P(
    Casos, ValoresRecusados,
    ::testing::Values(Recusa{"TextoNaoNumerico", QStringLiteral("abc"), tpNumeric},
                      Recusa{"ComandoNoLugarDoNumero", QStringLiteral("1); DELETE FROM SIS0001; --"), tpNumeric},
                      Recusa{"MilharEDecimal", QStringLiteral("1.234,5"), tpNumeric},
                      Recusa{"DataInexistente", QStringLiteral("31/02/2024"), tpDate},
                      Recusa{"DataIlegivel", QStringLiteral("amanhã"), tpDate},
                      Recusa{"DataHoraIlegivel", QStringLiteral("2024-13-45 10:00:00"), tpDateTime}),
    [](const auto& info) { return std::string(info.param.nome); });

} // namespace
