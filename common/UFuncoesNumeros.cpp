/*
 * Rounding, truncation and integer conversion of Extended and double values through the decimal
 * Numero type, plus integer parsing and the decimal-place masks read from configuration.
 * ArredondaValor scales with ProdutoEscalaDouble, rounds the scaled value to a whole number with
 * Meio::ParaPar and divides back. The integer conversions throw ErroConversao on NaN, out-of-range
 * or malformed input.
 */
#include "common/UFuncoesNumeros.h"

#include "common/Decimal.h"
#include "common/ErroConversao.h"
#include "common/UFuncoesTexto.h"
#include "db/Consultas.h"

#include <bit>
#include <cmath>
#include <limits>

namespace kivaro {

namespace {

using decimal::Meio;
using decimal::Numero;

Extended potencia10(int n) {
    static const Extended tabela[] = {1e0L, 1e1L, 1e2L, 1e3L, 1e4L, 1e5L, 1e6L,
                                      1e7L, 1e8L, 1e9L, 1e10L, 1e11L, 1e12L, 1e13L,
                                      1e14L, 1e15L, 1e16L, 1e17L, 1e18L};
    // Powers up to 10^18 come from the table; others come from std::pow.
    if (n >= 0 && n <= 18) return tabela[n];
    return std::pow(Extended(10), static_cast<Extended>(n));
}

__extension__ typedef unsigned __int128 U128;

// Number of significant bits; 0 for 0.
int bitsDe(U128 v) {
    const auto alto = static_cast<std::uint64_t>(v >> 64);
    if (alto) return 128 - std::countl_zero(alto);
    return 64 - std::countl_zero(static_cast<std::uint64_t>(v));
}

// Rounds v to at most `bits` significant bits, a half to even; the dropped
// bits are added to expoente.
U128 arredondarBits(U128 v, int bits, int& expoente) {
    // Example, v = 11 (1011) to 3 bits: s = 1, q = 5, resto equals meio and q is odd, so q = 6 and
    // expoente grows by 1, which is 12.
    const int n = bitsDe(v);
    if (n <= bits) return v;
    const int s = n - bits;
    U128 q = v >> s;
    const U128 resto = v & ((U128(1) << s) - 1);
    const U128 meio = U128(1) << (s - 1);
    if (resto > meio || (resto == meio && (q & 1))) ++q;
    expoente += s;
    // Rounding up can carry into a new bit: 15 to 3 bits gives q = 8, and one more shift keeps it
    // within `bits`, giving 4 × 2^2 = 16.
    if (bitsDe(q) > bits) {
        q >>= 1;
        ++expoente;
    }
    return q;
}

std::int64_t inteiroOuErro(const Numero& x, double R) {
    if (const auto n = decimal::paraInt64(x)) return *n;
    // The message shows the original double to 17 significant digits.
    throw ErroConversao(QStringLiteral("Valor fora do intervalo de números inteiros: %1").arg(R, 0, 'g', 17));
}

} // namespace

double ProdutoEscalaDouble(Extended eValor, int iCasas) {
    constexpr int bitsMantissa = std::numeric_limits<Extended>::digits;
    // A mantissa wider than 64 bits takes the product directly.
    if constexpr (bitsMantissa > 64) {
        return static_cast<double>(eValor * potencia10(iCasas));
    } else {
        // Zero, non-finite values and scales outside 0..27 keep the direct product.
        if (!std::isfinite(eValor) || eValor == 0 || iCasas < 0 || iCasas > 27)
            return static_cast<double>(eValor * potencia10(iCasas));
        // |v| = M × 2^(e−64) exactly; 10^c = 5^c × 2^c, and M × 5^c (c ≤ 27)
        // fits in 128 bits.
        int e = 0;
        // m lies in [0.5, 1), so M is the mantissa as a 64-bit integer with its top bit set.
        const Extended m = std::frexp(std::fabs(eValor), &e);
        const auto M = static_cast<std::uint64_t>(std::ldexp(m, 64));
        std::uint64_t cinco = 1;
        // 5^27 is below 2^63, so cinco does not overflow for iCasas up to 27.
        for (int i = 0; i < iCasas; ++i) cinco *= 5;
        int expoente = e - 64 + iCasas;
        U128 p = U128(M) * cinco;
        // Two roundings in turn, first to 64 bits and then to 53, give the double that a 64-bit
        // extended product converted to double would give.
        p = arredondarBits(p, 64, expoente);  // the extended product
        p = arredondarBits(p, 53, expoente);  // narrowed to double
        const int topo = expoente + bitsDe(p) - 1;
        // Results outside the normal double exponent range fall back to the direct product.
        if (topo < -1022 || topo > 1023) return static_cast<double>(eValor * potencia10(iCasas));
        // p has at most 53 bits, so the conversion and ldexp are exact.
        const double r = std::ldexp(static_cast<double>(static_cast<std::uint64_t>(p)), expoente);
        return eValor < 0 ? -r : r;
    }
}

Extended ArredondaValor(Extended eValor, int iNumCasasDecimais) {
    if (eValor == 0) return 0;
    if (!std::isfinite(eValor)) return eValor;
    const double escalado = ProdutoEscalaDouble(eValor, iNumCasasDecimais);
    // An overflowing scale returns the value unrounded.
    if (!std::isfinite(escalado)) return eValor;
    Numero n = decimal::leitura15(escalado);
    decimal::arredondarCasas(n, 0, Meio::ParaPar);
    // A value that rounds to zero returns plain 0.
    if (n.zero()) return 0;
    // n is a whole number: exact in extended up to 2^64, correctly rounded beyond.
    return decimal::paraLongDouble(n) / potencia10(iNumCasasDecimais);
}

std::int64_t RoundCorrect(double R) {
    if (std::isnan(R)) throw ErroConversao(QStringLiteral("Valor inválido para arredondamento"));
    if (R == 0) return 0;
    Numero x = decimal::leitura15(R);
    decimal::arredondarCasas(x, 0, Meio::ParaPar);
    // Values beyond the int64 range throw through inteiroOuErro.
    return inteiroOuErro(x, R);
}

std::int64_t TruncCorrect(double R) {
    if (std::isnan(R)) throw ErroConversao(QStringLiteral("Valor inválido para truncamento"));
    if (R == 0) return 0;
    Numero x = decimal::leitura15(R);
    // Unlike RoundCorrect, the fraction is dropped by truncarCasas instead of being rounded.
    decimal::truncarCasas(x, 0);
    return inteiroOuErro(x, R);
}

Extended TruncaValorDecimal(Extended eValor, int iCasasDec) {
    // Zero gives 0, and a non-finite value is returned as given.
    if (eValor == 0 || !std::isfinite(eValor)) return eValor == 0 ? 0 : eValor;
    Numero x = decimal::leitura15(eValor);
    decimal::truncarCasas(x, iCasasDec);
    if (x.zero()) return 0;
    return decimal::paraLongDouble(x);
}

int FloatToInt(Extended valor) {
    if (!std::isfinite(valor))
        throw ErroConversao(QStringLiteral("Valor fora do intervalo de números inteiros"));
    // Unlike the others, this reads the value with digitosDe to 18 digits and rounds with
    // Meio::ParaLonge, then checks the int range; the message shows the rounded integer part.
    Numero x = decimal::digitosDe(valor, 18);
    decimal::arredondarCasas(x, 0, Meio::ParaLonge);
    const auto n = decimal::paraInt64(x);
    if (!n || *n > std::numeric_limits<int>::max() || *n < std::numeric_limits<int>::min()) {
        throw ErroConversao(QStringLiteral("'%1' não é um valor inteiro válido")
                                .arg(QString::fromStdString((x.negativo ? "-" : "") + decimal::parteInteira(x))));
    }
    return static_cast<int>(*n);
}

int StrToInt(const QString& s) {
    const QString t = s.trimmed();
    bool ok = false;
    int n = 0;
    // Only an optional sign and decimal digits: no grouping, no base prefixes.
    bool formaValida = !t.isEmpty();
    for (qsizetype i = 0; i < t.size() && formaValida; ++i) {
        const QChar c = t[i];
        if (!(c.unicode() >= '0' && c.unicode() <= '9') && !(i == 0 && (c == u'-' || c == u'+') && t.size() > 1))
            formaValida = false;
    }
    if (formaValida) n = t.toInt(&ok);
    // The message quotes the argument as given, before trimming.
    if (!ok) throw ErroConversao(QStringLiteral("'%1' não é um valor inteiro válido").arg(s));
    return n;
}

// A setting that is not a plain integer throws from StrToInt.
int CasasDecValor() { return StrToInt(ObterConfiguracao(QStringLiteral("CASASDECVALOR"))); }
int CasasDecVlrUnit() { return StrToInt(ObterConfiguracao(QStringLiteral("CASASDECVLRUNIT"))); }
int CasasDecQtde() { return StrToInt(ObterConfiguracao(QStringLiteral("CASASDECQTDE"))); }

QString MascaraCasasDecimais(int iCasas) {
    // Zero or negative places give an integer mask with no decimal point; otherwise "." is
    // followed by the part PadR builds from "0" and iCasas.
    if (iCasas <= 0) return QStringLiteral("###,###,##0");
    return QStringLiteral("###,###,##0.") + PadR(QString(), QStringLiteral("0"), iCasas);
}

QString MaskValor() { return MascaraCasasDecimais(CasasDecValor()); }
QString MaskValorUnit() { return MascaraCasasDecimais(CasasDecVlrUnit()); }
QString MaskQtde() { return MascaraCasasDecimais(CasasDecQtde()); }

} // namespace kivaro
