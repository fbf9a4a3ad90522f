#pragma once

#include <QString>
#include <cstdint>

namespace kivaro {

// Calculations on money, prices and quantities are carried in extended precision.
using Extended = long double;

// ---- Rounding -------------------------------------------------------------
// Every value is first read back with 15 significant decimal digits, so that
// binary noise (267.49999999999997 for 2.675 × 100) never decides a result.

// The value rounded to `iNumCasasDecimais` decimal places, a half to the even
// neighbour, symmetric for negative values. 0 stays 0; infinite and NaN values
// come back unchanged.
Extended ArredondaValor(Extended eValor, int iNumCasasDecimais);
// The whole number nearest to the 15-digit reading of R, a half to the even
// neighbour. Throws ErroConversao outside the 64-bit range or for NaN.
std::int64_t RoundCorrect(double R);
// The integer part (toward zero) of the 15-digit reading of R. Throws
// ErroConversao outside the 64-bit range or for NaN.
std::int64_t TruncCorrect(double R);
// The 15-digit reading of the value cut (toward zero) after `iCasasDec` decimal
// places.
Extended TruncaValorDecimal(Extended eValor, int iCasasDec);
// The value rounded to a whole number, a half away from zero (window sizes and
// positions). Throws ErroConversao outside the 32-bit range.
int FloatToInt(Extended valor);

// value × 10^iCasas, computed with a 64-bit mantissa and narrowed to double, as
// the extended-precision product would be: emulated in integers, so the result
// is the same whatever the floating-point unit offers.
double ProdutoEscalaDouble(Extended eValor, int iCasas);

// ---- Decimal places of the company ----------------------------------------
// Read the company's parameter each time (callers that need it often keep a
// copy). A value that is not a whole number, or a missing parameter, throws
// ErroConversao; an empty numeric parameter counts as 0.
int CasasDecValor();
int CasasDecVlrUnit();
int CasasDecQtde();

// Display patterns with those decimal places: "###,###,##0" for 0 (or less),
// "###,###,##0." followed by one "0" per place otherwise.
QString MaskValor();
QString MaskValorUnit();
QString MaskQtde();
// The pattern for a given number of places.
QString MascaraCasasDecimais(int iCasas);

// A whole number as the conversions of typed input read it (leading and trailing
// blanks allowed, optional sign). Throws ErroConversao otherwise.
int StrToInt(const QString& s);

} // namespace kivaro
