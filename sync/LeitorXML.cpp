#include "sync/LeitorXML.h"

#include <QRegularExpression>
#include <cstring>

namespace kivaro {

const NoXML* NoXML::filho(QStringView sNome) const {
    for (const NoXML& f : filhos)
        if (f.nome == sNome) return &f;
    return nullptr;
}

QString NoXML::valor(QStringView sNome) const {
    const NoXML* f = filho(sNome);
    return f ? f->texto : QString();
}

int NoXML::indice(QStringView sNome) const {
    for (size_t i = 0; i < filhos.size(); ++i)
        if (filhos[i].nome == sNome) return static_cast<int>(i);
    return -1;
}

namespace {

// The reader's most frequent complaints in the representative's words (its
// own texts are English); the rest keep the reader's text.
QString motivoEmPortugues(const QString& texto) {
    static const std::pair<const char*, const char*> kTextos[] = {
        {"Start tag expected.", "elemento inicial esperado"},
        {"Encountered incorrectly encoded content.", "conteúdo com codificação inválida"},
        {"Opening and ending tag mismatch.", "elemento de abertura e fechamento não conferem"},
        {"Invalid XML character.", "caractere inválido"},
        {"Invalid document.", "documento inválido"},
        {"Extra content at end of document.", "conteúdo além do fim do documento"},
        {"Invalid XML name.", "nome de elemento inválido"},
        {"Invalid entity value.", "valor de entidade inválido"},
        {"Premature end of document.", "fim inesperado do documento"},
    };
    for (const auto& [ingles, portugues] : kTextos)
        if (texto == QLatin1String(ingles)) return QString::fromUtf8(portugues);
    if (texto.contains(QLatin1String("encoding"), Qt::CaseInsensitive)) return QStringLiteral("codificação não suportada");
    if (texto.contains(QLatin1String("ntity"))) return QStringLiteral("entidade não declarada");
    return texto;
}

QString mensagemXML(const QXmlStreamReader& xml) {
    QString motivo;
    switch (xml.error()) {
    case QXmlStreamReader::PrematureEndOfDocumentError:
        motivo = QStringLiteral("Fim inesperado do documento");
        break;
    case QXmlStreamReader::NotWellFormedError:
        motivo = QStringLiteral("XML malformado: ") + motivoEmPortugues(xml.errorString());
        break;
    default: motivo = xml.errorString(); break;
    }
    return QStringLiteral("%1 (linha %2, coluna %3)").arg(motivo).arg(xml.lineNumber()).arg(xml.columnNumber());
}

std::unique_ptr<QFile> abrir(const QString& sCaminho) {
    auto f = std::make_unique<QFile>(sCaminho);
    if (!f->open(QIODevice::ReadOnly))
        throw ErroXML(QStringLiteral("Não foi possível ler o arquivo %1: %2").arg(sCaminho, f->errorString()));
    return f;
}

// Windows-1252 characters of the bytes 0x80-0x9F (the five unassigned bytes
// keep their Latin-1 control characters).
constexpr char16_t kWindows1252[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Files declared ISO-8859-1 (or Latin-1) are written by Windows servers in
// Windows-1252: its dashes, quotes and euro sign would otherwise become
// invisible control characters. Such a file is read as Windows-1252, as web
// browsers do, through this device, which hands the reader the same document
// in UTF-8 with its declaration saying so. Memory stays at one buffer.
class Windows1252ParaUtf8 : public QIODevice {
public:
    Windows1252ParaUtf8(QIODevice* origem, QByteArray declaracao) : origem_(origem), pendente_(std::move(declaracao)) {
        open(QIODevice::ReadOnly);
    }
    bool isSequential() const override { return true; }
    bool atEnd() const override {
        return pos_ >= pendente_.size() && origem_->atEnd() && QIODevice::bytesAvailable() == 0;
    }
    qint64 bytesAvailable() const override {
        return (pendente_.size() - pos_) + origem_->bytesAvailable() + QIODevice::bytesAvailable();
    }

protected:
    qint64 readData(char* dados, qint64 maximo) override {
        qint64 n = 0;
        while (n < maximo) {
            if (pos_ < pendente_.size()) {
                const qint64 k = std::min<qint64>(maximo - n, pendente_.size() - pos_);
                std::memcpy(dados + n, pendente_.constData() + pos_, static_cast<size_t>(k));
                n += k;
                pos_ += k;
                continue;
            }
            const QByteArray bloco = origem_->read(16384);
            if (bloco.isEmpty()) break;
            pendente_.resize(0);
            pos_ = 0;
            for (const char b : bloco) {
                const auto c = static_cast<unsigned char>(b);
                if (c < 0x80) {
                    pendente_.append(b);
                    continue;
                }
                const char16_t u = c < 0xA0 ? kWindows1252[c - 0x80] : char16_t(c);
                if (u < 0x800) {
                    pendente_.append(static_cast<char>(0xC0 | (u >> 6)));
                } else {
                    pendente_.append(static_cast<char>(0xE0 | (u >> 12)));
                    pendente_.append(static_cast<char>(0x80 | ((u >> 6) & 0x3F)));
                }
                pendente_.append(static_cast<char>(0x80 | (u & 0x3F)));
            }
        }
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QIODevice* origem_;
    QByteArray pendente_;
    qint64 pos_ = 0;
};

// The device to read: the file itself, or, for a file declared ISO-8859-1 /
// Latin-1, the file re-encoded from Windows-1252.
std::unique_ptr<QIODevice> fonte(QFile& arquivo) {
    const QByteArray inicio = arquivo.peek(512);
    if (!inicio.startsWith("<?xml")) return nullptr;
    const qsizetype fim = inicio.indexOf("?>");
    if (fim < 0) return nullptr;
    static const QRegularExpression encoding(QStringLiteral("encoding\\s*=\\s*([\"'])([^\"']*)\\1"));
    const QString declaracao = QString::fromLatin1(inicio.left(fim));
    const QRegularExpressionMatch m = encoding.match(declaracao);
    if (!m.hasMatch()) return nullptr;
    static const QStringList latin1{QStringLiteral("iso-8859-1"), QStringLiteral("iso8859-1"),
                                    QStringLiteral("iso_8859-1"), QStringLiteral("latin1"),
                                    QStringLiteral("latin-1"),    QStringLiteral("l1"),
                                    QStringLiteral("windows-1252"), QStringLiteral("cp1252")};
    if (!latin1.contains(m.captured(2).trimmed().toLower())) return nullptr;
    arquivo.read(fim);  // the declaration is given again, saying UTF-8
    QString nova = declaracao;
    nova.replace(m.capturedStart(0), m.capturedLength(0), QStringLiteral("encoding=\"UTF-8\""));
    return std::make_unique<Windows1252ParaUtf8>(&arquivo, nova.toLatin1());
}

} // namespace

LeitorXML::LeitorXML(const QString& sCaminho) : arquivo_(abrir(sCaminho)), fonte_(fonte(*arquivo_)) {
    xml_.setDevice(fonte_ ? fonte_.get() : arquivo_.get());
    if (!xml_.readNextStartElement()) {
        conferir();
        throw ErroXML(QStringLiteral("Documento sem elemento raiz"));
    }
}

void LeitorXML::conferir() {
    if (xml_.hasError()) throw ErroXML(mensagemXML(xml_));
}

bool LeitorXML::proximoFilho() {
    const bool r = xml_.readNextStartElement();
    conferir();
    return r;
}

QString LeitorXML::nome(QStringView sNome) {
    // The same few names come back in every record: one copy of each is kept
    // and shared instead of a new text per element.
    QString& s = nomes_[qHash(sNome) % nomes_.size()];
    if (s != sNome) s = sNome.toString();
    return s;
}

NoXML LeitorXML::lerElemento() {
    // Without recursion: the open elements are kept on a stack of their own,
    // bounded, so that no nesting can exhaust the thread's stack.
    std::vector<NoXML> pilha(1);
    pilha.back().nome = nome(xml_.name());
    qsizetype tamanho = 0;
    while (!xml_.atEnd()) {
        switch (xml_.readNext()) {
        case QXmlStreamReader::StartElement:
            if (pilha.size() >= kProfundidadeMaximaRegistro)
                throw ErroXML(QStringLiteral("Elementos aninhados demais (mais de %1 níveis) (linha %2, coluna %3)")
                                  .arg(kProfundidadeMaximaRegistro)
                                  .arg(xml_.lineNumber())
                                  .arg(xml_.columnNumber()));
            pilha.emplace_back();
            pilha.back().nome = nome(xml_.name());
            break;
        case QXmlStreamReader::Characters:
        case QXmlStreamReader::EntityReference:
            // A record is a few fields of short text; one holding megabytes is
            // refused before it fills the memory.
            if ((tamanho += xml_.text().size()) > kTamanhoMaximoRegistro)
                throw ErroXML(QStringLiteral("Registro com texto grande demais (mais de %1 MB) (linha %2, coluna %3)")
                                  .arg(kTamanhoMaximoRegistro >> 20)
                                  .arg(xml_.lineNumber())
                                  .arg(xml_.columnNumber()));
            pilha.back().texto += xml_.text();
            break;
        case QXmlStreamReader::EndElement: {
            if (pilha.size() == 1) return std::move(pilha.back());
            NoXML f = std::move(pilha.back());
            pilha.pop_back();
            pilha.back().filhos.push_back(std::move(f));
            break;
        }
        default: break;
        }
    }
    conferir();
    throw ErroXML(QStringLiteral("Fim inesperado do documento"));
}

void LeitorXML::pular() {
    xml_.skipCurrentElement();
    conferir();
}

void LeitorXML::terminar() {
    while (!xml_.atEnd()) xml_.readNext();
    conferir();
}

QString VerificarXML(const QString& sCaminho, int* qtdeFilhosRaiz) {
    std::unique_ptr<QFile> f = abrir(sCaminho);
    const std::unique_ptr<QIODevice> convertido = fonte(*f);
    QXmlStreamReader xml(convertido ? convertido.get() : f.get());
    int profundidade = 0, filhos = 0, raizes = 0;
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartElement:
            if (profundidade == 0) ++raizes;
            else if (profundidade == 1) ++filhos;
            if (++profundidade > kProfundidadeMaximaArquivo) {
                if (qtdeFilhosRaiz) *qtdeFilhosRaiz = filhos;
                return QStringLiteral("Elementos aninhados demais (mais de %1 níveis) (linha %2, coluna %3)")
                    .arg(kProfundidadeMaximaArquivo)
                    .arg(xml.lineNumber())
                    .arg(xml.columnNumber());
            }
            break;
        case QXmlStreamReader::EndElement: --profundidade; break;
        case QXmlStreamReader::DTD:
            // The company's files never carry a document type: one that does
            // is refused rather than have its entities expanded into records.
            if (qtdeFilhosRaiz) *qtdeFilhosRaiz = filhos;
            return QStringLiteral("Declaração DOCTYPE não aceita (linha %1, coluna %2)")
                .arg(xml.lineNumber())
                .arg(xml.columnNumber());
        default: break;
        }
    }
    if (qtdeFilhosRaiz) *qtdeFilhosRaiz = filhos;
    if (xml.hasError()) return mensagemXML(xml);
    if (raizes == 0) return QStringLiteral("Documento sem elemento raiz");
    return QString();
}

} // namespace kivaro
