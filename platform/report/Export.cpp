/*
 * Writes prepared report pages to files and storage. exportFilters and filterByExtension offer
 * each format as an ExportFilter, which forwards to exportPdf, exportXlsx, exportRtf or
 * exportHtml. Each exporter first clamps the page range, then writes pages first to last in order.
 * RTF and HTML take their layout from tableRows, which turns a page's positioned texts into rows
 * of cells. writePages and readPages store a PreparedReport in a binary stream and load it back,
 * and excelNumberFormat turns a display format into a spreadsheet number format.
 */
#include "platform/report/Export.h"

#include "platform/Erro.h"

#include <QDataStream>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <map>

namespace kivaro::report {

namespace {

// Clamps the 1-based range to the report, so first 0 and last 99 on a 3-page report become 1 and
// 3; a range that ends with first greater than last makes the exporters' page loops write nothing.
void limitar(const PreparedReport& r, int& first, int& last) {
    first = std::max(1, first);
    last = std::min(r.pageCount(), last);
}

// Reports the failure with the absolute path, so the user sees where the write was attempted, and
// never returns.
[[noreturn]] void falhaGravar(const QString& path, const QString& motivo) {
    throw Erro(QStringLiteral("Não foi possível gravar o arquivo \"") + QFileInfo(path).absoluteFilePath() +
               QStringLiteral("\": ") + motivo);
}

// Truncate makes sure no bytes from a longer earlier file are left after the new content.
void abrirParaGravar(QFile& f) {
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) falhaGravar(f.fileName(), f.errorString());
}

// A short write and a failed flush both raise the error, using the file's own error text.
void gravarTudo(const QString& path, const QByteArray& dados) {
    QFile f(path);
    abrirParaGravar(f);
    if (f.write(dados) != dados.size() || !f.flush()) falhaGravar(path, f.errorString());
    f.close();
}

// The text as laid out: a memo with its line breaks as typed.
QString textoDe(const PreparedText& t) { return t.text; }

// Adapts a plain export function to the ExportFilter interface; the name and extension are fixed
// when it is built.
class Filtro : public ExportFilter {
public:
    using Funcao = void (*)(const PreparedReport&, const QString&, int, int);
    Filtro(QString nome, QString ext, Funcao f) : nome_(std::move(nome)), ext_(std::move(ext)), f_(f) {}
    QString name() const override { return nome_; }
    QString defaultExtension() const override { return ext_; }
    void exportPages(const PreparedReport& r, const QString& path, int first, int last) const override {
        f_(r, path, first, last);
    }

private:
    QString nome_, ext_;
    Funcao f_;
};

} // namespace

// The filters are function-local statics, built on the first call and kept for the rest of the
// program, so the returned pointers never dangle.
const std::vector<const ExportFilter*>& exportFilters() {
    static const Filtro pdf(QStringLiteral("Documento PDF"), QStringLiteral(".pdf"), exportPdf);
    static const Filtro xlsx(QStringLiteral("Planilha Excel"), QStringLiteral(".xlsx"), exportXlsx);
    static const Filtro rtf(QStringLiteral("Documento Word"), QStringLiteral(".rtf"), exportRtf);
    static const Filtro html(QStringLiteral("Página da Web"), QStringLiteral(".htm"), exportHtml);
    static const std::vector<const ExportFilter*> todos{&pdf, &xlsx, &rtf, &html};
    return todos;
}

// Normalises the extension before comparing it: " HTML" is trimmed, lowercased and given a dot to
// become ".html", which is then mapped to ".htm"; an unknown extension gives nullptr.
const ExportFilter* filterByExtension(const QString& extension) {
    QString ext = extension.trimmed().toLower();
    if (!ext.startsWith(QLatin1Char('.'))) ext.prepend(QLatin1Char('.'));
    if (ext == QLatin1String(".html")) ext = QStringLiteral(".htm");
    for (const ExportFilter* f : exportFilters())
        if (f->defaultExtension() == ext) return f;
    return nullptr;
}

// ---- Table rows -------------------------------------------------------------

std::vector<TableRow> tableRows(const PreparedReport& r, const PreparedPage& page) {
    // Width of the printable area; every cell edge is measured from the left margin and kept
    // within 0..largura.
    const double largura = r.paperSize.width() - r.margins.left() - r.margins.right();
    // Texts placed by the same band instance at the same item y share a key and so form one row;
    // the map orders the groups by that key.
    std::map<std::pair<int, double>, std::vector<const PreparedText*>> grupos;
    for (const PreparedText& t : page.texts) grupos[{t.bandInstance, t.yInBand}].push_back(&t);

    std::vector<std::vector<const PreparedText*>> ordem;
    for (auto& [k, v] : grupos) ordem.push_back(v);
    // Rows go top to bottom by their first text; the stable sort keeps the map's order for rows
    // that start at the same height.
    std::stable_sort(ordem.begin(), ordem.end(), [](const auto& a, const auto& b) {
        return a.front()->rect.top() < b.front()->rect.top();
    });

    std::vector<TableRow> linhas;
    for (auto& grupo : ordem) {
        std::stable_sort(grupo.begin(), grupo.end(),
                         [](const PreparedText* a, const PreparedText* b) { return a->rect.left() < b->rect.left(); });
        TableRow linha;
        // cursor is the right edge of the last cell placed, so the gap before the next text can be
        // measured.
        double cursor = 0;
        for (const PreparedText* t : grupo) {
            double esq = std::clamp(t->rect.left() - r.margins.left(), 0.0, largura);
            double dir = std::clamp(t->rect.right() - r.margins.left(), 0.0, largura);
            // A gap of at least one pixel becomes an empty cell; for example, cursor 100 and a
            // text starting at 140 give a gap cell from 100 to 140.
            if (esq - cursor >= 1) linha.cells.push_back({cursor, esq, nullptr});
            // Overlapping texts are pushed right and given at least 8 px, so cells never overlap
            // and never have zero width: cursor 100 with a text from 90 to 95 becomes a cell from
            // 100 to 108.
            esq = std::max(esq, cursor);
            dir = std::max(dir, esq + 8);
            linha.cells.push_back({esq, dir, t});
            cursor = dir;
            // The row takes the height of its tallest text.
            linha.height = std::max(linha.height, t->rect.height());
        }
        // Pads the row with a final gap cell out to the printable width.
        if (largura - cursor >= 1) linha.cells.push_back({cursor, largura, nullptr});
        linhas.push_back(std::move(linha));
    }
    return linhas;
}

// ---- PDF --------------------------------------------------------------------

void exportPdf(const PreparedReport& r, const QString& path, int first, int last) {
    limitar(r, first, last);
    QFile f(path);
    abrirParaGravar(f);
    {
        // The writer lives in its own scope, so it finishes the PDF in the file before the flush
        // and close below.
        QPdfWriter w(&f);
        w.setTitle(r.title);
        w.setCreator(QStringLiteral("Quorvel Kivaro"));
        w.setPageSize(r.pageSize);
        // Zero margins, because paintPage already places texts using the report's own margins.
        w.setPageMargins(QMarginsF(0, 0, 0, 0));
        // paintPage draws in 96-dpi pixels and scales by resolution/96, so 600 dpi gives a factor
        // of 6.25.
        w.setResolution(600);
        QPainter p;
        if (!p.begin(&w)) falhaGravar(path, QStringLiteral("o documento PDF não pôde ser iniciado"));
        for (int i = first; i <= last; ++i) {
            // A new page before each page but the first, so the PDF has no blank page at the
            // start.
            if (i > first) w.newPage();
            // Report pages are 1-based here, while paintPage takes a 0-based index.
            r.paintPage(p, i - 1, w.resolution());
        }
        p.end();
    }
    if (!f.flush()) falhaGravar(path, f.errorString());
    f.close();
}

// ---- RTF --------------------------------------------------------------------

namespace {

QByteArray rtfTexto(const QString& s) {
    QByteArray out;
    for (const QChar c : s) {
        const char16_t u = c.unicode();
        if (u == u'\\' || u == u'{' || u == u'}') {
            out += '\\';
            out += static_cast<char>(u);
        } else if (u == u'\n') {
            out += "\\line ";
        } else if (u == u'\r') {
        } else if (u == u'\t') {
            out += "\\tab ";
        } else if (u < 0x80) {
            out += static_cast<char>(u);
        } else {
            out += "\\u" + QByteArray::number(static_cast<int>(static_cast<short>(u))) + '?';
        }
    }
    return out;
}

// At 96 px per inch and 1440 twips per inch, 1 px is 15 twips: a 794 px wide page gives 11910.
int twips(double px) { return static_cast<int>(std::lround(px * 15.0)); }
// px times 0.75 gives points, and RTF sizes are in half-points: 12 px is 9 pt, which gives 18.
int meiosPontos(int px) { return static_cast<int>(std::lround(px * 0.75 * 2)); }

} // namespace

void exportRtf(const PreparedReport& r, const QString& path, int first, int last) {
    limitar(r, first, last);
    QByteArray o;
    o += "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}}\n";
    o += "{\\info{\\title " + rtfTexto(r.title) + "}}\n";
    // Paper size and margins in twips; \viewkind1 opens the document in page layout view.
    o += "\\paperw" + QByteArray::number(twips(r.paperSize.width())) + "\\paperh" +
         QByteArray::number(twips(r.paperSize.height())) + "\\margl" + QByteArray::number(twips(r.margins.left())) +
         "\\margr" + QByteArray::number(twips(r.margins.right())) + "\\margt" +
         QByteArray::number(twips(r.margins.top())) + "\\margb" + QByteArray::number(twips(r.margins.bottom())) +
         "\\viewkind1\n";
    for (int p = first; p <= last; ++p) {
        // A page break only between pages, so there is no blank trailing page.
        if (p > first) o += "\\pard\\page\n";
        for (const TableRow& linha : tableRows(r, r.pages[static_cast<size_t>(p - 1)])) {
            // Each table row becomes one RTF table row with zero gap and no indent, so the \cellx
            // edges, measured from the printable area's left edge, line up with the report's
            // columns.
            o += "\\trowd\\trgaph0\\trleft0\\trrh" + QByteArray::number(twips(linha.height));
            for (const TableCell& c : linha.cells) o += "\\cellx" + QByteArray::number(twips(c.right));
            o += '\n';
            for (const TableCell& c : linha.cells) {
                if (!c.text) {
                    // Gap cells are empty cells; they keep the following cells at their positions.
                    o += "\\pard\\intbl\\cell";
                    continue;
                }
                const PreparedText& t = *c.text;
                const char* alinha = t.align == Align::Right ? "\\qr" : t.align == Align::Center ? "\\qc" : "\\ql";
                o += "\\pard\\intbl";
                o += alinha;
                // The space after \b or after the size ends the control word, so the text that
                // follows is not read as part of it.
                o += "{\\f0\\fs" + QByteArray::number(meiosPontos(t.font.pixelSize)) + (t.font.bold ? "\\b " : " ") +
                     rtfTexto(textoDe(t)) + "}\\cell";
            }
            o += "\\row\n";
        }
    }
    o += "\\pard\n}\n";
    gravarTudo(path, o);
}

// ---- HTML -------------------------------------------------------------------

namespace {

// Newlines become <br> after escaping. CRLF is folded first so it yields a single break.
QString htmlTexto(const QString& s) {
    QString out = s.toHtmlEscaped();
    out.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    out.replace(QLatin1Char('\n'), QLatin1String("<br>"));
    return out;
}

// Rounds to whole pixels for CSS lengths.
QString px(double v) { return QString::number(std::lround(v)) + QLatin1String("px"); }

} // namespace

void exportHtml(const PreparedReport& r, const QString& path, int first, int last) {
    limitar(r, first, last);
    const double largura = r.paperSize.width() - r.margins.left() - r.margins.right();
    QString h;
    h += QStringLiteral("<!DOCTYPE html>\n<html lang=\"pt-BR\">\n<head>\n<meta charset=\"utf-8\">\n<title>") +
         htmlTexto(r.title) + QStringLiteral("</title>\n<style>\n");
    // Each page is a div padded by the report margins and as wide as the printable area. The page
    // break is suppressed after the last page, and only screens show a dashed divider between
    // pages. Cells default to 12px with fixed table layout, so the column widths below hold.
    h += QStringLiteral(
        "body{margin:0;background:#fff;color:#000;font-family:Arial,\"Liberation Sans\",Helvetica,sans-serif}\n"
        ".pagina{margin:0 auto;padding:") +
         px(r.margins.top()) + QLatin1Char(' ') + px(r.margins.right()) + QLatin1Char(' ') + px(r.margins.bottom()) +
         QLatin1Char(' ') + px(r.margins.left()) + QStringLiteral(";width:") + px(largura) +
         QStringLiteral(";page-break-after:always}\n"
                        ".pagina:last-child{page-break-after:auto}\n"
                        "@media screen{.pagina+.pagina{border-top:1px dashed #999}}\n"
                        "table{border-collapse:collapse;table-layout:fixed;width:") +
         px(largura) +
         QStringLiteral("}\n"
                        "td{padding:0;vertical-align:top;overflow:hidden;font-size:12px;white-space:pre-wrap}\n"
                        "td.b{font-weight:bold}\ntd.r{text-align:right}\ntd.c{text-align:center}\n"
                        "</style>\n</head>\n<body>\n");
    for (int p = first; p <= last; ++p) {
        h += QStringLiteral("<div class=\"pagina\">\n");
        // Each row is its own fixed-layout table, so one row's column widths never push another
        // row's cells.
        for (const TableRow& linha : tableRows(r, r.pages[static_cast<size_t>(p - 1)])) {
            h += QStringLiteral("<table><colgroup>");
            for (const TableCell& c : linha.cells) h += QStringLiteral("<col style=\"width:") + px(c.right - c.left) + QStringLiteral("\">");
            h += QStringLiteral("</colgroup><tr style=\"height:") + px(linha.height) + QStringLiteral("\">");
            for (const TableCell& c : linha.cells) {
                if (!c.text) {
                    h += QStringLiteral("<td></td>");
                    continue;
                }
                const PreparedText& t = *c.text;
                QStringList classes;
                if (t.font.bold) classes << QStringLiteral("b");
                if (t.align == Align::Right) classes << QStringLiteral("r");
                if (t.align == Align::Center) classes << QStringLiteral("c");
                h += QStringLiteral("<td");
                if (!classes.isEmpty()) h += QStringLiteral(" class=\"") + classes.join(QLatin1Char(' ')) + QLatin1Char('"');
                // Only sizes other than the 12px default in the stylesheet need an inline style.
                if (t.font.pixelSize != 12) h += QStringLiteral(" style=\"font-size:") + px(t.font.pixelSize) + QLatin1Char('"');
                h += QLatin1Char('>') + htmlTexto(textoDe(t)) + QStringLiteral("</td>");
            }
            h += QStringLiteral("</tr></table>\n");
        }
        h += QStringLiteral("</div>\n");
    }
    h += QStringLiteral("</body>\n</html>\n");
    // UTF-8, matching the charset declared in the head.
    gravarTudo(path, h.toUtf8());
}

// ---- Page storage -----------------------------------------------------------

namespace {
// Written first; readPages rejects a stream that does not start with it.
constexpr quint32 assinaturaPaginas = 0x4B565250;  // "KVRP"
// readPages accepts only this exact version.
constexpr quint16 versaoPaginas = 1;
} // namespace

// Writes the signature, version, title, paper size, page size id, margins and page count, then for
// each page its text count followed by every text's fields. readPages reads these back in exactly
// this order and with the same types.
void writePages(const PreparedReport& r, QIODevice& out) {
    QDataStream s(&out);
    // The stream version is pinned so Qt types are encoded the same way for every reader.
    s.setVersion(QDataStream::Qt_6_4);
    s << assinaturaPaginas << versaoPaginas << r.title << r.paperSize << r.pageSize.id() << r.margins
      << static_cast<qint32>(r.pageCount());
    for (const PreparedPage& p : r.pages) {
        s << static_cast<qint32>(p.texts.size());
        for (const PreparedText& t : p.texts)
            s << t.name << t.rect << t.text << t.lines << t.font.family << static_cast<qint32>(t.font.pixelSize)
              << t.font.bold << static_cast<qint32>(t.align) << t.number << t.format << static_cast<qint32>(t.band)
              << static_cast<qint32>(t.bandInstance) << t.yInBand;
    }
}

// Mirrors writePages field for field. Any mismatch or stream error raises Erro instead of
// returning a partial report.
PreparedReport readPages(QIODevice& in) {
    QDataStream s(&in);
    s.setVersion(QDataStream::Qt_6_4);
    quint32 assinatura = 0;
    quint16 versao = 0;
    s >> assinatura >> versao;
    if (assinatura != assinaturaPaginas || versao != versaoPaginas) throw Erro(QStringLiteral("Páginas de relatório inválidas"));
    PreparedReport r;
    int id = 0;
    qint32 paginas = 0;
    s >> r.title >> r.paperSize >> id >> r.margins >> paginas;
    // The page size is rebuilt from its id, while paperSize is taken as stored rather than
    // recomputed.
    r.pageSize = QPageSize(static_cast<QPageSize::PageSizeId>(id));
    // The loops stop as soon as the stream reports an error, and the check after the loops turns
    // that into an exception.
    for (qint32 p = 0; p < paginas && s.status() == QDataStream::Ok; ++p) {
        PreparedPage pagina;
        qint32 textos = 0;
        s >> textos;
        for (qint32 i = 0; i < textos && s.status() == QDataStream::Ok; ++i) {
            PreparedText t;
            qint32 tam = 0, alinha = 0, banda = 0, instancia = 0;
            s >> t.name >> t.rect >> t.text >> t.lines >> t.font.family >> tam >> t.font.bold >> alinha >> t.number >>
                t.format >> banda >> instancia >> t.yInBand;
            // Fields stored as qint32 are converted back to their own types.
            t.font.pixelSize = tam;
            t.align = static_cast<Align>(alinha);
            t.band = static_cast<BandType>(banda);
            t.bandInstance = instancia;
            pagina.texts.push_back(std::move(t));
        }
        r.pages.push_back(std::move(pagina));
    }
    if (s.status() != QDataStream::Ok) throw Erro(QStringLiteral("Páginas de relatório inválidas"));
    return r;
}

// ---- Number formats ---------------------------------------------------------

QString excelNumberFormat(const QString& displayFormat) {
    // An empty format gives an empty result, meaning no number format. Only the first ';' section
    // is used, split at its first '.' into an integer part and decimals.
    if (displayFormat.isEmpty()) return QString();
    const QString primeira = displayFormat.section(QLatin1Char(';'), 0, 0);
    const qsizetype ponto = primeira.indexOf(QLatin1Char('.'));
    const QString inteira = ponto < 0 ? primeira : primeira.left(ponto);
    const QString decimais = ponto < 0 ? QString() : primeira.mid(ponto);
    // Ungrouped formats are passed through unchanged.
    if (!inteira.contains(QLatin1Char(','))) return primeira;
    // Grouped: the shortest Excel form with the same minimum digits.
    const qsizetype zeros = inteira.count(QLatin1Char('0'));
    QString base = QStringLiteral("#,##0");
    // The number of zeros in the integer part sets the minimum digit count, capped at 3: one zero
    // or none gives "#,##0", two give "#,#00", and three or more give "#,000". So "###,###,##0.00"
    // becomes "#,##0.00".
    if (zeros > 1) base = QStringLiteral("#,") + QString(std::max<qsizetype>(0, 3 - zeros), QLatin1Char('#')) +
                          QString(std::min<qsizetype>(zeros, 3), QLatin1Char('0'));
    return base + decimais;
}

} // namespace kivaro::report
