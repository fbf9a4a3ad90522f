#include "sync/LeitorXML.h"

#include "sync/VarreduraXML.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <atomic>
#include <iterator>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>

namespace kivaro {

const NoXML* NoXML::filho(QStringView sNome) const {
    for (const NoXML& f : filhos)
        if (mesmoTexto(f.nome, sNome)) return &f;
    return nullptr;
}

QString NoXML::valor(QStringView sNome) const {
    const NoXML* f = filho(sNome);
    return f ? f->texto : QString();
}

int NoXML::indice(QStringView sNome) const {
    for (size_t i = 0; i < filhos.size(); ++i)
        if (mesmoTexto(filhos[i].nome, sNome)) return static_cast<int>(i);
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
std::unique_ptr<QIODevice> fonte(QIODevice& arquivo) {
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

// The file as the checker reads it, counting the bytes handed on and, when
// asked, hashing them: the file is read once for both.
class LeituraContada : public QIODevice {
public:
    LeituraContada(QIODevice* origem, bool comHash) : origem_(origem) {
        if (comHash) hash_.emplace(kHashArquivos);
        open(QIODevice::ReadOnly);
    }
    bool isSequential() const override { return true; }
    bool atEnd() const override { return origem_->atEnd() && QIODevice::bytesAvailable() == 0; }
    qint64 bytesAvailable() const override { return origem_->bytesAvailable() + QIODevice::bytesAvailable(); }
    // Bytes of the file read so far.
    qint64 lidos() const { return lidos_; }
    // Reads what the checker left (nothing, for a well-formed file) and gives
    // the hash of the whole file in hexadecimal.
    QString hash() {
        char resto[65536];
        while (readData(resto, sizeof resto) > 0) {
        }
        return hash_ ? QString::fromLatin1(hash_->result().toHex()) : QString();
    }

protected:
    qint64 readData(char* dados, qint64 maximo) override {
        const qint64 n = origem_->read(dados, maximo);
        if (n > 0) {
            if (hash_) hash_->addData(QByteArrayView(dados, n));
            lidos_ += n;
        }
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QIODevice* origem_;
    std::optional<QCryptographicHash> hash_;
    qint64 lidos_ = 0;
};

} // namespace

// ---- The copy of a checked file ----------------------------------------------
// Records one after the other: a name's number and text the first time it is
// used, an element's start (the name's number), a text (UTF-16, as the
// reader hands it), an element's end, the document's end.
namespace {

constexpr char kNome = 'N', kInicio = 'S', kTexto = 'T', kFim = 'E', kFimDocumento = 'Z', kPronto = 'R';

// Records built by the reading thread are bounded: an element grows whole
// while its elements, its text and its nesting stay under these; beyond them
// its start, text and ready children are handed on one by one (a price table
// of a million items streams its items).
constexpr qsizetype kNosPorRegistroPronto = 512;
constexpr qsizetype kTextoPorRegistroPronto = 256 << 10;
constexpr size_t kAlturaRegistroPronto = 16;

class EscritaCopia {
public:
    // Writes to a device, a megabyte at a time.
    explicit EscritaCopia(QIODevice* d)
        : EscritaCopia([d](QByteArray& b, std::vector<NoXML>&) { return d->write(b) == b.size(); }, 1 << 20, false) {}
    // Hands the bytes to `entregar` in blocks of about `bloco` bytes, each
    // ending at the end of an event; `entregar` may take the block's bytes.
    // With `construir`, the elements below the root are built into records
    // here (see kNosPorRegistroPronto), handed with the block that marks them.
    EscritaCopia(std::function<bool(QByteArray&, std::vector<NoXML>&)> entregar, qsizetype bloco, bool construir)
        : entregar_(std::move(entregar)), bloco_(bloco), construir_(construir), slots_(256) {
        buf_.reserve(bloco_ + 4096);
    }
    void inicio(QStringView nome) {
        const QString* texto = nullptr;
        const quint32 id = numero(nome, &texto);
        if (construir_ && (fluxo_ > 0 || !abertos_.empty())) {
            abertos_.push_back({NoXML{*texto, {}, {}}, id, 1, 0, fechados_.size()});
            ++nos_;
            if (nos_ > kNosPorRegistroPronto || abertos_.size() > kAlturaRegistroPronto) derramar(false);
            return;
        }
        ++fluxo_;
        escreverInicio(id);
    }
    void texto(QStringView t) {
        if (!abertos_.empty()) {
            if (textoAberto_ + t.size() <= kTextoPorRegistroPronto) {
                abertos_.back().no.texto += t;
                abertos_.back().texto += t.size();
                textoAberto_ += t.size();
                return;
            }
            derramar(true);
        }
        escreverTexto(t);
    }
    void fim() {
        if (!abertos_.empty()) {
            Aberto a = std::move(abertos_.back());
            abertos_.pop_back();
            if (fechados_.size() > a.inicio) {
                a.no.filhos.reserve(fechados_.size() - a.inicio);
                std::move(fechados_.begin() + static_cast<std::ptrdiff_t>(a.inicio), fechados_.end(),
                          std::back_inserter(a.no.filhos));
                fechados_.resize(a.inicio);
            }
            if (!abertos_.empty()) {
                Aberto& pai = abertos_.back();
                fechados_.push_back(std::move(a.no));
                pai.nos += a.nos;
                pai.texto += a.texto;
                return;
            }
            nos_ -= a.nos;
            textoAberto_ -= a.texto;
            pronto(std::move(a.no), a.nos, a.texto);
            return;
        }
        --fluxo_;
        buf_.append(kFim);
        descarregarSeCheio();
    }
    // The end of the document; false when the device refused a write.
    bool terminar() {
        buf_.append(kFimDocumento);
        descarregar();
        return ok_;
    }

private:
    // An element being built: its record so far, its name's number, its
    // elements (itself included) and characters of text, and where its
    // closed children start in fechados_ (they go into it, in a vector of
    // their exact size, when it closes).
    struct Aberto {
        NoXML no;
        quint32 id;
        qsizetype nos;
        qsizetype texto;
        size_t inicio;
    };

    void escreverInicio(quint32 id) {
        buf_.append(kInicio);
        inteiro(id);
        descarregarSeCheio();
    }
    void escreverTexto(QStringView t) {
        buf_.append(kTexto);
        inteiro(static_cast<quint32>(t.size()));
        buf_.append(reinterpret_cast<const char*>(t.utf16()), t.size() * 2);
        descarregarSeCheio();
    }
    void pronto(NoXML&& no, qsizetype nos, qsizetype texto) {
        buf_.append(kPronto);
        prontos_.push_back(std::move(no));
        bytesProntos_ += nos * qsizetype(sizeof(NoXML) + 16) + texto * 2;
        descarregarSeCheio();
    }
    // The outermost elements being built are handed on as they stand (start,
    // text, ready children) and their rest follows them as it comes: all of
    // them with `tudo`, else until the rest is within the bounds again.
    void derramar(bool tudo) {
        while (!abertos_.empty() && (tudo || nos_ > kNosPorRegistroPronto || abertos_.size() > kAlturaRegistroPronto)) {
            Aberto a = std::move(abertos_.front());
            abertos_.erase(abertos_.begin());
            nos_ -= a.nos;
            textoAberto_ -= a.texto;
            ++fluxo_;
            escreverInicio(a.id);
            if (!a.no.texto.isEmpty()) escreverTexto(a.no.texto);
            // Its closed children are the first ones kept (it was the outermost).
            const size_t fim = abertos_.empty() ? fechados_.size() : abertos_.front().inicio;
            for (size_t i = a.inicio; i < fim; ++i) {
                qsizetype nos = 0, texto = 0;
                contar(fechados_[i], nos, texto);
                pronto(std::move(fechados_[i]), nos, texto);
            }
            fechados_.erase(fechados_.begin() + static_cast<std::ptrdiff_t>(a.inicio),
                            fechados_.begin() + static_cast<std::ptrdiff_t>(fim));
            for (Aberto& b : abertos_) b.inicio -= fim - a.inicio;
        }
    }
    static void contar(const NoXML& no, qsizetype& nos, qsizetype& texto) {
        ++nos;
        texto += no.texto.size();
        for (const NoXML& f : no.filhos) contar(f, nos, texto);
    }
    void inteiro(quint32 v) { buf_.append(reinterpret_cast<const char*>(&v), sizeof v); }
    void descarregarSeCheio() {
        if (buf_.size() + bytesProntos_ >= bloco_) descarregar();
    }
    void descarregar() {
        if (ok_ && !entregar_(buf_, prontos_)) ok_ = false;
        buf_.resize(0);
        prontos_.clear();
        bytesProntos_ = 0;
        if (buf_.capacity() < bloco_) buf_.reserve(bloco_ + 4096);
    }
    // The name's number; written with its text the first time. `texto`
    // receives the name kept for it, shared by the records built here.
    quint32 numero(QStringView nome, const QString** texto) {
        size_t i = qHash(nome) & (slots_.size() - 1);
        while (slots_[i].second != 0) {
            if (slots_[i].first == nome) {
                *texto = &slots_[i].first;
                return slots_[i].second - 1;
            }
            i = (i + 1) & (slots_.size() - 1);
        }
        const quint32 id = usados_++;
        slots_[i] = {nome.toString(), id + 1};
        buf_.append(kNome);
        inteiro(id);
        inteiro(static_cast<quint32>(nome.size()));
        buf_.append(reinterpret_cast<const char*>(nome.utf16()), nome.size() * 2);
        if (usados_ * 2 > slots_.size()) {
            crescer();
            return numero(nome, texto);
        }
        *texto = &slots_[i].first;
        return id;
    }
    void crescer() {
        std::vector<std::pair<QString, quint32>> novos(slots_.size() * 2);
        for (auto& s : slots_) {
            if (s.second == 0) continue;
            size_t i = qHash(QStringView(s.first)) & (novos.size() - 1);
            while (novos[i].second != 0) i = (i + 1) & (novos.size() - 1);
            novos[i] = std::move(s);
        }
        slots_.swap(novos);
    }

    std::function<bool(QByteArray&, std::vector<NoXML>&)> entregar_;
    qsizetype bloco_;
    bool construir_;
    QByteArray buf_;
    std::vector<NoXML> prontos_;
    qsizetype bytesProntos_ = 0;
    bool ok_ = true;
    std::vector<std::pair<QString, quint32>> slots_;  // name → number + 1 (0: free)
    quint32 usados_ = 0;
    // Elements open and handed on as events, and those being built (outermost first).
    int fluxo_ = 0;
    std::vector<Aberto> abertos_;
    std::vector<NoXML> fechados_;  // closed elements not yet in their parent
    qsizetype nos_ = 0, textoAberto_ = 0;
};

} // namespace

namespace {

// Counts down the starts and ends already handed on: true while there are some.
bool pular(qint64& marcas) {
    if (marcas == 0) return false;
    --marcas;
    return true;
}

// The quick reading's events as the check writes them: texts directly in the
// root (between the records) are never read.
class VarreduraParaCopia : public EventosXML {
public:
    explicit VarreduraParaCopia(EscritaCopia& escrita) : escrita_(escrita) {}
    void inicio(QStringView nome) override {
        ++profundidade_;
        escrita_.inicio(nome);
    }
    void texto(QStringView t) override {
        if (profundidade_ > 1) escrita_.texto(t);
    }
    void fim() override {
        --profundidade_;
        escrita_.fim();
    }

private:
    EscritaCopia& escrita_;
    int profundidade_ = 0;
};

// The whole-file check, on the file's bytes as `arquivo` gives them; with
// `escrita`, the elements and texts are written there as they are read (its
// end mark is the caller's). `parar`, when set, ends the check early with a
// meaningless result. The first `pularMarcas` starts and ends, and the texts
// before them, are not written (a quick reading handed them on already).
QString verificar(QIODevice& arquivo, int* qtdeFilhosRaiz, EscritaCopia* escrita,
                  const std::atomic<bool>* parar = nullptr, qint64 pularMarcas = 0) {
    const std::unique_ptr<QIODevice> convertido = fonte(arquivo);
    QXmlStreamReader xml(convertido ? convertido.get() : &arquivo);
    int profundidade = 0, filhos = 0, raizes = 0;
    while (!xml.atEnd()) {
        if (parar && parar->load(std::memory_order_relaxed)) return QString();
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
            if (escrita && !pular(pularMarcas)) escrita->inicio(xml.name());
            break;
        case QXmlStreamReader::EndElement:
            --profundidade;
            if (escrita && !pular(pularMarcas)) escrita->fim();
            break;
        case QXmlStreamReader::Characters:
        case QXmlStreamReader::EntityReference:
            // Text between the records is never read.
            if (escrita && profundidade > 1 && pularMarcas == 0) escrita->texto(xml.text());
            break;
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

} // namespace

// ---- Reading on a thread of its own --------------------------------------------
// The thread checks the file and writes its elements and texts as the copy
// does, in blocks handed over through a short queue: the reader takes them as
// it reads the records, the thread stays at most the queue's length ahead.
// The thread also builds the records below the root (EscritaCopia with
// `construir`), so that the importing thread mostly writes rows; a record too
// large to build comes as events with its parts built (a price table's items).
struct LeitorXML::Paralelo {
    struct Bloco {
        QByteArray dados;
        std::vector<NoXML> prontos;  // the records its marks stand for
        qint64 lidos;  // bytes of the file read when the block was made
    };
    struct Parado {};

    LeituraParalela opcoes;
    qint64 tamanho = 0;
    std::function<void(qint64, qint64)> aoAvancar;

    std::mutex m;
    std::condition_variable temBloco, temEspaco;
    std::deque<Bloco> fila;
    std::atomic<bool> parar{false};
    bool descartar = false;   // the reader wants only the outcome
    bool terminado = false;   // the thread has nothing more to hand over
    QString erro, hash;       // its outcome, once terminado
    bool fimLido = false;     // the reader took the end mark
    std::vector<NoXML> devolvidos;  // records given back, freed by the thread
    std::thread thread;

    ~Paralelo() {
        parar = true;
        { const std::lock_guard l(m); }  // a waiting thread sees it
        temEspaco.notify_all();
        if (thread.joinable()) thread.join();
    }

    // (thread) Hands a block over, waiting while the queue is full.
    void entregar(QByteArray& dados, std::vector<NoXML>& prontos, qint64 lidos) {
        std::unique_lock l(m);
        temEspaco.wait(l, [this] {
            return parar.load() || descartar || fila.size() < static_cast<size_t>(opcoes.blocosNaFila);
        });
        if (parar.load()) throw Parado{};
        if (descartar) return;
        fila.push_back({std::move(dados), std::move(prontos), lidos});
        std::vector<NoXML> livres;
        livres.swap(devolvidos);
        l.unlock();
        temBloco.notify_one();
    }

    // (reader) Records done with, for the thread to free with its next block.
    void devolver(std::vector<NoXML>& nos) {
        const std::lock_guard l(m);
        if (devolvidos.empty()) devolvidos.swap(nos);
        else std::move(nos.begin(), nos.end(), std::back_inserter(devolvidos));
        nos.clear();
    }

    void rodar(const QString& caminho) {
        QString sErro, sHash;
        try {
            std::unique_ptr<QFile> f = abrir(caminho);
            auto contada = std::make_unique<LeituraContada>(f.get(), opcoes.hash);
            EscritaCopia escrita(
                [&](QByteArray& b, std::vector<NoXML>& prontos) {
                    entregar(b, prontos, contada->lidos());
                    return true;
                },
                opcoes.bytesPorBloco, true);
            // The company's files are read by the quick reading; where it
            // gives up (anything outside its subset, or a fault), the file is
            // read again from its start by the full reader, which goes on
            // past what was handed on and tells the fault as the check does.
            Varredura v;
            {
                const std::unique_ptr<QIODevice> convertido = fonte(*contada);
                VarreduraParaCopia destino(escrita);
                v = VarrerXML(convertido ? *convertido : *contada, destino, kProfundidadeMaximaArquivo, &parar);
            }
            if (parar.load()) throw Parado{};
            if (!v.completa) {
                contada.reset();
                f = abrir(caminho);
                contada = std::make_unique<LeituraContada>(f.get(), opcoes.hash);
                sErro = verificar(*contada, nullptr, &escrita, &parar, v.marcas);
                if (parar.load()) throw Parado{};
            }
            if (sErro.isEmpty()) {
                sHash = contada->hash();
                escrita.terminar();
            }
        } catch (const Parado&) {
        } catch (const std::exception& e) {
            sErro = mensagemDe(e);
        }
        {
            const std::lock_guard l(m);
            erro = sErro;
            hash = sHash;
            terminado = true;
        }
        temBloco.notify_all();
    }

    // (reader) The next block; empty at the end. Throws ErroArquivoXML once
    // the blocks before the file's fault are taken. The block's records go
    // to the end of `prontos`.
    QByteArray tomar(std::deque<NoXML>& prontos) {
        std::unique_lock l(m);
        temBloco.wait(l, [this] { return !fila.empty() || terminado; });
        if (fila.empty()) {
            if (!erro.isEmpty()) throw ErroArquivoXML(erro);
            return {};
        }
        Bloco b = std::move(fila.front());
        fila.pop_front();
        l.unlock();
        temEspaco.notify_one();
        if (aoAvancar) aoAvancar(b.lidos, tamanho);
        std::move(b.prontos.begin(), b.prontos.end(), std::back_inserter(prontos));
        return std::move(b.dados);
    }
};

LeitorXML::LeitorXML(const QString& sCaminho) : arquivo_(abrir(sCaminho)), fonte_(fonte(*arquivo_)) {
    xml_.setDevice(fonte_ ? fonte_.get() : arquivo_.get());
    if (!xml_.readNextStartElement()) {
        conferir();
        throw ErroXML(QStringLiteral("Documento sem elemento raiz"));
    }
    nome_ = xml_.name();
}

LeitorXML::LeitorXML(QIODevice* copia) : copia_(copia) {
    copia_->seek(0);
    for (;;) {
        const Evento e = proximo();
        if (e == Evento::Inicio) return;
        if (e != Evento::Texto) throw ErroXML(QStringLiteral("Documento sem elemento raiz"));
    }
}

LeitorXML::~LeitorXML() = default;

void LeitorXML::conferir() {
    if (xml_.hasError()) throw ErroXML(mensagemXML(xml_));
}

ErroXML LeitorXML::erroPosicao(const QString& motivo) const {
    // The copy has no lines: the file was read whole before, and the place
    // was the file's.
    if (copia_ || paralelo_) return ErroXML(motivo);
    return ErroXML(QStringLiteral("%1 (linha %2, coluna %3)").arg(motivo).arg(xml_.lineNumber()).arg(xml_.columnNumber()));
}

LeitorXML::Evento LeitorXML::proximo() {
    if (temPronto_) {
        // Going into the ready record just reached: its text, then its
        // children as ready records, then its end.
        temPronto_ = false;
        dentro_.push_back({std::move(pronto_)});
    }
    if (!dentro_.empty()) {
        Dentro& d = dentro_.back();
        if (!d.textoDado) {
            d.textoDado = true;
            if (!d.no.texto.isEmpty()) {
                texto_ = d.no.texto;
                return Evento::Texto;
            }
        }
        if (d.proximo < d.no.filhos.size()) {
            pronto_ = std::move(d.no.filhos[d.proximo++]);
            temPronto_ = true;
            nome_ = pronto_.nome;
            return Evento::Pronto;
        }
        dentro_.pop_back();
        return Evento::Fim;
    }
    return copia_ || paralelo_ ? proximoCopia() : proximoXml();
}

LeitorXML::Evento LeitorXML::proximoXml() {
    for (;;) {
        if (xml_.atEnd()) {
            conferir();
            return Evento::FimDocumento;
        }
        switch (xml_.readNext()) {
        case QXmlStreamReader::StartElement: nome_ = xml_.name(); return Evento::Inicio;
        case QXmlStreamReader::Characters:
        case QXmlStreamReader::EntityReference: texto_ = xml_.text(); return Evento::Texto;
        case QXmlStreamReader::EndElement: return Evento::Fim;
        case QXmlStreamReader::EndDocument: return Evento::FimDocumento;
        case QXmlStreamReader::Invalid: conferir(); return Evento::FimDocumento;
        default: break;
        }
    }
}

bool LeitorXML::encher(qsizetype n) {
    if (janela_.size() - pos_ >= n) return true;
    // What is left is moved to the front (the views of the last event are
    // used up by then) and more is read after it.
    janela_.remove(0, pos_);
    pos_ = 0;
    while (janela_.size() < n) {
        QByteArray bloco = paralelo_ ? paralelo_->tomar(prontos_) : copia_->read(std::max<qint64>(1 << 20, n - janela_.size()));
        if (bloco.isEmpty()) return false;
        // (A block ends at the end of an event: most often it simply takes
        // the place of the one used up.)
        if (janela_.isEmpty()) janela_ = std::move(bloco);
        else janela_.append(bloco);
    }
    return true;
}

LeitorXML::Evento LeitorXML::proximoCopia() {
    auto inteiro = [this] {
        quint32 v;
        std::memcpy(&v, janela_.constData() + pos_, sizeof v);
        pos_ += sizeof v;
        return v;
    };
    // (Made only when thrown: this runs for every element and text.)
    const auto truncada = [] { return ErroXML(QStringLiteral("Cópia do arquivo incompleta")); };
    for (;;) {
        if (!encher(1)) throw truncada();
        const char tipo = janela_[pos_++];
        switch (tipo) {
        case kNome: {
            if (!encher(8)) throw truncada();
            const quint32 id = inteiro();
            const quint32 n = inteiro();
            if (!encher(qsizetype(n) * 2)) throw truncada();
            if (id != nomesCopia_.size()) throw truncada();
            nomesCopia_.push_back(
                QString(reinterpret_cast<const QChar*>(janela_.constData() + pos_), static_cast<qsizetype>(n)));
            pos_ += qsizetype(n) * 2;
            continue;
        }
        case kInicio: {
            if (!encher(4)) throw truncada();
            const quint32 id = inteiro();
            if (id >= nomesCopia_.size()) throw truncada();
            nomeCopia_ = &nomesCopia_[id];
            nome_ = *nomeCopia_;
            return Evento::Inicio;
        }
        case kTexto: {
            if (!encher(4)) throw truncada();
            const quint32 n = inteiro();
            if (!encher(qsizetype(n) * 2)) throw truncada();
            texto_ = QStringView(reinterpret_cast<const char16_t*>(janela_.constData() + pos_), static_cast<qsizetype>(n));
            pos_ += qsizetype(n) * 2;
            return Evento::Texto;
        }
        case kFim: return Evento::Fim;
        case kPronto:
            if (prontos_.empty()) throw truncada();
            pronto_ = std::move(prontos_.front());
            prontos_.pop_front();
            temPronto_ = true;
            nome_ = pronto_.nome;
            return Evento::Pronto;
        case kFimDocumento:
            --pos_;
            if (paralelo_) paralelo_->fimLido = true;
            return Evento::FimDocumento;
        default: throw truncada();
        }
    }
}

bool LeitorXML::proximoFilho() {
    for (;;) {
        switch (proximo()) {
        case Evento::Inicio:
        case Evento::Pronto: return true;
        case Evento::Fim: return false;
        case Evento::Texto: break;
        case Evento::FimDocumento: return false;
        }
    }
}

QString LeitorXML::nome(QStringView sNome) {
    // The same few names come back in every record: one copy of each is kept
    // and shared instead of a new text per element.
    QString& s = nomes_[qHash(sNome) % nomes_.size()];
    if (s != sNome) s = sNome.toString();
    return s;
}

namespace {
// Levels of a record (1 for one without children) and characters of its texts.
size_t altura(const NoXML& no) {
    size_t h = 0;
    for (const NoXML& f : no.filhos) h = std::max(h, altura(f));
    return h + 1;
}
qsizetype tamanhoTexto(const NoXML& no) {
    qsizetype t = no.texto.size();
    for (const NoXML& f : no.filhos) t += tamanhoTexto(f);
    return t;
}
} // namespace

NoXML LeitorXML::lerElemento() {
    // Without recursion: the elements are kept in a list of their own, the
    // open ones marked, bounded, so that no nesting can exhaust the thread's
    // stack. A closed element's children are the elements after it in the
    // list: they go into it at once, in a vector of their exact size.
    if (temPronto_) {
        // Built by the reading thread, within the bounds below.
        temPronto_ = false;
        return std::move(pronto_);
    }
    const bool daCopia = copia_ || paralelo_;
    auto novo = [&] {
        plano_.emplace_back();
        plano_.back().nome = daCopia ? *nomeCopia_ : nome(nome_);
        abertos_.push_back(plano_.size() - 1);
    };
    plano_.clear();
    abertos_.clear();
    novo();
    qsizetype tamanho = 0;
    for (;;) {
        switch (proximo()) {
        case Evento::Inicio:
            if (abertos_.size() >= kProfundidadeMaximaRegistro)
                throw erroPosicao(QStringLiteral("Elementos aninhados demais (mais de %1 níveis)").arg(kProfundidadeMaximaRegistro));
            novo();
            break;
        case Evento::Pronto: {
            // A child built whole by the reading thread: the same bounds as
            // if it had been read here.
            temPronto_ = false;
            if (abertos_.size() + altura(pronto_) > kProfundidadeMaximaRegistro)
                throw erroPosicao(QStringLiteral("Elementos aninhados demais (mais de %1 níveis)").arg(kProfundidadeMaximaRegistro));
            if ((tamanho += tamanhoTexto(pronto_)) > kTamanhoMaximoRegistro)
                throw erroPosicao(
                    QStringLiteral("Registro com texto grande demais (mais de %1 MB)").arg(kTamanhoMaximoRegistro >> 20));
            plano_.push_back(std::move(pronto_));
            break;
        }
        case Evento::Texto:
            // A record is a few fields of short text; one holding megabytes is
            // refused before it fills the memory.
            if ((tamanho += texto_.size()) > kTamanhoMaximoRegistro)
                throw erroPosicao(
                    QStringLiteral("Registro com texto grande demais (mais de %1 MB)").arg(kTamanhoMaximoRegistro >> 20));
            plano_[abertos_.back()].texto += texto_;
            break;
        case Evento::Fim: {
            const size_t i = abertos_.back();
            abertos_.pop_back();
            if (plano_.size() > i + 1) {
                std::vector<NoXML>& filhos = plano_[i].filhos;
                filhos.reserve(plano_.size() - i - 1);
                std::move(plano_.begin() + static_cast<std::ptrdiff_t>(i) + 1, plano_.end(), std::back_inserter(filhos));
                plano_.resize(i + 1);
            }
            if (abertos_.empty()) return std::move(plano_.front());
            break;
        }
        case Evento::FimDocumento: conferir(); throw ErroXML(QStringLiteral("Fim inesperado do documento"));
        }
    }
}

namespace {
// Whether none of the record's texts is shared with a text kept elsewhere (a
// cache of the import may hold one): only such a record is freed by the
// reading thread, so that a shared text is never let go of on two threads.
// (Element names are the reading thread's own, shared by all its records.)
bool textosSoDoRegistro(const NoXML& no) {
    if (no.texto.capacity() > 0 && !no.texto.isDetached()) return false;
    for (const NoXML& f : no.filhos)
        if (!textosSoDoRegistro(f)) return false;
    return true;
}
} // namespace

void LeitorXML::devolver(NoXML&& no) {
    if (!paralelo_ || !textosSoDoRegistro(no)) return;
    devolvidos_.push_back(std::move(no));
    if (devolvidos_.size() >= 512) paralelo_->devolver(devolvidos_);
}

void LeitorXML::pular() {
    if (temPronto_) {
        temPronto_ = false;
        return;
    }
    int profundidade = 1;
    while (profundidade > 0) {
        switch (proximo()) {
        case Evento::Inicio: ++profundidade; break;
        case Evento::Fim: --profundidade; break;
        case Evento::Texto:
        case Evento::Pronto: break;
        case Evento::FimDocumento: conferir(); throw ErroXML(QStringLiteral("Fim inesperado do documento"));
        }
    }
}

void LeitorXML::terminar() {
    if (copia_ || paralelo_) {
        // The rest of the copy up to its end mark (a copy cut short has none).
        int profundidade = 0;
        for (;;) {
            switch (proximo()) {
            case Evento::Inicio: ++profundidade; break;
            case Evento::Fim:
                if (--profundidade < -1) throw ErroXML(QStringLiteral("Cópia do arquivo incompleta"));
                break;
            case Evento::Texto:
            case Evento::Pronto: break;
            case Evento::FimDocumento: return;
            }
        }
    }
    while (!xml_.atEnd()) xml_.readNext();
    conferir();
}

QString VerificarXML(const QString& sCaminho, int* qtdeFilhosRaiz, QIODevice* copia) {
    std::unique_ptr<QFile> f = abrir(sCaminho);
    std::optional<EscritaCopia> escrita;
    if (copia) escrita.emplace(copia);
    const QString erro = verificar(*f, qtdeFilhosRaiz, escrita ? &*escrita : nullptr);
    if (!erro.isEmpty()) return erro;
    if (escrita && !escrita->terminar())
        return QStringLiteral("Não foi possível gravar a cópia de trabalho do arquivo: ") + copia->errorString();
    return QString();
}

LeitorXML::LeitorXML(const QString& sCaminho, const LeituraParalela& paralela) : paralelo_(std::make_unique<Paralelo>()) {
    paralelo_->opcoes = paralela;
    paralelo_->opcoes.blocosNaFila = std::max(1, paralela.blocosNaFila);
    paralelo_->tamanho = QFileInfo(sCaminho).size();
    paralelo_->thread = std::thread([p = paralelo_.get(), sCaminho] { p->rodar(sCaminho); });
    for (;;) {
        const Evento e = proximo();
        if (e == Evento::Inicio) return;
        if (e != Evento::Texto) throw ErroXML(QStringLiteral("Documento sem elemento raiz"));
    }
}

QString LeitorXML::hash() const {
    if (!paralelo_ || !paralelo_->fimLido) return QString();
    Paralelo& p = *paralelo_;
    std::unique_lock l(p.m);
    p.temBloco.wait(l, [&p] { return p.terminado; });
    return p.hash;
}

QString LeitorXML::erroDoArquivo() {
    if (!paralelo_) return QString();
    Paralelo& p = *paralelo_;
    std::unique_lock l(p.m);
    p.descartar = true;
    p.fila.clear();
    p.temEspaco.notify_all();
    p.temBloco.wait(l, [&p] { return p.terminado; });
    return p.erro;
}

void LeitorXML::aoAvancar(std::function<void(qint64, qint64)> f) {
    if (paralelo_) paralelo_->aoAvancar = std::move(f);
}

} // namespace kivaro

namespace kivaro {

int ContarFilhosRaiz(const QString& sCaminho) {
    QFile f(sCaminho);
    if (!f.open(QIODevice::ReadOnly)) return -1;
    // Where the scan is: in text, just after '<', inside a start or end tag
    // (with the quote of an attribute value, if any), or in a construct that
    // ends with a known closing sequence (comment, CDATA, declaration, PI).
    enum class Estado { Texto, AposMenor, AposExclamacao, TagInicio, TagFim, Fechamento };
    Estado estado = Estado::Texto;
    char aspas = 0;
    char anterior = 0;           // the character before, inside a start tag
    QByteArray inicioExcl;       // the characters after "<!", until it is told apart
    const char* fecho = nullptr;  // the closing sequence being looked for
    int fechoLen = 0, casados = 0;
    int profundidade = 0, filhos = 0;
    bool primeiro = true;
    QByteArray bloco;
    for (;;) {
        bloco = f.read(1 << 20);
        if (bloco.isEmpty()) break;
        if (primeiro) {
            primeiro = false;
            const auto b0 = static_cast<unsigned char>(bloco[0]);
            if (b0 == 0xFE || b0 == 0xFF || bloco.left(4).contains('\0')) return -1;
        }
        const char* p = bloco.constData();
        const char* fim = p + bloco.size();
        while (p < fim) {
            const char c = *p++;
            switch (estado) {
            case Estado::Texto:
                if (c == '<') estado = Estado::AposMenor;
                else if (const void* m = std::memchr(p, '<', static_cast<size_t>(fim - p))) p = static_cast<const char*>(m);
                else p = fim;
                break;
            case Estado::AposMenor:
                if (c == '/') {
                    estado = Estado::TagFim;
                } else if (c == '?') {
                    estado = Estado::Fechamento, fecho = "?>", fechoLen = 2, casados = 0;
                } else if (c == '!') {
                    estado = Estado::AposExclamacao;
                    inicioExcl.clear();
                } else {
                    estado = Estado::TagInicio;
                    aspas = 0;
                    anterior = c;
                }
                break;
            case Estado::AposExclamacao:
                inicioExcl += c;
                if (inicioExcl == "--") {
                    estado = Estado::Fechamento, fecho = "-->", fechoLen = 3, casados = 0;
                } else if (inicioExcl == "[CDATA[") {
                    estado = Estado::Fechamento, fecho = "]]>", fechoLen = 3, casados = 0;
                } else if (!QByteArrayLiteral("--").startsWith(inicioExcl) &&
                           !QByteArrayLiteral("[CDATA[").startsWith(inicioExcl)) {
                    // A declaration: up to its '>'.
                    estado = c == '>' ? Estado::Texto : Estado::Fechamento;
                    fecho = ">", fechoLen = 1, casados = 0;
                }
                break;
            case Estado::Fechamento:
                // "-->" and "]]>" begin with a repeated character: a third
                // one ("--->", "]]]>") keeps the two already matched.
                if (c == fecho[casados]) {
                    if (++casados == fechoLen) estado = Estado::Texto;
                } else if (!(fechoLen == 3 && casados == 2 && c == fecho[0])) {
                    casados = c == fecho[0] ? 1 : 0;
                }
                break;
            case Estado::TagFim:
                if (c != '>') {
                    // Straight to the tag's end.
                    const void* m = std::memchr(p, '>', static_cast<size_t>(fim - p));
                    if (!m) {
                        p = fim;
                        break;
                    }
                    p = static_cast<const char*>(m) + 1;
                }
                estado = Estado::Texto;
                if (profundidade > 0) --profundidade;
                break;
            case Estado::TagInicio:
                if (!aspas && c != '>' && c != '"' && c != '\'') {
                    // Straight to the tag's end when no attribute value
                    // (which may hold a '>') comes before it.
                    const char* ate = static_cast<const char*>(std::memchr(p, '>', static_cast<size_t>(fim - p)));
                    const char* lim = ate ? ate : fim;
                    const auto n = static_cast<size_t>(lim - p);
                    if (!std::memchr(p, '"', n) && !std::memchr(p, '\'', n)) {
                        anterior = lim > p ? lim[-1] : c;
                        p = lim;
                        if (!ate) break;
                        ++p;
                        estado = Estado::Texto;
                        if (profundidade == 1) ++filhos;
                        if (anterior != '/') ++profundidade;
                        else if (profundidade == 0) return filhos;  // an empty root
                        break;
                    }
                }
                if (aspas) {
                    if (c == aspas) aspas = 0;
                } else if (c == '"' || c == '\'') {
                    aspas = c;
                } else if (c == '>') {
                    estado = Estado::Texto;
                    if (profundidade == 1) ++filhos;
                    if (anterior != '/') ++profundidade;
                    else if (profundidade == 0) return filhos;  // an empty root
                }
                if (c != '>') anterior = c;
                break;
            }
        }
    }
    return filhos;
}

} // namespace kivaro
