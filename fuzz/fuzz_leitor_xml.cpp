// The download file reader: the whole-file check, then every record read as
// the imports read them, from the file and from the reader's thread (tiny
// blocks, a queue of one). Any input must end in a value or an ErroXML, and
// the two ways must agree: the thread refuses exactly what the check refuses,
// with its message, and otherwise hands out the same records and hash. The
// quick reading is also compared with the full XML reader directly: it
// completes only documents the full reader accepts, with the same events,
// and of any other well-formed document hands on a prefix of them. The
// records counted from the bytes alone are those the full check counts.
#include "sync/LeitorXML.h"
#include "sync/UDMSincronizar.h"
#include "sync/VarreduraXML.h"

#include <QBuffer>
#include <QFile>
#include <QXmlStreamReader>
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

// Events as text, texts between two tags joined.
struct Eventos : kivaro::EventosXML {
    void inicio(QStringView nome) override {
        juntar();
        lista << QStringLiteral("S:") + nome.toString();
    }
    void texto(QStringView t) override { pendente += t; }
    void fim() override {
        juntar();
        lista << QStringLiteral("E");
    }
    void juntar() {
        if (!pendente.isEmpty()) lista << QStringLiteral("T:") + pendente;
        pendente.clear();
    }
    QStringList lista;
    QString pendente;
};

void compararVarredura(const QByteArray& doc) {
    QXmlStreamReader xml(doc);
    Eventos completo;
    int profundidade = 0, raizes = 0;
    bool aceito = true;
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartElement:
            raizes += profundidade == 0;
            if (++profundidade > kivaro::kProfundidadeMaximaArquivo) aceito = false;
            completo.inicio(xml.name());
            break;
        case QXmlStreamReader::EndElement:
            --profundidade;
            completo.fim();
            break;
        case QXmlStreamReader::Characters:
        case QXmlStreamReader::EntityReference:
            if (profundidade > 0) completo.texto(xml.text());
            break;
        case QXmlStreamReader::DTD: aceito = false; break;
        default: break;
        }
        if (!aceito) break;
    }
    aceito = aceito && !xml.hasError() && raizes == 1;
    QBuffer b;
    b.setData(doc);
    b.open(QIODevice::ReadOnly);
    Eventos rapido;
    const kivaro::Varredura v = kivaro::VarrerXML(b, rapido, kivaro::kProfundidadeMaximaArquivo);
    if (v.completa && !aceito) falha("varredura completou um documento recusado");
    if (v.completa && rapido.lista != completo.lista) falha("varredura: eventos");
    if (!v.completa && aceito && rapido.lista != completo.lista.mid(0, rapido.lista.size()))
        falha("varredura: prefixo");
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
    compararVarredura(QByteArray(reinterpret_cast<const char*>(dados), static_cast<qsizetype>(tam)));
    int filhos = 0;
    const QString verificado = kivaro::VerificarXML(caminho, &filhos);
    // The records counted from the bytes alone (for the progress bar) are
    // those the full check counts, on every file it accepts.
    if (verificado.isEmpty()) {
        const int contados = kivaro::ContarFilhosRaiz(caminho);
        if (contados >= 0 && contados != filhos) falha("contagem dos registros");
    }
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
