#pragma once

#include <QIODevice>
#include <QStringView>
#include <atomic>

namespace kivaro {

// What a reading of a document hands on: elements' starts (by name) and
// ends, and the texts inside the root element (character and entity
// references resolved, line ends as "\n").
class EventosXML {
public:
    virtual ~EventosXML() = default;
    virtual void inicio(QStringView nome) = 0;
    virtual void texto(QStringView texto) = 0;
    virtual void fim() = 0;
};

// How a quick reading ended: the whole document read and well formed, or
// given up at a place outside the subset it reads, with the number of
// starts and ends handed on before that place. It gives up at a tag's start,
// and a text is handed on only with the tag after it, so the events handed
// on are exactly the first `marcas` starts and ends of the document and the
// texts before the last of them.
struct Varredura {
    bool completa = false;
    qint64 marcas = 0;
};

// Reads the download files' common form quickly: UTF-8 (with or without a
// byte order mark and XML declaration), elements without attributes or
// namespace prefixes, texts with the five predefined entities and character
// references. Whatever else it meets -- comments, processing instructions,
// CDATA, a document type, attributes, another encoding, anything not well
// formed, more than `profundidadeMaxima` levels, a text of more than a few
// megabytes -- it gives up there, and the caller reads the document again
// with the full XML reader, skipping what was already handed on. It never
// accepts a document the full reader refuses. `parar`, when set, ends the
// reading early (given up).
Varredura VarrerXML(QIODevice& dispositivo, EventosXML& destino, int profundidadeMaxima,
                    const std::atomic<bool>* parar = nullptr);

} // namespace kivaro
