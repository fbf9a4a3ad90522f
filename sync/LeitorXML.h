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
// that memory stays at the size of one record whatever the file's size.
class LeitorXML {
public:
    // Opens the file and moves to the root element. Throws ErroXML.
    explicit LeitorXML(const QString& sCaminho);

    // The next child element of the element the reader is in (at first the
    // root); false when that element ends. Throws ErroXML.
    bool proximoFilho();
    // Name of the element just reached by proximoFilho.
    QStringView nome() const { return xml_.name(); }
    // Reads the element just reached, whole, with its children.
    NoXML lerElemento();
    // Skips the element just reached.
    void pular();
    // Checks that the rest of the file is well formed.
    void terminar();

private:
    void conferir();
    QString nome(QStringView sNome);

    std::unique_ptr<QFile> arquivo_;
    // What the reader reads: the file, or the file re-encoded (see LeitorXML.cpp).
    std::unique_ptr<QIODevice> fonte_;
    QXmlStreamReader xml_;
    std::array<QString, 64> nomes_;
};

// Walks the whole file once. Empty text when it is well-formed XML with one
// root element and no document type declaration; otherwise the reason with
// line and column. `qtdeFilhosRaiz`
// receives the number of the root's child elements.
QString VerificarXML(const QString& sCaminho, int* qtdeFilhosRaiz = nullptr);

} // namespace kivaro
