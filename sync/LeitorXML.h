#pragma once

#include "platform/Erro.h"

#include <QFile>
#include <QString>
#include <QStringView>
#include <QXmlStreamReader>
#include <array>
#include <memory>
#include <vector>

namespace kivaro {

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

// Reads a download file element by element (QXmlStreamReader underneath), so
// that memory stays at the size of one record whatever the file's size. It
// reads either the XML file itself or the copy of its elements and texts that
// VerificarXML wrote while checking it (no XML left to decode: an import reads
// that copy inside its transaction, so that the write lock is held only for
// the writing).
class LeitorXML {
public:
    // Opens the file and moves to the root element. Throws ErroXML.
    explicit LeitorXML(const QString& sCaminho);
    // Reads the copy written by VerificarXML (from its start) and moves to the
    // root element. Not owned.
    explicit LeitorXML(QIODevice* copia);
    ~LeitorXML();

    // The next child element of the element the reader is in (at first the
    // root); false when that element ends. Throws ErroXML.
    bool proximoFilho();
    // Name of the element just reached by proximoFilho.
    QStringView nome() const { return nome_; }
    // Reads the element just reached, whole, with its children.
    NoXML lerElemento();
    // Skips the element just reached.
    void pular();
    // Checks that the rest of the file is well formed.
    void terminar();

private:
    enum class Evento { Inicio, Texto, Fim, FimDocumento };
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
    // The current event's name and text.
    QStringView nome_;
    QStringView texto_;
};

// Walks the whole file once. Empty text when it is well-formed XML with one
// root element and no document type declaration; otherwise the reason with
// line and column. `qtdeFilhosRaiz` receives the number of the root's child
// elements. With `copia`, the elements and texts are written there as they
// are read, for a LeitorXML to read again without decoding the XML (what is
// written is meaningless when the file is refused).
QString VerificarXML(const QString& sCaminho, int* qtdeFilhosRaiz = nullptr, QIODevice* copia = nullptr);

} // namespace kivaro
