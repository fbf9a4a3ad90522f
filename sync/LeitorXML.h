#pragma once

#include "platform/Erro.h"

#include <QCryptographicHash>
#include <QFile>
#include <QString>
#include <QStringView>
#include <QXmlStreamReader>
#include <array>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

namespace kivaro {

// Two texts of the same characters (a null text is the empty one), compared
// in place: the names and codes compared for every record imported are a
// few characters long.
inline bool mesmoTexto(QStringView a, QStringView b) {
    if (a.size() != b.size()) return false;
    const char16_t* x = a.utf16();
    const char16_t* y = b.utf16();
    for (qsizetype i = 0; i < a.size(); ++i)
        if (x[i] != y[i]) return false;
    return true;
}

// One element of a download file: its name, its own text and its child
// elements. A record is read whole into one of these; the file never is.
struct NoXML {
    QString nome;
    QString texto;
    std::vector<NoXML> filhos;

    // The first child of that name, or nullptr.
    const NoXML* filho(QStringView sNome) const;
    // The text of the first child of that name; empty when there is none.
    QString valor(QStringView sNome) const;
    bool tem(QStringView sNome) const { return filho(sNome) != nullptr; }
    // Index of the first child of that name, -1 when there is none.
    int indice(QStringView sNome) const;
};

// The hash that recognises a download file already imported (a file
// committed by a run cut short before deleting it): BLAKE2b-256, as strong as
// SHA-256 and a few times faster. A record of another hash only means the
// file is imported again, which changes nothing.
inline constexpr QCryptographicHash::Algorithm kHashArquivos = QCryptographicHash::Blake2b_256;

// Download files are a root, records and their fields, a few levels deep; a
// file nested deeper is refused instead of being read.
inline constexpr int kProfundidadeMaximaArquivo = 64;
inline constexpr std::size_t kProfundidadeMaximaRegistro = 62;
// Characters of text one record may hold in all.
inline constexpr qsizetype kTamanhoMaximoRegistro = 8 << 20;

// A download file that is not well-formed XML (or cannot be read).
class ErroXML : public Erro {
public:
    using Erro::Erro;
};

// The file's own refusal by the whole-file check (not well-formed, a document
// type, nested too deep, no root element, unreadable), with its line and
// column: what VerificarXML would have said of it.
class ErroArquivoXML : public ErroXML {
public:
    using ErroXML::ErroXML;
};

// How a LeitorXML reads a file on a thread of its own: the thread checks the
// whole file as VerificarXML does and decodes it into blocks of elements and
// texts, at most `blocosNaFila` ahead of the records being read.
struct LeituraParalela {
    qsizetype bytesPorBloco = 256 << 10;
    int blocosNaFila = 8;
    // The hash of the file's bytes, taken as they are read (see hash()).
    bool hash = true;
};

// Reads a download file element by element (QXmlStreamReader underneath), so
// that memory stays at the size of one record whatever the file's size. It
// reads the XML file itself; the copy of its elements and texts that
// VerificarXML wrote while checking it; or the file checked and decoded by a
// thread of its own while the records are read (an import writes its rows
// while the next ones are being decoded, and memory stays at a few blocks).
class LeitorXML {
public:
    // Opens the file and moves to the root element. Throws ErroXML.
    explicit LeitorXML(const QString& sCaminho);
    // Reads the copy written by VerificarXML (from its start) and moves to the
    // root element. Not owned.
    explicit LeitorXML(QIODevice* copia);
    // Starts the thread that checks and decodes the file and moves to the
    // root element. A refusal of the file is thrown as ErroArquivoXML when the
    // reading reaches the place of the fault (the records before it have been
    // handed out by then), or told by erroDoArquivo().
    LeitorXML(const QString& sCaminho, const LeituraParalela& paralela);
    // Stops the thread, if any, wherever it is.
    ~LeitorXML();
    LeitorXML(const LeitorXML&) = delete;
    LeitorXML& operator=(const LeitorXML&) = delete;

    // The next child element of the element the reader is in (at first the
    // root); false when that element ends. Throws ErroXML.
    bool proximoFilho();
    // Name of the element just reached by proximoFilho.
    QStringView nome() const { return nome_; }
    // Reads the element just reached, whole, with its children.
    NoXML lerElemento();
    // Takes back a record read, done with: read on a thread of its own, the
    // thread that built the record frees it, so that the importing thread
    // spends nothing on it (elsewhere, or when one of its texts is still
    // shared with a text kept by the caller, it is simply freed here).
    void devolver(NoXML&& no);
    // Skips the element just reached.
    void pular();
    // Checks that the rest of the file is well formed.
    void terminar();

    // Read on a thread of its own: the hash of the file's bytes
    // (kHashArquivos) in hexadecimal, once terminar() has returned; empty before.
    QString hash() const;
    // Read on a thread of its own: lets the thread check the rest of the file
    // (dropping what it decodes) and gives its refusal; empty when the file
    // is well formed. For a failure met while reading: a malformed file is
    // reported as such, whatever its records made of it before.
    QString erroDoArquivo();
    // Read on a thread of its own: called each time a block is taken, with the
    // bytes of the file checked up to its end and the file's size.
    void aoAvancar(std::function<void(qint64 lidos, qint64 total)> f);

private:
    // Pronto: an element handed whole as a record built by the reading
    // thread (pronto_), standing for its start, content and end.
    enum class Evento { Inicio, Texto, Fim, FimDocumento, Pronto };
    Evento proximo();
    Evento proximoXml();
    Evento proximoCopia();
    bool encher(qsizetype n);
    void conferir();
    QString nome(QStringView sNome);
    ErroXML erroPosicao(const QString& motivo) const;

    std::unique_ptr<QFile> arquivo_;
    // What the reader reads: the file, or the file re-encoded (see LeitorXML.cpp).
    std::unique_ptr<QIODevice> fonte_;
    QXmlStreamReader xml_;
    std::array<QString, 64> nomes_;
    // The copy: its device, a window of its bytes and the element names by number.
    QIODevice* copia_ = nullptr;
    QByteArray janela_;
    qsizetype pos_ = 0;
    std::vector<QString> nomesCopia_;
    // The current event's name and text (read from the copy or the thread's
    // blocks, the name is also one of nomesCopia_).
    QStringView nome_;
    QStringView texto_;
    const QString* nomeCopia_ = nullptr;
    // lerElemento's work space, kept between records: the elements read and
    // not yet placed in their parent, and the open ones among them.
    std::vector<NoXML> plano_;
    std::vector<size_t> abertos_;
    // Records built by the reading thread: those of the blocks taken and not
    // yet reached, the one just reached, and those gone into (their
    // children are handed out one by one).
    std::deque<NoXML> prontos_;
    NoXML pronto_;
    bool temPronto_ = false;
    struct Dentro {
        NoXML no;
        size_t proximo = 0;
        bool textoDado = false;
    };
    std::vector<Dentro> dentro_;
    // Records given back, not yet handed to the thread.
    std::vector<NoXML> devolvidos_;
    // The thread reading the file (see LeitorXML.cpp).
    struct Paralelo;
    std::unique_ptr<Paralelo> paralelo_;
};

// Walks the whole file once. Empty text when it is well-formed XML with one
// root element and no document type declaration; otherwise the reason with
// line and column. `qtdeFilhosRaiz` receives the number of the root's child
// elements. With `copia`, the elements and texts are written there as they
// are read, for a LeitorXML to read again without decoding the XML (what is
// written is meaningless when the file is refused).
QString VerificarXML(const QString& sCaminho, int* qtdeFilhosRaiz = nullptr, QIODevice* copia = nullptr);

// The number of the root's child elements, counted from the file's bytes
// alone (tags, comments, CDATA sections and processing instructions told
// apart; nothing decoded or checked), so that the import's progress bar can
// have its maximum before the file is read for its records. -1 when the file
// cannot be read or is not in an encoding whose markup is ASCII (UTF-16).
// Only a count: what a malformed file holds is left to the reading.
int ContarFilhosRaiz(const QString& sCaminho);

} // namespace kivaro
