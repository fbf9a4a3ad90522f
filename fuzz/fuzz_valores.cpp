// The readers of numbers, dates and texts of the files and answers, and the
// display masks.
#include "common/UFuncoesTexto.h"
#include "common/UFuncoesXML.h"
#include "server/api.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, size_t tam) {
    const QString texto = QString::fromUtf8(reinterpret_cast<const char*>(dados), static_cast<qsizetype>(tam));
    const qsizetype barra = texto.indexOf(QLatin1Char('|'));
    const QString mascara = barra < 0 ? QStringLiteral("99.999.999/9999-99") : texto.left(barra);
    const QString valor = barra < 0 ? texto : texto.mid(barra + 1);
    // Refusing a value by an exception is the readers' way; anything else
    // (a crash, a hang, a sanitizer report) is a finding.
    auto tentar = [](auto f) {
        try {
            f();
        } catch (const std::exception&) {
        }
    };
    tentar([&] { (void)kivaro::FloatNullXML(valor); });
    tentar([&] { (void)kivaro::DataXML(valor); });
    tentar([&] { (void)kivaro::StringXML(valor, 0); });
    tentar([&] { (void)kivaro::StrToDataTimeWS(valor); });
    tentar([&] { (void)kivaro::FormatarString(mascara.left(64), valor.left(256)); });
    return 0;
}
