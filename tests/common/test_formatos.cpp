// Display formats: number patterns with the user's separators, date patterns,
// reading typed numbers and dates.
#include "common/ErroConversao.h"
#include "common/FormatoExibicao.h"

#include <QLocale>
#include <gtest/gtest.h>

#include <cmath>

using namespace kivaro;

namespace {
// The first field is the decimal separator and the second is the group separator. ptBR prints
// 1234567.891 as "1.234.567,89", and enUS reverses both separators.
const SeparadoresNumero ptBR{u',', u'.'};
const SeparadoresNumero enUS{u'.', u','};
} // namespace

// In these patterns, "0" is a required digit and "#" an optional one. A comma in the integer part
// turns on grouping by thousands. Halves round away from zero: 2.5 gives 3, -2.5 gives -3, and
// 999.995 gives "1.000,00". A result shown as zero loses its sign. Sections after ";" cover
// negatives and zero, and an empty negative section falls back to the first with a minus. Quoted
// and other text is copied as written. An empty pattern gives the general form.
TEST(FormatoNumero, Padroes) {
    struct {
        const char* padrao;
        long double valor;
        const char* esperado;
    } casos[] = {
        {"###,###,##0.00", 1234567.891, "1.234.567,89"},
        {"###,###,##0.00", 0, "0,00"},
        {"###,###,##0.00", -1234.5, "-1.234,50"},
        {"###,###,##0.00", 0.005, "0,01"},      // a half away from zero
        {"###,###,##0.00", -0.005, "-0,01"},
        {"###,###,##0.00", -0.001, "0,00"},      // shown as zero: no sign
        {"###,###,##0.00", 999.995, "1.000,00"},
        {"###,###,##0.00", 123456789012.34L, "123.456.789.012,34"},
        {"###,###,##0", 1234.5, "1.235"},
        {"###,###,##0", 0.4, "0"},
        {"###,###,##0.0000", 0.00005, "0,0001"},
        {"0", 2.5, "3"},
        {"0", -2.5, "-3"},
        {"0", 0, "0"},
        {"#", 0, ""},
        {"0.##", 1.5, "1,5"},
        {"0.##", 1, "1"},
        {"#.##", 0.5, ",5"},
        {"#.##", 12.345, "12,35"},
        {"000", 7, "007"},
        {"#,##0", 999, "999"},
        {"#,##0", 1000, "1.000"},
        {"#,##0", -1000000, "-1.000.000"},
        {".00", 12.3, "12,30"},
        {"R$ #,##0.00", 1234.5, "R$ 1.234,50"},
        {"0.00 'kg'", 2, "2,00 kg"},
        {"0.00;(0.00)", -2, "(2,00)"},
        {"0.00;(0.00);zero", 0, "zero"},
        {"0.00;;zero", -2, "-2,00"},
        {"", 1234.5, "1234,5"},
        {"", 1e20, "1E20"},
        {"", 0.1 + 0.2, "0,3"},
    };
    // The value is a long double, narrowed to double only for the failure message.
    for (const auto& c : casos)
        EXPECT_EQ(FormatFloat(c.padrao, c.valor, ptBR), c.esperado) << c.padrao << " " << static_cast<double>(c.valor);
}

TEST(FormatoNumero, SeparadoresDoUsuario) {
    EXPECT_EQ(FormatFloat("###,###,##0.00", 1234567.891, enUS), "1,234,567.89");
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    EXPECT_EQ(FormatFloat("###,###,##0.00", 1234567.891), "1.234.567,89");
    EXPECT_EQ(FloatToStr(2.5), "2,5");
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(FormatFloat("###,###,##0.00", 1234567.891), "1,234,567.89");
    QLocale::setDefault(QLocale::c());
}

TEST(FormatoNumero, DadosDoPadrao) {
    // casasDecimais counts the zeros after the point in the first section, giving 3, not the
    // single decimal of the "(0.0)" section. agrupa is true only when a group comma appears.
    const FormatoNumero f("###,###,##0.000;(0.0)");
    EXPECT_EQ(f.casasDecimais(), 3);
    EXPECT_TRUE(f.agrupa());
    EXPECT_FALSE(FormatoNumero("0.00").agrupa());
}

TEST(FormatoNumero, FormaGeral) {
    struct {
        long double v;
        const char* esperado;
    } casos[] = {
        {0, "0"},           {-0.0, "0"},          {1.5, "1,5"},       {-1.5, "-1,5"},
        {123456789012345, "123456789012345"},     {1e15, "1E15"},     {1.5e20, "1,5E20"},
        {0.0001, "0,0001"},  {0.00001, "0,00001"}, {0.000001, "1E-6"},   {1e-7, "1E-7"},     {2.675, "2,675"},
        {1.0 / 3, "0,333333333333333"},
    };
    // FloatToStr keeps at most 15 significant digits, and -0 prints as "0". The exponent form
    // starts at 1E15 and below 0.00001, matching NumeroSQL but using the decimal separator given,
    // as "1,5E20" shows.
    for (const auto& c : casos) EXPECT_EQ(FloatToStr(c.v, ptBR), c.esperado) << static_cast<double>(c.v);
}

TEST(FormatoData, Padroes) {
    const QDateTime m(QDate(2024, 1, 5), QTime(14, 3, 9, 45));
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    struct {
        const char* padrao;
        const char* esperado;
    } casos[] = {
        {"dd/mm/yyyy", "05/01/2024"},
        {"dd/mm/yyyy hh:mm", "05/01/2024 14:03"},
        {"d/m/yy", "5/1/24"},
        {"hh:nn:ss.zzz", "14:03:09.045"},
        {"h:mm", "14:03"},
        {"mmmm 'de' yyyy", "janeiro de 2024"},
        {"yyyy-mm-dd", "2024-01-05"},
        {"hh:mm am/pm", "14:03 pm"},
    };
    for (const auto& c : casos) EXPECT_EQ(FormatDateTime(c.padrao, m), c.esperado) << c.padrao;
    EXPECT_EQ(FormatDateTime("dd/mm/yyyy", QDate(1999, 12, 31)), "31/12/1999");
    EXPECT_EQ(FormatDateTime("dd/mm/yyyy", QDateTime()), "");
    QLocale::setDefault(QLocale::c());
}

TEST(Leitura, Numeros) {
    struct {
        const char* texto;
        long double v;
    } casos[] = {{"1,5", 1.5L}, {" -2,5e3 ", -2500}, {"10", 10}, {",5", 0.5L}, {"+3", 3}, {"1E-2", 0.01L}};
    // StrToFloat accepts surrounding spaces, a sign, an exponent and a leading decimal separator.
    // With ptBR, the dot in "1.5" and the group dot in "1.234,5" are rejected, along with trailing
    // junk, inner spaces and doubled signs. Each rejection throws ErroConversao, while enUS reads
    // "1.5".
    for (const auto& c : casos) EXPECT_EQ(StrToFloat(c.texto, ptBR), c.v) << c.texto;
    for (const char* s : {"", " ", "1.5", "1.234,5", "abc", "1,5,", "1e", "e5", "1,5x", "--1", "1 5"})
        EXPECT_THROW(StrToFloat(s, ptBR), ErroConversao) << s;
    EXPECT_EQ(StrToFloat("1.5", enUS), 1.5L);
}

TEST(Leitura, DatasEHoras) {
    // StrToDateTime reads day/month/year, and a two-digit year such as "24" gives 2024. A date
    // alone gives midnight. The time may carry minutes, seconds and milliseconds, but an hour
    // without minutes, hour 25, 31 February, year-first order, a missing year and a three-digit
    // year are all rejected.
    EXPECT_EQ(StrToDateTime("05/01/2024"), QDateTime(QDate(2024, 1, 5), QTime(0, 0)));
    EXPECT_EQ(StrToDateTime("5/1/24 14:03"), QDateTime(QDate(2024, 1, 5), QTime(14, 3)));
    EXPECT_EQ(StrToDateTime("05/01/2024 14:03:09.045"), QDateTime(QDate(2024, 1, 5), QTime(14, 3, 9, 45)));
    for (const char* s : {"", "31/02/2024", "2024-01-05", "05/01", "05/01/2024 25:00", "05/01/2024 14", "a/b/c",
                          "05/01/202"})
        EXPECT_THROW(StrToDateTime(s), ErroConversao) << s;
}
