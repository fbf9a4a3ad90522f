/*
 * Converts values to and from the text form of synchronisation XML files, and checks such files.
 * StringXML escapes and replaces characters, and DecodificaEscapesXML undoes only the five
 * escapes. CoalesceXML and FloatNullXML give numbers a "." separator or a default, while
 * FormatDataXML and DataXML write and read dates. ValidarXML parses a file with pugixml, turns the
 * parser's status into a message and places it at a line and column with linhaColuna.
 */
#include "common/UFuncoesXML.h"

#include "common/ErroConversao.h"
#include "common/UFuncoesTexto.h"

#include <QFile>
#include <pugixml.hpp>

namespace kivaro {

QString StringXML(const QString& sTexto, int CopyAte) {
    // In this order: "&" first, so that the entities brought in after it are
    // not escaped again.
    static const struct {
        const char16_t* de;
        const char16_t* para;
    } trocas[] = {
        {u"&", u"&amp;"}, {u"<", u"&lt;"},  {u">", u"&gt;"}, {u"\"", u"&quot;"}, {u"'", u"&apos;"},
        {u"\u00B4", u" "}, {u"`", u" "},     {u",", u"."},     {u"\u00BA", u"."},  {u"\u00A8", u"."},
        {u"\u00AA", u"."}, {u"\u00E6", u" "}, {u"\u00C6", u" "}, {u"\u00F8", u" "}, {u"\u00A3", u" "},
        {u"\u00D8", u" "}, {u"\u0192", u" "}, {u"\u00BF", u" "}, {u"\u00AE", u" "}, {u"\u00BD", u" "},
        {u"\u00BC", u" "}, {u"\u00DF", u" "}, {u"\u00B5", u" "}, {u"\u00FE", u" "}, {u"\u00FD", u" "},
        {u"\u00DD", u" "}, {u"{", u"("},     {u"}", u")"},     {u"[", u"("},       {u"]", u")"},
    };
    QString r = sTexto;
    // Each pair is applied over the whole text before the next one. The entities contain no comma,
    // brace or other replaced character, so later pairs leave them intact.
    for (const auto& t : trocas) r.replace(QString::fromUtf16(t.de), QString::fromUtf16(t.para));
    // The cut counts characters of the escaped text, so each "&" uses five of them.
    if (CopyAte > 0) r.truncate(CopyAte);
    // Text made only of spaces, whether before or after the cut, also gives "NULL".
    if (r.trimmed().isEmpty()) return QStringLiteral("NULL");
    return r;
}

QString CoalesceXML(const QString& sValor, const QString& sCaractere) {
    if (sValor.isEmpty()) return sCaractere;
    // The replacement is shorter than the search text, so each comma is replaced exactly once.
    return SubstituiCaractere(sValor, QStringLiteral(","), QStringLiteral("."));
}

QString FloatNullXML(const QString& sValor) { return CoalesceXML(sValor, QStringLiteral("NULL")); }

// An invalid date-time becomes a null date, so both overloads answer an empty text for it.
QString FormatDataXML(const QDateTime& Data) { return FormatDataXML(Data.isValid() ? Data.date() : QDate()); }

QString FormatDataXML(const QDate& Data) {
    return Data.isValid() ? Data.toString(QStringLiteral("yyyy-MM-dd")) : QString();
}

QDateTime DataXML(const QString& sData) {
    if (sData.isEmpty()) return QDateTime();
    QString t = sData.trimmed();
    // Day/month/year first; anything else is taken as year-month-day.
    const QDate dma = QDate::fromString(t, QStringLiteral("d/M/yyyy"));
    if (dma.isValid()) t = dma.toString(QStringLiteral("yyyy-MM-dd"));
    // A part that is not a number counts as 0.
    auto parte = [&](qsizetype inicio, qsizetype n) {
        const QString p = t.mid(inicio, n);
        if (p.isEmpty()) return 0;
        int v = 0;
        for (QChar c : p) {
            if (c.unicode() < u'0' || c.unicode() > u'9') return 0;
            v = v * 10 + (c.unicode() - u'0');
        }
        return v;
    };
    // The year is read at 0–3, the month at 5–6 and the day at 8–9. The separators and anything
    // after the day, such as a time, are never looked at. A short or non-numeric part gives 0,
    // which makes the date invalid and raises the exception.
    const QDate data(parte(0, 4), parte(5, 2), parte(8, 2));
    if (!data.isValid()) throw ErroConversao(QStringLiteral("'%1' não é uma data válida").arg(sData));
    return QDateTime(data, QTime(0, 0));
}

namespace {
QString mensagemParser(const pugi::xml_parse_result& r) {
    switch (r.status) {
    case pugi::status_bad_pi: return QStringLiteral("Instrução de processamento ou declaração XML malformada");
    case pugi::status_bad_comment: return QStringLiteral("Comentário malformado");
    case pugi::status_bad_cdata: return QStringLiteral("Seção CDATA malformada");
    case pugi::status_bad_doctype: return QStringLiteral("Declaração DOCTYPE malformada");
    case pugi::status_bad_pcdata: return QStringLiteral("Texto malformado");
    case pugi::status_bad_start_element: return QStringLiteral("Marca de início de elemento malformada");
    case pugi::status_bad_attribute: return QStringLiteral("Atributo malformado");
    case pugi::status_bad_end_element: return QStringLiteral("Marca de fim de elemento malformada");
    case pugi::status_end_element_mismatch:
        return QStringLiteral("A marca de fim não corresponde à marca de início");
    case pugi::status_append_invalid_root: return QStringLiteral("Nó raiz inválido");
    case pugi::status_no_document_element: return QStringLiteral("O documento não tem elemento raiz");
    default: return QString::fromUtf8(r.description());
    }
}

// Line and column (from 1) of a byte offset.
std::pair<int, int> linhaColuna(const QByteArray& dados, qsizetype offset) {
    int linha = 1, coluna = 1;
    // The loop stops at the offset or at the end of the data, whichever comes first.
    for (qsizetype i = 0; i < offset && i < dados.size(); ++i) {
        if (dados[i] == '\n') {
            ++linha;
            coluna = 1;
        } else if ((static_cast<unsigned char>(dados[i]) & 0xC0) != 0x80) {
            ++coluna;
        }
    }
    return {linha, coluna};
}
} // namespace

QString ValidarXML(const QString& sArquivo) {
    QFile f(sArquivo);
    if (!f.open(QIODevice::ReadOnly))
        throw Erro(QStringLiteral("Não foi possível ler o arquivo %1: %2").arg(sArquivo, f.errorString()));
    const QByteArray dados = f.readAll();
    // Entities outside the document are never fetched: only the file itself counts.
    pugi::xml_document doc;
    const pugi::xml_parse_result r =
        doc.load_buffer(dados.constData(), static_cast<std::size_t>(dados.size()), pugi::parse_default | pugi::parse_declaration);
    qsizetype offset = -1;
    QString mensagem;
    // Memory and internal failures are thrown as errors instead of being reported as a problem in
    // the file.
    if (r.status == pugi::status_out_of_memory || r.status == pugi::status_internal_error)
        throw Erro(QStringLiteral("Falha ao ler o XML %1: %2").arg(sArquivo, QString::fromUtf8(r.description())));
    if (!r) {
        mensagem = mensagemParser(r);
        offset = static_cast<qsizetype>(r.offset);
    } else {
        // One root element only.
        int raizes = 0;
        for (pugi::xml_node n = doc.first_child(); n; n = n.next_sibling()) {
            // Only element nodes count, so comments, processing instructions and the declaration
            // are allowed at the top level. Counting stops at the second element, and the message
            // is placed at its position.
            if (n.type() == pugi::node_element && ++raizes == 2) {
                mensagem = QStringLiteral("Só pode haver um elemento raiz no documento");
                offset = static_cast<qsizetype>(n.offset_debug()) - 1;  // the "<" before the name
                break;
            }
        }
    }
    // An empty message means the file is well-formed, and returning here skips the position
    // lookup, so an offset of -1 is never used.
    if (mensagem.isEmpty()) return QString();
    const auto [linha, coluna] = linhaColuna(dados, offset);
    return QStringLiteral("%1 (linha %2, coluna %3)").arg(mensagem).arg(linha).arg(coluna);
}

QString DecodificaEscapesXML(const QString& sTexto) {
    // Text without "&" is returned as it is, without building a new string.
    if (!sTexto.contains(u'&')) return sTexto;
    static const std::pair<QLatin1String, QChar> entidades[] = {
        {QLatin1String("&amp;"), u'&'},  {QLatin1String("&lt;"), u'<'},    {QLatin1String("&gt;"), u'>'},
        {QLatin1String("&quot;"), u'"'}, {QLatin1String("&apos;"), u'\''},
    };
    QString r;
    r.reserve(sTexto.size());
    for (qsizetype i = 0; i < sTexto.size();) {
        bool trocou = false;
        if (sTexto[i] == u'&') {
            for (const auto& [entidade, c] : entidades) {
                // One pass runs left to right and its output is never rescanned, so "&amp;lt;"
                // becomes "&lt;", not "<".
                if (QStringView(sTexto).mid(i).startsWith(entidade)) {
                    r += c;
                    i += entidade.size();
                    trocou = true;
                    break;
                }
            }
        }
        // An "&" that starts none of the listed entities is copied as it is, and the scan goes on
        // after it.
        if (!trocou) r += sTexto[i++];
    }
    return r;
}

} // namespace kivaro
