// The server's JSON answers: parsing, the listing read into a record table and
// the values taken as text.
#include "server/TabelaRegistros.h"
#include "server/api.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, size_t tam) {
    const QString texto = QString::fromUtf8(reinterpret_cast<const char*>(dados), static_cast<qsizetype>(tam));
    try {
        const kivaro::JsonOrdenado j = kivaro::analisarJson(texto);
        if (j.is_object())
            for (const auto& [nome, valor] : j.items()) (void)kivaro::GetJsonValueStr(valor);
    } catch (const std::exception&) {
    }
    kivaro::TabelaMemoria tabela;
    (void)kivaro::JsonTxtToDataSet(texto, tabela);
    return 0;
}
