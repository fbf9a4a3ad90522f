// What the HTTP client does with the server's bytes: character set decision,
// markup removal, redirect targets and the Base64 contents.
#include "server/TarvoHTTP.h"
#include "server/api.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, size_t tam) {
    const QByteArray bytes(reinterpret_cast<const char*>(dados), static_cast<qsizetype>(tam));
    const qsizetype meio = bytes.indexOf('\n');
    const QString cabecalho = QString::fromLatin1(meio < 0 ? bytes : bytes.left(meio));
    const QByteArray corpo = meio < 0 ? QByteArray() : bytes.mid(meio + 1);
    (void)kivaro::respostaEhUTF8(cabecalho, corpo);
    const QString texto = QString::fromLatin1(corpo);
    (void)kivaro::removerMarcacao(texto);
    (void)kivaro::resolverLocation(QStringLiteral("http://127.0.0.1:8765/webserver/api/x?y=1"), cabecalho);
    (void)kivaro::DecodificarString(texto);
    return 0;
}
