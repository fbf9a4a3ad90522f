// Cost of the decimal rounding used on every item field change, next to a plain
// binary std::round measured in the same run.
//
//   bench_arredonda [milhões de chamadas por medida, padrão 2]
#include "common/UFuncoesNumeros.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace kivaro;

namespace {

template <class F>
double chamadasPorSegundo(const std::vector<double>& valores, long chamadas, F&& f) {
    volatile long double sumidouro = 0;
    const auto inicio = std::chrono::steady_clock::now();
    long feitas = 0;
    while (feitas < chamadas) {
        for (double v : valores) sumidouro = sumidouro + f(v);
        feitas += static_cast<long>(valores.size());
    }
    const std::chrono::duration<double> s = std::chrono::steady_clock::now() - inicio;
    return static_cast<double>(feitas) / s.count();
}

void linha(const char* nome, double porSegundo, double base) {
    std::printf("%-46s %14.0f chamadas/s  %8.1f ns  %6.1fx a base\n", nome, porSegundo, 1e9 / porSegundo,
                base / porSegundo);
}

} // namespace

int main(int argc, char** argv) {
    const long milhoes = argc > 1 ? std::atol(argv[1]) : 2;
    const long chamadas = milhoes * 1000000L;
    // Money-like values with two or three decimals, both signs.
    std::vector<double> valores;
    for (int k = -5000; k < 5000; ++k) valores.push_back(k * 1.37 + k / 1000.0);

    const double base = chamadasPorSegundo(valores, chamadas, [](double v) { return std::round(v * 100.0) / 100.0; });
    const double arred = chamadasPorSegundo(valores, chamadas, [](double v) { return ArredondaValor(v, 2); });
    const double arred6 = chamadasPorSegundo(valores, chamadas, [](double v) { return ArredondaValor(v, 6); });
    const double trunca = chamadasPorSegundo(valores, chamadas, [](double v) { return TruncaValorDecimal(v, 2); });
    // A line total: quantity × price less a discount, rounded twice.
    const double total = chamadasPorSegundo(valores, chamadas / 2, [](double v) {
        const Extended bruto = ArredondaValor(3 * static_cast<Extended>(v), 2);
        return ArredondaValor(bruto * (100 - 7.5L) / 100, 2);
    });

    std::printf("%ld milhões de chamadas por medida\n", milhoes);
    linha("base: std::round(v*100)/100", base, base);
    linha("ArredondaValor(v, 2)", arred, base);
    linha("ArredondaValor(v, 6)", arred6, base);
    linha("TruncaValorDecimal(v, 2)", trunca, base);
    linha("total de item (2 x ArredondaValor)", total, base);
    return 0;
}
