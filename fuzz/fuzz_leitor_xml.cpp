// The download file reader: the whole-file check, then every record read as
// the imports read them, from the file and from the reader's thread (tiny
// blocks, a queue of one). Any input must end in a value or an ErroXML, and
// the two ways must agree: the thread refuses exactly what the check refuses,
// with its message, and otherwise hands out the same records and hash.
#include "sync/LeitorXML.h"
#include "sync/UDMSincronizar.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

QString arvore(const kivaro::NoXML& n) {
    QString r = n.nome + QLatin1Char('[') + n.texto + QLatin1Char(']');
    for (const kivaro::NoXML& f : n.filhos) r += QLatin1Char('(') + arvore(f) + QLatin1Char(')');
    return r;
}

// The records, then "!arquivo: ..." or "!registro: ..." when reading stopped.
QStringList ler(const std::function<std::unique_ptr<kivaro::LeitorXML>()>& abrir, QString* hash = nullptr,
                QString* erroDoArquivo = nullptr) {
    QStringList r;
    std::unique_ptr<kivaro::LeitorXML> leitor;
    try {
        leitor = abrir();
        while (leitor->proximoFilho()) r << arvore(leitor->lerElemento());
        leitor->terminar();
        if (hash) *hash = leitor->hash();
    } catch (const kivaro::ErroArquivoXML& e) {
        r << QStringLiteral("!arquivo: ") + e.mensagem();
    } catch (const kivaro::ErroXML& e) {
        r << QStringLiteral("!registro: ") + e.mensagem();
        if (leitor && erroDoArquivo) *erroDoArquivo = leitor->erroDoArquivo();
    }
    return r;
}

void falha(const char* o_que) {
    std::fprintf(stderr, "leitura paralela difere: %s\n", o_que);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, size_t tam) {
    static QTemporaryDir dir;
    const QString caminho = dir.filePath(QStringLiteral("CAD0011.XML"));
    {
        QFile f(caminho);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 0;
        f.write(reinterpret_cast<const char*>(dados), static_cast<qint64>(tam));
    }
    int filhos = 0;
    const QString verificado = kivaro::VerificarXML(caminho, &filhos);
    QString hash, erroDoArquivo;
    const QStringList paralelo = ler(
        [&] { return std::make_unique<kivaro::LeitorXML>(caminho, kivaro::LeituraParalela{32, 1, true}); }, &hash,
        &erroDoArquivo);
    const QString fim = paralelo.isEmpty() ? QString() : paralelo.last();
    if (!verificado.isEmpty()) {
        // Refused: by the check's own message, or after a record's own limit
        // with the check's message told on request.
        if (fim == QStringLiteral("!arquivo: ") + verificado) return 0;
        if (fim.startsWith(QLatin1String("!registro: ")) && erroDoArquivo == verificado) return 0;
        falha("arquivo recusado pela verificação");
    }
    QStringList direto = ler([&] { return std::make_unique<kivaro::LeitorXML>(caminho); });
    // (A record's own limit is told with the file's line and column only when
    // the file itself is read.)
    if (!direto.isEmpty() && direto.last().startsWith(QLatin1String("!registro: ")))
        direto.last().remove(QRegularExpression(QStringLiteral(" \\(linha \\d+, coluna \\d+\\)$")));
    if (paralelo != direto) falha("registros");
    if (!fim.startsWith(QLatin1Char('!')) && hash != kivaro::HashArquivo(caminho)) falha("hash");
    return 0;
}
