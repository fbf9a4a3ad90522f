// Rounding, truncation, decimal places of the company and their masks.
#include "common/ErroConversao.h"
#include "common/UFuncoesNumeros.h"
#include "db/UBD.h"
#include "tests/support/BancoDeTeste.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

using namespace kivaro;

namespace {

// The expected values are compared with ArredondaValor's result by exact equality. decimalDe
// always forms them the same way, as n divided by this power.
long double pot10(int n) {
    long double r = 1;
    for (int i = 0; i < n; ++i) r *= 10;  // exact up to 10^27
    return r;
}

// n / 10^d as the rounding gives it back.
long double decimalDe(std::int64_t n, int d) { return static_cast<long double>(n) / pot10(d); }

// The rule worked out on the exact decimal k × 10^-e, rounded to d places, a
// half to the even neighbour. Valid while the value has at most 15 significant
// digits: binary noise then never reaches the 15-digit reading.
std::int64_t referencia(std::int64_t k, int e, int d) {
    // When d >= e, the value already fits in d places and k is only scaled up: 25e-1 to 2 places
    // gives 250. Otherwise, C++ division truncates toward zero. A remainder above half moves away
    // from zero, and exactly half moves only when q is odd. 2675e-3 to 2 places gives q = 267 and
    // r = 5 of 10, so 268; -2665 stays -266.
    if (d >= e) {
        std::int64_t n = k;
        for (int i = 0; i < d - e; ++i) n *= 10;
        return n;
    }
    std::int64_t div = 1;
    for (int i = 0; i < e - d; ++i) div *= 10;
    std::int64_t q = k / div;
    // % takes the sign of k, so the remainder's magnitude is taken before it is compared with half
    // of div.
    const std::int64_t r = k % div < 0 ? -(k % div) : k % div;
    const int sinal = k < 0 ? -1 : 1;
    if (2 * r > div || (2 * r == div && q % 2 != 0)) q += sinal;
    return q;
}

} // namespace

// Halves go to the even neighbour on the decimal reading. 2.665 gives 2.66, 2.675 gives 2.68,
// 0.125 gives 0.12, 0.5 gives 0 and 1.005 gives 1.00. 0.1 + 0.2 gives 0.30 despite its binary
// error, and 0.0050000001 goes up because it is past the half.
TEST(ArredondaValor, CasosConhecidos) {
    struct {
        long double valor;
        int casas;
        std::int64_t n;  // expected result × 10^casas
    } casos[] = {
        {2.665, 2, 266},   {2.675, 2, 268},       {1.005, 2, 100},     {2.345, 2, 234},   {0.135, 2, 14},
        {0.125, 2, 12},    {2.5, 0, 2},           {3.5, 0, 4},         {0.5, 0, 0},       {-2.5, 0, -2},
        {-3.5, 0, -4},     {-2.675, 2, -268},     {0.1 + 0.2, 2, 30},  {12.3456789, 6, 12345679},
        {5.55e-17, 2, 0},  {-5.55e-17, 2, 0},     {1.5, 0, 2},         {0.015, 2, 2},     {1234.5678, 10, 12345678000000},
        {99.995, 2, 10000}, {-0.005, 2, 0},       {0.0050000001, 2, 1}, {1e-10, 10, 1},   {2.675L, 2, 268},
    };
    for (const auto& c : casos)
        EXPECT_EQ(ArredondaValor(c.valor, c.casas), decimalDe(c.n, c.casas))
            << static_cast<double>(c.valor) << " / " << c.casas;
    for (int d = 0; d <= 10; ++d) EXPECT_EQ(ArredondaValor(0, d), 0);
}

TEST(ArredondaValor, ValoresForaDoComum) {
    const long double inf = std::numeric_limits<long double>::infinity();
    EXPECT_EQ(ArredondaValor(inf, 2), inf);
    EXPECT_TRUE(std::isnan(ArredondaValor(std::nanl(""), 2)));
    // Beyond 64-bit integers after scaling: the 15-digit reading, no overflow.
    EXPECT_DOUBLE_EQ(static_cast<double>(ArredondaValor(1.23456789012345678e25L, 2)), 1.23456789012346e25);
    EXPECT_DOUBLE_EQ(static_cast<double>(ArredondaValor(-1e300L, 4)), -1e300);
    EXPECT_FALSE(std::signbit(ArredondaValor(-0.001, 2)));  // no negative zero
}

// Every k/1000 and k/10000 in a band around zero, both signs, 0 to 10 places,
// against the rule worked out in decimal.
TEST(ArredondaValor, VarreduraDensaContraRegraDecimal) {
    // 400001 values of k, two values of e and 11 place counts make about 8.8 million calls. The
    // first mismatch returns at once so that a fault yields one message.
    for (int e : {3, 4}) {
        const double den = e == 3 ? 1000.0 : 10000.0;
        for (std::int64_t k = -200000; k <= 200000; ++k) {
            const double v = static_cast<double>(k) / den;
            for (int d = 0; d <= 10; ++d) {
                const long double r = ArredondaValor(v, d);
                const long double esperado = decimalDe(referencia(k, e, d), d);
                if (r != esperado) {
                    ADD_FAILURE() << k << "e-" << e << " / " << d << ": " << static_cast<double>(r) << " != "
                                  << static_cast<double>(esperado);
                    return;
                }
            }
        }
    }
}

// Values of up to 15 significant digits spread over every magnitude the scaled
// value may take (below 10^15), as double and as extended arguments.
TEST(ArredondaValor, VarreduraAmplaContraRegraDecimal) {
    // The fixed seed draws the same sample on every run, and the loop stops after five reported
    // failures. digitos runs from 1 to 15, k is drawn below 10^digitos with a random sign, and e
    // runs from 0 to 10.
    std::mt19937_64 gerador(20240105);
    int falhas = 0;
    for (int i = 0; i < 150000 && falhas < 5; ++i) {
        const int digitos = 1 + static_cast<int>(gerador() % 15);
        std::int64_t limite = 1;
        for (int j = 0; j < digitos; ++j) limite *= 10;
        std::int64_t k = static_cast<std::int64_t>(gerador() % static_cast<std::uint64_t>(limite));
        if (gerador() & 1) k = -k;
        const int e = static_cast<int>(gerador() % 11);  // value = k × 10^-e
        for (int d = 0; d <= 10; ++d) {
            // The scaled value must stay below 10^15.
            if (d > e && digitos + (d - e) > 15) break;
            const long double esperado = decimalDe(referencia(k, e, d), d);
            const double comoDouble = static_cast<double>(k) / std::pow(10.0, e);
            const long double comoExtended = static_cast<long double>(k) / pot10(e);
            // The same decimal, built as a double and as a long double, must round to the same
            // reference.
            for (long double v : {static_cast<long double>(comoDouble), comoExtended}) {
                const long double r = ArredondaValor(v, d);
                if (r != esperado && ++falhas <= 5)
                    ADD_FAILURE() << k << "e-" << e << " / " << d << ": " << static_cast<double>(r);
            }
        }
    }
}

// The scaled value is the extended product narrowed to double; the integer
// emulation must agree with the hardware wherever extended is the x87 format.
TEST(ArredondaValor, ProdutoEmuladoIgualAoEstendido) {
    // The top mantissa bit is set so that v is normalised. Its magnitude lies between 2^expoente
    // and 2^(expoente+1), with expoente from -100 to 39. d stays within 0 to 27, where pot10 is
    // exact. The long double product narrowed to double is the exact value ProdutoEscalaDouble
    // must reproduce.
    if (std::numeric_limits<long double>::digits != 64) GTEST_SKIP() << "no 64-bit mantissa type here";
    std::mt19937_64 gerador(7);
    for (int i = 0; i < 200000; ++i) {
        const std::uint64_t mantissa = gerador() | (std::uint64_t(1) << 63);
        const int expoente = static_cast<int>(gerador() % 140) - 100;
        long double v = std::ldexp(static_cast<long double>(mantissa), expoente - 63);
        if (gerador() & 1) v = -v;
        const int d = static_cast<int>(gerador() % 28);
        const double esperado = static_cast<double>(v * pot10(d));
        const double r = ProdutoEscalaDouble(v, d);
        if (r != esperado) {
            ADD_FAILURE() << static_cast<double>(v) << " × 10^" << d;
            return;
        }
    }
}

TEST(RoundCorrect, MetadesParaOParELeituraDe15Digitos) {
    struct {
        double x;
        std::int64_t r;
    } casos[] = {
        {266.5, 266},           {267.5, 268},        {-266.5, -266},      {-267.5, -268},
        {100.49999999999999, 100}, {1.4999999999999998, 2}, {0.49999999999999994, 0}, {0.5000000000000001, 0}, {0.5000000000000007, 1},
        {267.49999999999997, 268}, {0.4, 0},          {999999999999999.0, 999999999999999},
        {1e18, 1000000000000000000}, {-0.0, 0},
    };
    // x is first read at 15 significant digits, then halves go to even. 100.49999999999999 reads
    // as 100.5 and gives 100, and 1.4999999999999998 reads as 1.5 and gives 2. 0.5000000000000001
    // reads as 0.5 and gives 0, while 0.5000000000000007 reads as 0.500000000000001 and gives 1.
    // 1e19 and NaN throw ErroConversao.
    for (const auto& c : casos) EXPECT_EQ(RoundCorrect(c.x), c.r) << c.x;
    EXPECT_THROW(RoundCorrect(1e19), ErroConversao);
    EXPECT_THROW(RoundCorrect(std::nan("")), ErroConversao);
}

TEST(TruncCorrect, ParteInteiraDaLeitura) {
    struct {
        double x;
        std::int64_t r;
    } casos[] = {
        {0.29 * 100, 29}, {267.9, 267},  {-267.9, -267}, {0.999, 0}, {-0.5, 0},
        {1e15, 1000000000000000}, {123456789012345678.0, 123456789012346000}, {2.9999999999999996, 3},
    };
    // The integer part is taken after the 15-digit reading. 0.29 * 100 is 28.999999999999996 in
    // binary and reads as 29. 123456789012345678 reads as 1.23456789012346E17, giving
    // 123456789012346000.
    for (const auto& c : casos) EXPECT_EQ(TruncCorrect(c.x), c.r) << c.x;
    EXPECT_THROW(TruncCorrect(-1e19), ErroConversao);
}

TEST(TruncaValorDecimal, CorteSemArredondar) {
    struct {
        long double v;
        int casas;
        long double r;
    } casos[] = {
        {2.679, 2, 2.67L},   {2.6, 2, 2.6L},      {5, 2, 5},          {-2.679, 2, -2.67L},
        {28.999999999999996, 0, 29}, {0.001, 2, 0}, {1e-20L, 2, 0},     {1e20L, 2, 1e20L},
        {123.456, 0, 123},   {1.23456789012345678e-7L, 10, 1.234e-7L}, {0.29L * 100, 1, 29},
        {2.675, 10, 2.675L},
    };
    // The value is cut toward zero without rounding, yet 28.999999999999996 at 0 places gives 29,
    // so the value is read before the cut. The double 2.675 at 10 places equals the long double
    // literal 2.675L, with its binary noise dropped.
    for (const auto& c : casos)
        EXPECT_EQ(TruncaValorDecimal(c.v, c.casas), c.r) << static_cast<double>(c.v) << " / " << c.casas;
}

TEST(FloatToInt, MetadeParaLongeDoZero) {
    struct {
        long double v;
        int r;
    } casos[] = {
        {2.5, 3},         {-2.5, -3},        {2.4999, 2},         {0.4, 0},
        {1e9, 1000000000}, {2147483647.4L, 2147483647}, {-2147483648.0L, -2147483648},
        // The reading keeps 18 significant digits before rounding at the units.
        {std::nextafter(2.5L, 0.0L), 3},
    };
    // Halves go away from zero into the int range. 2147483647.5 would become 2^31 and throws, as
    // do 1e30 and infinity. The value just below 2.5 reads as 2.5 at 18 digits and gives 3.
    for (const auto& c : casos) EXPECT_EQ(FloatToInt(c.v), c.r) << static_cast<double>(c.v);
    EXPECT_THROW(FloatToInt(2147483647.5L), ErroConversao);
    EXPECT_THROW(FloatToInt(-2147483648.5L), ErroConversao);
    EXPECT_THROW(FloatToInt(1e30L), ErroConversao);
    EXPECT_THROW(FloatToInt(std::numeric_limits<long double>::infinity()), ErroConversao);
}

TEST(StrToInt, FormasAceitas) {
    EXPECT_EQ(StrToInt("2"), 2);
    EXPECT_EQ(StrToInt(" 4 "), 4);
    EXPECT_EQ(StrToInt("-1"), -1);
    // Surrounding spaces and a sign are accepted. Decimals, hexadecimal, inner spaces, a lone sign
    // and 99999999999, which is too large for the result, throw ErroConversao.
    for (const char* s : {"", " ", "2.5", "2,0", "abc", "0x10", "1 2", "-", "99999999999"})
        EXPECT_THROW(StrToInt(s), ErroConversao) << s;
}

class CasasDecimais : public teste::ComBanco {
protected:
    void definir(const QString& config, const QVariant& valor) {
        // definir only updates an existing CONFIG row of SIS0054 with bound values. A deleted row
        // therefore stays missing.
        executarSQL("UPDATE SIS0054 SET VALOR = ? WHERE CONFIG = ?", {valor, config});
    }
};

TEST_F(CasasDecimais, LeiturasDoBancoEMascaras) {
    EXPECT_EQ(CasasDecVlrUnit(), 2);  // installed value
    definir("CASASDECVALOR", "0");
    definir("CASASDECVLRUNIT", "4");
    definir("CASASDECQTDE", "3");
    EXPECT_EQ(CasasDecValor(), 0);
    EXPECT_EQ(CasasDecVlrUnit(), 4);
    EXPECT_EQ(CasasDecQtde(), 3);
    // A mask is "###,###,##0", followed by "." and as many zeros as the places count when that
    // count is above zero. 4 gives "###,###,##0.0000", while 0 and -1 give no decimal part.
    EXPECT_EQ(MaskValor(), "###,###,##0");
    EXPECT_EQ(MaskValorUnit(), "###,###,##0.0000");
    EXPECT_EQ(MaskQtde(), "###,###,##0.000");
    // No caching: a new value is read at once.
    definir("CASASDECVALOR", "2");
    EXPECT_EQ(MaskValor(), "###,###,##0.00");
    definir("CASASDECVALOR", "-1");
    EXPECT_EQ(MaskValor(), "###,###,##0");
}

TEST_F(CasasDecimais, ValorVazioNumericoContaComoZero) {
    definir("CASASDECQTDE", "");
    // Empty text in VALOR counts as 0 places, so the mask has no decimal part.
    EXPECT_EQ(CasasDecQtde(), 0);
    EXPECT_EQ(MaskQtde(), "###,###,##0");
}

TEST_F(CasasDecimais, ValorQueNaoEInteiroOuParametroAusenteFalha) {
    definir("CASASDECVALOR", "dois");
    EXPECT_THROW(CasasDecValor(), ErroConversao);
    EXPECT_THROW(MaskValor(), ErroConversao);
    definir("CASASDECVALOR", "2.5");
    EXPECT_THROW(CasasDecValor(), ErroConversao);
    executarSQL("DELETE FROM SIS0054 WHERE CONFIG = 'CASASDECQTDE'");
    EXPECT_THROW(CasasDecQtde(), ErroConversao);
    // Nothing was written.
    EXPECT_EQ(valorUnico("SELECT VALOR FROM SIS0054 WHERE CONFIG = 'CASASDECVALOR'").toString(), "2.5");
}
