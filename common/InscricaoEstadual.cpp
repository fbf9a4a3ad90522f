/*
 * Checks a registration number against the check-digit rule of a given state code. valida finds
 * the code in a fixed table, removes '.', '-', '/' and blanks, accepts "ISENTO" for any known
 * code, and sends SP numbers written with a leading 'P' to the rural-producer rule. Every rule
 * receives ASCII digits only; it tests the length and, for several states, a two-digit prefix,
 * then recomputes one or two check digits from weighted sums. Many rules share m11, nove11 and
 * somaDecrescente; others use their own remainders.
 */
#include "common/InscricaoEstadual.h"

#include <array>
#include <initializer_list>
#include <string>

namespace kivaro::ie {

namespace {

using Digitos = std::string;  // ASCII digits only

// Has no bounds check; every rule tests the length before indexing.
int dig(const Digitos& d, std::size_t i) { return d[i] - '0'; }

// Σ weight × digit over the first weights.size() digits starting at `inicio`.
int soma(const Digitos& d, std::initializer_list<int> pesos, std::size_t inicio = 0) {
    int s = 0;
    std::size_t i = inicio;
    for (int p : pesos) s += p * dig(d, i++);
    return s;
}

// r = S mod 11; 0 when r < 2, else 11 − r.
int m11(int s) {
    // s=35 gives r=2, so 9; s=33 gives r=0 and s=34 gives r=1, both 0.
    const int r = s % 11;
    return r < 2 ? 0 : 11 - r;
}

// 9..2 (or 10..2) over the first n digits.
int somaDecrescente(const Digitos& d, std::size_t n) {
    int s = 0;
    // Digit i weighs n+1−i: for n=8 the first digit weighs 9 and the eighth weighs 2.
    for (std::size_t i = 0; i < n; ++i) s += static_cast<int>(n + 1 - i) * dig(d, i);
    return s;
}

bool prefixo(const Digitos& d, std::initializer_list<const char*> ps) {
    for (const char* p : ps)
        if (d.compare(0, 2, p) == 0) return true;
    return false;
}

// Used only on eight-digit bases, which fit in long.
long numero(const Digitos& d, std::size_t inicio, std::size_t n) { return std::stol(d.substr(inicio, n)); }

// Nine digits, 9..2 over the first eight, M11.
bool nove11(const Digitos& d) { return d.size() == 9 && m11(somaDecrescente(d, 8)) == dig(d, 8); }

// 13 digits: two check digits (AC, DF).
bool treze(const Digitos& d) {
    if (d.size() != 13) return false;
    const int d1 = m11(soma(d, {4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2}));
    if (d1 != dig(d, 11)) return false;
    // The second weights cover twelve digits, the first check digit included.
    return m11(soma(d, {5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2})) == dig(d, 12);
}

bool AC(const Digitos& d) { return d.size() == 13 && prefixo(d, {"01"}) && treze(d); }
bool DF(const Digitos& d) { return d.size() == 13 && prefixo(d, {"07", "08"}) && treze(d); }
bool AL(const Digitos& d) { return d.size() == 9 && prefixo(d, {"24"}) && nove11(d); }

// The eight-digit base chooses an addend and the digit used when 11 − s mod 11 is 11:
// 3000001–3017000 adds 5 and uses 0, 3017001–3019022 adds 9 and uses 1, and any other base adds
// nothing and uses 0. A result of 10 becomes 0.
bool AP(const Digitos& d) {
    if (d.size() != 9 || !prefixo(d, {"03"})) return false;
    const long base = numero(d, 0, 8);
    int p = 0, dd = 0;
    if (base >= 3000001 && base <= 3017000) {
        p = 5;
        dd = 0;
    } else if (base >= 3017001 && base <= 3019022) {
        p = 9;
        dd = 1;
    }
    const int s = p + somaDecrescente(d, 8);
    int digito = 11 - (s % 11);
    if (digito == 10) digito = 0;
    else if (digito == 11) digito = dd;
    return digito == dig(d, 8);
}

// Eight or nine digits. The selector is the first digit for eight and the second for nine: 6, 7 or
// 9 choose m11, and any other digit chooses modulus 10 (10 − r, or 0 when r is 0).
bool BA(const Digitos& d) {
    if (d.size() != 8 && d.size() != 9) return false;
    const std::size_t nBase = d.size() - 2;
    const int seletor = d.size() == 8 ? dig(d, 0) : dig(d, 1);
    const bool mod10 = !(seletor == 6 || seletor == 7 || seletor == 9);
    auto digito = [&](int s) {
        if (mod10) {
            const int r = s % 10;
            return r == 0 ? 0 : 10 - r;
        }
        return m11(s);
    };
    // The last digit over the base, weights nBase+1 .. 2.
    int s = 0;
    for (std::size_t i = 0; i < nBase; ++i) s += static_cast<int>(nBase + 1 - i) * dig(d, i);
    const int ultimo = digito(s);
    if (ultimo != dig(d, d.size() - 1)) return false;
    // The second-to-last over the base followed by the last digit, weights nBase+2 .. 2.
    s = 0;
    for (std::size_t i = 0; i < nBase; ++i) s += static_cast<int>(nBase + 2 - i) * dig(d, i);
    s += 2 * ultimo;
    return digito(s) == dig(d, d.size() - 2);
}

bool GO(const Digitos& d) {
    if (d.size() != 9) return false;
    // Valid prefixes are 10, 11, 15 and 20 to 29.
    const int p = dig(d, 0) * 10 + dig(d, 1);
    if (!(p == 10 || p == 11 || p == 15 || (p >= 20 && p <= 29))) return false;
    const long base = numero(d, 0, 8);
    const int r = somaDecrescente(d, 8) % 11;
    const int informado = dig(d, 8);
    // This single base accepts either 0 or 1 as its check digit.
    if (base == 11094402) return informado == 0 || informado == 1;
    int digito;
    if (r == 0) digito = 0;
    else if (r == 1) digito = (base >= 10103105 && base <= 10119997) ? 1 : 0;
    else digito = 11 - r;
    return digito == informado;
}

// d is taken by value and left-padded with zeros to eleven digits, so "123" is checked as
// "00000000123": ten weighted digits, then the check.
bool MT(Digitos d) {
    if (d.empty() || d.size() > 11) return false;
    d.insert(0, 11 - d.size(), '0');
    return m11(soma(d, {3, 2, 9, 8, 7, 6, 5, 4, 3, 2})) == dig(d, 10);
}

bool MG(const Digitos& d) {
    if (d.size() != 13) return false;
    // First digit: a "0" after the first three digits, weights 1,2,1,2… from the
    // left, the digits of the products added up.
    Digitos b = d.substr(0, 3) + "0" + d.substr(3, 8);
    int s = 0;
    for (std::size_t i = 0; i < b.size(); ++i) {
        const int produto = dig(b, i) * (i % 2 == 0 ? 1 : 2);
        s += produto / 10 + produto % 10;
    }
    // A sum ending in 0 gives 0, and a sum ending in 3 gives 7.
    const int d1 = (10 - s % 10) % 10;
    if (d1 != dig(d, 11)) return false;
    // The second check covers the first twelve digits, the first check digit included.
    return m11(soma(d, {3, 2, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2})) == dig(d, 12);
}

// Pará: "15", and "75" to "79" (the later ranges).
bool PA(const Digitos& d) { return d.size() == 9 && prefixo(d, {"15", "75", "76", "77", "78", "79"}) && nove11(d); }
bool MA(const Digitos& d) { return d.size() == 9 && prefixo(d, {"12"}) && nove11(d); }
bool MS(const Digitos& d) { return d.size() == 9 && prefixo(d, {"28"}) && nove11(d); }

bool PR(const Digitos& d) {
    if (d.size() != 10) return false;
    if (m11(soma(d, {3, 2, 7, 6, 5, 4, 3, 2})) != dig(d, 8)) return false;
    // The second weights include the first check digit at position 9.
    return m11(soma(d, {4, 3, 2, 7, 6, 5, 4, 3, 2})) == dig(d, 9);
}

// 11 − r, less 10 when above 9.
int onzeMenos(int s) {
    // r=0 gives 11, which becomes 1; r=1 gives 10, which becomes 0.
    int v = 11 - s % 11;
    return v > 9 ? v - 10 : v;
}

// Nine digits carry two check digits; fourteen digits starting with 18 carry one, computed through
// onzeMenos.
bool PE(const Digitos& d) {
    if (d.size() == 9) {
        if (m11(soma(d, {8, 7, 6, 5, 4, 3, 2})) != dig(d, 7)) return false;
        return m11(somaDecrescente(d, 8)) == dig(d, 8);
    }
    if (d.size() == 14 && prefixo(d, {"18"}))
        return onzeMenos(soma(d, {5, 4, 3, 2, 1, 9, 8, 7, 6, 5, 4, 3, 2})) == dig(d, 13);
    return false;
}

bool RJ(const Digitos& d) { return d.size() == 8 && m11(soma(d, {2, 7, 6, 5, 4, 3, 2})) == dig(d, 7); }

bool RN(const Digitos& d) {
    if ((d.size() != 9 && d.size() != 10) || !prefixo(d, {"20"})) return false;
    // Weights follow the length: for ten digits the first weighs 10.
    return m11(somaDecrescente(d, d.size() - 1)) == dig(d, d.size() - 1);
}

bool RS(const Digitos& d) { return d.size() == 10 && m11(soma(d, {2, 9, 8, 7, 6, 5, 4, 3, 2})) == dig(d, 9); }

bool RO(const Digitos& d) {
    if (d.size() == 14) return onzeMenos(soma(d, {6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2})) == dig(d, 13);
    // In the nine-digit form only positions 4 to 8 are weighted; the first three digits are
    // outside the sum.
    if (d.size() == 9) return onzeMenos(soma(d, {6, 5, 4, 3, 2}, 3)) == dig(d, 8);
    return false;
}

bool RR(const Digitos& d) {
    if (d.size() != 9 || !prefixo(d, {"24"})) return false;
    // Weights 1 to 8 ascending, remainder mod 9, without m11.
    return soma(d, {1, 2, 3, 4, 5, 6, 7, 8}) % 9 == dig(d, 8);
}

bool SP(const Digitos& d) {
    if (d.size() != 12) return false;
    // A remainder of 10 becomes 0 through % 10; the second sum covers the first eleven digits,
    // including the check at position 9.
    if (soma(d, {1, 3, 4, 5, 6, 7, 8, 10}) % 11 % 10 != dig(d, 8)) return false;
    return soma(d, {3, 2, 10, 9, 8, 7, 6, 5, 4, 3, 2}) % 11 % 10 == dig(d, 11);
}

// Rural producer: "P" + 12 digits written P0MMMSSSSD000: the first digit is
// always 0, the 9th checks the 8 before it, the last three are not checked.
bool SPProdutor(const Digitos& d) {
    return d.size() == 12 && d[0] == '0' && soma(d, {1, 3, 4, 5, 6, 7, 8, 10}) % 11 % 10 == dig(d, 8);
}

bool TO(const Digitos& d) {
    if (d.size() == 9) return nove11(d);
    if (d.size() != 11) return false;
    // Positions 3–4 carry a type code (01, 02, 03 or 99) and are left out of the weighted base,
    // which is positions 1–2 and 5–10.
    const Digitos tipo = d.substr(2, 2);
    if (tipo != "01" && tipo != "02" && tipo != "03" && tipo != "99") return false;
    const Digitos base = d.substr(0, 2) + d.substr(4, 6);
    return m11(somaDecrescente(base, 8)) == dig(d, 10);
}

struct Estado {
    const char* uf;
    bool (*regra)(const Digitos&);
};

// Wraps MT, which takes its string by value, to match the const reference that Estado::regra
// expects.
bool MTr(const Digitos& d) { return MT(d); }

const std::array<Estado, 27> estados{{
    {"AC", AC},      {"AL", AL},      {"AP", AP},      {"AM", nove11}, {"BA", BA},      {"CE", nove11},
    {"DF", DF},      {"ES", nove11},  {"GO", GO},      {"MA", MA},     {"MT", MTr},     {"MS", MS},
    {"MG", MG},      {"PA", PA},      {"PB", nove11},  {"PR", PR},     {"PE", PE},      {"PI", nove11},
    {"RJ", RJ},      {"RN", RN},      {"RS", RS},      {"RO", RO},     {"RR", RR},      {"SC", nove11},
    {"SP", SP},      {"SE", nove11},  {"TO", TO},
}};

const Estado* estado(const QString& uf) {
    // Codes are compared after trimming and upper-casing, so " sp" finds SP.
    const QString u = uf.trimmed().toUpper();
    for (const Estado& e : estados)
        if (u == QLatin1String(e.uf)) return &e;
    return nullptr;
}

} // namespace

bool ufConhecida(const QString& uf) { return estado(uf) != nullptr; }

bool valida(const QString& inscricao, const QString& uf) {
    const Estado* e = estado(uf);
    if (!e) return false;
    QString limpo;
    for (QChar c : inscricao)
        if (c != u'.' && c != u'-' && c != u'/' && !c.isSpace()) limpo.append(c);
    limpo = limpo.toUpper();
    // "ISENTO" passes for any known code before the digit checks.
    if (limpo == QLatin1String("ISENTO")) return true;
    bool produtorSP = false;
    // Only for SP does a leading 'P' choose SPProdutor for the remaining digits.
    if (limpo.startsWith(u'P') && QLatin1String(e->uf) == QLatin1String("SP")) {
        produtorSP = true;
        limpo.remove(0, 1);
    }
    if (limpo.isEmpty()) return false;
    Digitos d;
    for (QChar c : limpo) {
        // Any letter left over rejects the number, so the rules see only the ASCII digits that dig
        // relies on.
        if (c.unicode() < u'0' || c.unicode() > u'9') return false;
        d.push_back(static_cast<char>(c.unicode()));
    }
    return produtorSP ? SPProdutor(d) : e->regra(d);
}

} // namespace kivaro::ie
