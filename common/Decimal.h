#pragma once

// Decimal digit strings behind rounding and number display: a binary value is
// read as its decimal digits (correctly rounded, locale-free), the digits are
// rounded or cut in decimal, and only the final result goes back to binary.
// Nothing here depends on the locale or on the floating-point unit's settings.

#include <cstdint>
#include <optional>
#include <string>

namespace kivaro::decimal {

// value = (negativo ? -1 : 1) × 0.d1d2d3… × 10^ponto. `digitos` holds no
// leading zeros; an empty `digitos` is zero.
struct Numero {
    bool negativo = false;
    std::string digitos;
    int ponto = 0;

    bool zero() const { return digitos.empty(); }
};

// The first `n` significant digits (1 to 21) of the exact value, correctly
// rounded. Infinite and NaN values are not accepted (the caller tests first).
Numero digitosDe(double v, int n);
Numero digitosDe(long double v, int n);

// The value's reading with 15 significant digits: its first 18 digits, then the
// 15th digit rounded up when the 16th is 5 or more.
Numero leitura15(double v);
Numero leitura15(long double v);

// Rounds at `n` significant digits, a half upwards in magnitude.
void arredondarSignificativos(Numero& x, int n);

enum class Meio { ParaLonge, ParaPar };
// Rounds to `casas` digits after the decimal point (negative: to tens, hundreds…).
void arredondarCasas(Numero& x, int casas, Meio meio);
// Cuts after `casas` digits after the decimal point (toward zero).
void truncarCasas(Numero& x, int casas);

// Drops trailing zeros of the digits.
void normalizar(Numero& x);

// The integer digits and the `casas` decimal digits (zero-padded), without sign;
// the integer part is empty for magnitudes below 1.
std::string parteInteira(const Numero& x);
std::string parteDecimal(const Numero& x, int casas);

// The integer value, when the number is whole and fits in 64 bits.
std::optional<std::int64_t> paraInt64(const Numero& x);
// The nearest binary value (correctly rounded).
double paraDouble(const Numero& x);
long double paraLongDouble(const Numero& x);

} // namespace kivaro::decimal
