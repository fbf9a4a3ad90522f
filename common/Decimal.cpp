/*
 * Converts binary floating-point values to decimal digits and back, and rounds those digits. A
 * Numero keeps its digit string, a sign and ponto, and its value is 0.d1d2… × 10^ponto. Numbers
 * are read with std::to_chars, rounded to significant digits or to decimal places, then split into
 * integer and decimal text or turned back into an int64, a double or a long double. normalizar
 * removes trailing zeros after every change, and an empty digit string means zero.
 */
#include "common/Decimal.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace kivaro::decimal {

namespace {

template <class F>
Numero digitosGenerico(F v, int n) {
    Numero x;
    // Zero returns a default Numero without reading the sign.
    if (v == 0) return x;
    x.negativo = std::signbit(v);
    char buf[64];
    // Scientific form "d.ddd…e±XX": the exact value correctly rounded to n digits.
    const auto r = std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::scientific, n - 1);
    const char* p = buf;
    while (p < r.ptr && *p != 'e') {
        if (*p != '.') x.digitos.push_back(*p);
        ++p;
    }
    int expoente = 0;
    if (p < r.ptr) {
        ++p;
        if (*p == '+') ++p;
        // std::from_chars accepts a leading '-' but not '+', which is why the plus sign is skipped
        // first.
        std::from_chars(p, r.ptr, expoente);
    }
    // "1.23e+02" gives the digits "123" and ponto 3, that is 0.123 × 10^3 = 123.
    x.ponto = expoente + 1;
    normalizar(x);
    return x;
}

// Adds one unit in the last kept digit.
void incrementar(Numero& x) {
    // The carry moves left: "199" becomes "200", and normalizing then leaves "2".
    for (auto i = x.digitos.size(); i-- > 0;) {
        if (x.digitos[i] != '9') {
            ++x.digitos[i];
            return;
        }
        x.digitos[i] = '0';
    }
    // All nines: 0.999… + one unit = 0.1 × 10 (trailing zeros carry no value).
    x.digitos.assign(1, '1');
    ++x.ponto;
}

template <class F>
F paraBinario(const Numero& x) {
    if (x.zero()) return x.negativo ? -F(0) : F(0);
    // Fast path: an integer mantissa exact in F times or divided by an exact
    // power of ten is one correctly rounded operation, the same result as
    // reading the decimal text.
    const int expoente10 = x.ponto - static_cast<int>(x.digitos.size());
    // 10^15 is below 2^53 and 10^19 below 2^64, so the mantissa fits exactly. Powers of ten are
    // exact up to 10^22 in a double and up to 10^27 in a 64-bit-mantissa long double.
    constexpr int digitosExatos = std::numeric_limits<F>::digits >= 64 ? 19 : 15;
    constexpr int potenciaMaxima = std::numeric_limits<F>::digits >= 64 ? 27 : 22;
    if (static_cast<int>(x.digitos.size()) <= digitosExatos && expoente10 >= -potenciaMaxima &&
        expoente10 <= potenciaMaxima) {
        std::uint64_t m = 0;
        for (char c : x.digitos) m = m * 10 + static_cast<std::uint64_t>(c - '0');
        F p = 1;
        for (int i = 0; i < (expoente10 < 0 ? -expoente10 : expoente10); ++i) p *= 10;
        const F v = expoente10 < 0 ? static_cast<F>(m) / p : static_cast<F>(m) * p;
        return x.negativo ? -v : v;
    }
    std::string s = x.digitos;
    s += 'e';
    // Outside the fast path the digits are read back as text. For example, digits "123" with ponto
    // 5 gives "123e2".
    s += std::to_string(x.ponto - static_cast<int>(x.digitos.size()));
    F v{};
    const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    if (r.ec == std::errc::result_out_of_range) {
        // Beyond the type's range: infinity or zero, as the nearest value would be.
        v = x.ponto > 0 ? std::numeric_limits<F>::infinity() : F(0);
    }
    return x.negativo ? -v : v;
}

} // namespace

Numero digitosDe(double v, int n) { return digitosGenerico(v, n); }
Numero digitosDe(long double v, int n) {
    // A value that is exactly a double has the same decimal digits; the double
    // conversion is several times faster.
    const auto d = static_cast<double>(v);
    // Only when the conversion to double loses nothing is the double used instead.
    if (static_cast<long double>(d) == v) return digitosGenerico(d, n);
    return digitosGenerico(v, n);
}

Numero leitura15(double v) {
    // The value is taken as 18 correctly rounded digits, then rounded half-up to 15.
    Numero x = digitosDe(v, 18);
    arredondarSignificativos(x, 15);
    return x;
}

Numero leitura15(long double v) {
    Numero x = digitosDe(v, 18);
    arredondarSignificativos(x, 15);
    return x;
}

void normalizar(Numero& x) {
    while (!x.digitos.empty() && x.digitos.back() == '0') x.digitos.pop_back();
    if (x.digitos.empty()) x.ponto = 0;
}

void arredondarSignificativos(Numero& x, int n) {
    // Nothing happens when n is negative or the number already has n digits or fewer.
    if (n < 0 || static_cast<int>(x.digitos.size()) <= n) return;
    // Only the first dropped digit decides: a 5 or more rounds up.
    const bool sobe = x.digitos[static_cast<std::size_t>(n)] >= '5';
    x.digitos.resize(static_cast<std::size_t>(n));
    if (sobe) incrementar(x);
    normalizar(x);
}

void arredondarCasas(Numero& x, int casas, Meio meio) {
    // Example: 12.345 is digits "12345" with ponto 2. With two places, 4 digits are kept and the
    // dropped '5' has nothing after it, so it is a tie. ParaLonge gives 12.35, while the other
    // mode keeps the even '4' and gives 12.34.
    const long mantidos = static_cast<long>(x.ponto) + casas;
    const long total = static_cast<long>(x.digitos.size());
    if (mantidos >= total) return;
    if (mantidos < 0) {
        // Below half a unit of the last kept place.
        x.digitos.clear();
        x.ponto = 0;
        return;
    }
    const auto k = static_cast<std::size_t>(mantidos);
    const char primeiro = x.digitos[k];
    bool restoNaoZero = false;
    for (std::size_t i = k + 1; i < x.digitos.size(); ++i)
        if (x.digitos[i] != '0') {
            restoNaoZero = true;
            break;
        }
    bool sobe = false;
    if (primeiro > '5' || (primeiro == '5' && restoNaoZero)) {
        sobe = true;
    } else if (primeiro == '5') {
        if (meio == Meio::ParaLonge) {
            sobe = true;
        } else {
            // When no digit is kept, the digit before is counted as '0', which is even.
            const char ultimo = k > 0 ? x.digitos[k - 1] : '0';
            sobe = ((ultimo - '0') % 2) == 1;
        }
    }
    x.digitos.resize(k);
    if (sobe) {
        if (k == 0) {
            // For example, 0.006 (digits "6", ponto -2) to two places keeps none, rounds up, and
            // becomes digits "1" with ponto -1, that is 0.01.
            x.digitos.assign(1, '1');
            x.ponto = x.ponto + 1;
        } else {
            incrementar(x);
        }
    }
    normalizar(x);
}

void truncarCasas(Numero& x, int casas) {
    const long mantidos = static_cast<long>(x.ponto) + casas;
    // Dropping the digits without rounding moves the value toward zero, and a result of no digits
    // is zero.
    if (mantidos <= 0) {
        x.digitos.clear();
    } else if (mantidos < static_cast<long>(x.digitos.size())) {
        x.digitos.resize(static_cast<std::size_t>(mantidos));
    }
    normalizar(x);
}

std::string parteInteira(const Numero& x) {
    if (x.ponto <= 0 || x.zero()) return {};
    const auto p = static_cast<std::size_t>(x.ponto);
    std::string s = x.digitos.substr(0, p);
    // Zeros are padded in when ponto passes the stored digits: "12" with ponto 4 gives "1200".
    if (p > s.size()) s.append(p - s.size(), '0');
    return s;
}

std::string parteDecimal(const Numero& x, int casas) {
    std::string s;
    s.reserve(static_cast<std::size_t>(casas > 0 ? casas : 0));
    for (int i = 0; i < casas; ++i) {
        const long pos = static_cast<long>(x.ponto) + i;
        // Places before the first digit or after the last read as '0'. For example, 0.05 (digits
        // "5", ponto -1) to two places gives "05".
        s.push_back(pos >= 0 && pos < static_cast<long>(x.digitos.size()) ? x.digitos[static_cast<std::size_t>(pos)]
                                                                           : '0');
    }
    return s;
}

std::optional<std::int64_t> paraInt64(const Numero& x) {
    if (x.zero()) return 0;
    // A value with a fraction, or with more than 19 integer digits, has no int64 form.
    if (x.ponto < static_cast<int>(x.digitos.size()) || x.ponto > 19) return std::nullopt;
    const std::string s = parteInteira(x);
    unsigned long long u = 0;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), u);
    if (r.ec != std::errc()) return std::nullopt;
    constexpr auto limite = static_cast<unsigned long long>(std::numeric_limits<std::int64_t>::max());
    if (!x.negativo) {
        if (u > limite) return std::nullopt;
        return static_cast<std::int64_t>(u);
    }
    // A negative value may reach one more than the maximum, which is exactly INT64_MIN.
    if (u > limite + 1) return std::nullopt;
    if (u == limite + 1) return std::numeric_limits<std::int64_t>::min();
    return -static_cast<std::int64_t>(u);
}

double paraDouble(const Numero& x) { return paraBinario<double>(x); }
long double paraLongDouble(const Numero& x) { return paraBinario<long double>(x); }

} // namespace kivaro::decimal
