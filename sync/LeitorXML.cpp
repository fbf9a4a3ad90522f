#include "sync/LeitorXML.h"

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

QString mensagemXML(const QXmlStreamReader& xml) {
    QString motivo;
    switch (xml.error()) {
    case QXmlStreamReader::PrematureEndOfDocumentError:
        motivo = QStringLiteral("Fim inesperado do documento");
        break;
    case QXmlStreamReader::NotWellFormedError:
        motivo = QStringLiteral("XML malformado: ") + xml.errorString();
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

} // namespace

LeitorXML::LeitorXML(const QString& sCaminho) : arquivo_(abrir(sCaminho)) {
    xml_.setDevice(arquivo_.get());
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
    QXmlStreamReader xml(f.get());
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
        default: break;
        }
    }
    if (qtdeFilhosRaiz) *qtdeFilhosRaiz = filhos;
    if (xml.hasError()) return mensagemXML(xml);
    if (raizes == 0) return QStringLiteral("Documento sem elemento raiz");
    return QString();
}

} // namespace kivaro
