// The download file reader: the whole-file check, then every record read as
// the imports read them. Any input must end in a value or an ErroXML.
#include "sync/LeitorXML.h"

#include <QFile>
#include <QTemporaryDir>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, size_t tam) {
    static QTemporaryDir dir;
    const QString caminho = dir.filePath(QStringLiteral("CAD0011.XML"));
    {
        QFile f(caminho);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 0;
        f.write(reinterpret_cast<const char*>(dados), static_cast<qint64>(tam));
    }
    int filhos = 0;
    if (!kivaro::VerificarXML(caminho, &filhos).isEmpty()) return 0;
    try {
        kivaro::LeitorXML leitor(caminho);
        while (leitor.proximoFilho()) {
            const kivaro::NoXML no = leitor.lerElemento();
            (void)no.valor(u"codigo");
        }
        leitor.terminar();
    } catch (const kivaro::ErroXML&) {
    }
    return 0;
}
