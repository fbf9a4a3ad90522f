// Searching a list by typing and narrowing it with F3, shared by the general
// search window and the list screens.

#include "common/LocalizarFiltrar.h"
#include "platform/dialogs/DialogsRoteirizados.h"

#include <gtest/gtest.h>

using namespace kivaro;

namespace {

// The fixture builds a RecordSet with CODIGO, NOME and DATA. "ana souza" is all lowercase so
// searches prove case is ignored. Bruno's time of 23:59:59 and ana souza's midnight mark the edges
// of a day, and Carla has no date.
class Localizar : public ::testing::Test {
protected:
    void SetUp() override {
        rs.addField(FieldDef::integer("CODIGO"));
        rs.addField(FieldDef::text("NOME", 50));
        rs.addField(FieldDef::dateTime("DATA"));
        rs.createDataSet();
        const QList<QVariantList> linhas{{1, "Bruno Lima", QDateTime(QDate(2024, 3, 5), QTime(23, 59, 59))},
                                         {2, "ana souza", QDateTime(QDate(2024, 3, 6), QTime(0, 0))},
                                         {3, "Ana Maria", QDateTime(QDate(2024, 3, 5), QTime(8, 0))},
                                         {4, "Carla", QVariant()}};
        for (const QVariantList& l : linhas) {
            rs.append();
            // Values are set by field index in the order the fields were added: CODIGO, NOME,
            // DATA.
            for (int i = 0; i < l.size(); ++i) rs.setValueOf(i, l[i]);
            rs.post();
        }
        rs.first();
    }
    QStringList nomes() {
        QStringList n;
        // valueAt reads NOME at index 1 of each row in recordCount. After a filter, only the rows
        // that were kept are listed.
        for (int i = 0; i < rs.recordCount(); ++i) n << rs.valueAt(i, 1).toString();
        return n;
    }

    DialogsDeTeste dialogos;
    RecordSet rs;
};

TEST_F(Localizar, DigitarMoveParaOPrimeiroQueComecaComOTexto) {
    struct Caso {
        const char* campo;
        const char* texto;
        ResultadoLocalizar esperado;
        int linha;  // current row afterwards
    };
    rs.last();
    // The cases run in order from the last row, and recNo counts from 1. "ANA" goes to row 2, the
    // first name starting with it, even though row 4 was current. Misses, blank text and an empty
    // field name leave the row as it was. The number "4" finds CODIGO 4.
    for (const Caso c : {Caso{"NOME", "ANA", ResultadoLocalizar::Encontrado, 2},
                         Caso{"NOME", "ana m", ResultadoLocalizar::Encontrado, 3},
                         Caso{"NOME", "zz", ResultadoLocalizar::NaoEncontrado, 3},
                         Caso{"NOME", "   ", ResultadoLocalizar::Ignorado, 3},
                         Caso{"", "Bruno", ResultadoLocalizar::Ignorado, 3},
                         Caso{"CODIGO", "4", ResultadoLocalizar::Encontrado, 4},
                         Caso{"CODIGO", "1a", ResultadoLocalizar::Invalido, 4}}) {
        EXPECT_EQ(LocalizarDigitado(rs, QString::fromLatin1(c.campo), QString::fromLatin1(c.texto)), c.esperado)
            << c.campo << " " << c.texto;
        EXPECT_EQ(rs.recNo(), c.linha) << c.campo << " " << c.texto;
    }
    // Only the unreadable number "1a" shows a message, and it shows exactly one.
    EXPECT_EQ(dialogos.textos(), QStringList{QStringLiteral("Valor de pesquisa inválido.")});
}

TEST_F(Localizar, FiltrarPorTextoOuPorDia) {
    EXPECT_TRUE(FiltrarContendo(rs, "NOME", "an"));
    EXPECT_EQ(nomes(), (QStringList{"ana souza", "Ana Maria"}));
    // Only text fields are filtered by text: the rows stay as they were.
    EXPECT_FALSE(FiltrarContendo(rs, "CODIGO", "1"));
    EXPECT_FALSE(FiltrarContendo(rs, "NADA", "1"));
    EXPECT_EQ(nomes(), (QStringList{"ana souza", "Ana Maria"}));
    // A day keeps its rows from 00:00:00 to 23:59:59; rows without a date drop out.
    EXPECT_TRUE(FiltrarDia(rs, "DATA", QDate(2024, 3, 5)));
    // Bruno Lima was outside the text filter yet appears here, so FiltrarDia replaces that filter
    // instead of narrowing it. Bruno at 23:59:59 on the 5th stays, while ana souza at 00:00 on the
    // 6th and Carla without a date drop out.
    EXPECT_EQ(nomes(), (QStringList{"Bruno Lima", "Ana Maria"}));
    rs.clearFilter();
    // clearFilter brings back all four rows.
    EXPECT_EQ(rs.recordCount(), 4);
    EXPECT_TRUE(dialogos.textos().isEmpty());
}

} // namespace
