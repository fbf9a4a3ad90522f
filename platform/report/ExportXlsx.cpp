/*
 * Writes the chosen pages to one worksheet through libxlsxwriter. Sheet columns come from the
 * first printed detail band instance, and every non-empty row from tableRows becomes one sheet
 * row, with each text placed in the nearest column. Page headers and footers are kept only from
 * the first page, and column headers only from their first printing. Numeric values are written as
 * numbers with a converted format, and cell formats are shared through a cache.
 */
#include "platform/Erro.h"
#include "platform/report/Export.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <algorithm>
#include <cmath>
#include <map>
#include <xlsxwriter.h>

namespace kivaro::report {

namespace {

// Builds the user message with the absolute path, as the other exporters do, and never returns.
[[noreturn]] void falha(const QString& path, const QString& motivo) {
    throw Erro(QStringLiteral("Não foi possível gravar o arquivo \"") + QFileInfo(path).absoluteFilePath() +
               QStringLiteral("\": ") + motivo);
}

struct Coluna {
    double esq, dir;
};

// Columns of the sheet: those of the item lines (the first printed detail band),
// so that each item is one row with one value per column.
std::vector<Coluna> colunasDe(const PreparedReport& r, int first, int last) {
    std::vector<Coluna> colunas;
    int instancia = -1;
    for (int p = first; p <= last && instancia < 0; ++p)
        for (const PreparedText& t : r.pages[static_cast<size_t>(p - 1)].texts)
            if (t.band == BandType::Detail) {
                instancia = t.bandInstance;
                break;
            }
    if (instancia < 0) return colunas;
    for (int p = first; p <= last; ++p)
        for (const PreparedText& t : r.pages[static_cast<size_t>(p - 1)].texts)
            if (t.bandInstance == instancia) colunas.push_back({t.rect.left(), t.rect.right()});
    std::sort(colunas.begin(), colunas.end(), [](const Coluna& a, const Coluna& b) { return a.esq < b.esq; });
    return colunas;
}

int colunaDe(const std::vector<Coluna>& colunas, const PreparedText& t) {
    if (colunas.empty()) return 0;
    const double ancora = t.align == Align::Right    ? t.rect.right()
                          : t.align == Align::Center ? t.rect.center().x()
                                                     : t.rect.left();
    int melhor = 0;
    double distancia = 1e18;
    for (size_t c = 0; c < colunas.size(); ++c) {
        const double d = ancora < colunas[c].esq - 1 ? colunas[c].esq - ancora
                         : ancora > colunas[c].dir + 1 ? ancora - colunas[c].dir
                                                       : 0;
        if (d < distancia) {
            distancia = d;
            melhor = static_cast<int>(c);
        }
    }
    return melhor;
}

// Removes the characters a sheet name may not contain and cuts it to 31 characters; an empty
// result gets a default name.
QString nomePlanilha(const QString& titulo) {
    QString n = titulo;
    for (QChar c : QStringLiteral("[]:*?/\\")) n.remove(c);
    n = n.trimmed().left(31);
    return n.isEmpty() ? QStringLiteral("Relatório") : n;
}

// The cache key combines bold, alignment, memo and the number format, so texts with the same style
// share one workbook format instead of adding a new one per cell.
class Formatos {
public:
    explicit Formatos(lxw_workbook* wb) : wb_(wb) {}
    lxw_format* de(const PreparedText& t, bool numero) {
        const QString fmt = numero ? excelNumberFormat(t.format) : QString();
        const QString k = QString::number(t.font.bold) + QString::number(static_cast<int>(t.align)) +
                          QString::number(t.isMemo()) + QLatin1Char('|') + fmt;
        auto it = cache_.find(k);
        if (it != cache_.end()) return it.value();
        lxw_format* f = workbook_add_format(wb_);
        if (t.font.bold) format_set_bold(f);
        if (t.align == Align::Right) format_set_align(f, LXW_ALIGN_RIGHT);
        if (t.align == Align::Center) format_set_align(f, LXW_ALIGN_CENTER);
        if (t.isMemo()) format_set_text_wrap(f);
        format_set_align(f, LXW_ALIGN_VERTICAL_TOP);
        if (!fmt.isEmpty()) format_set_num_format(f, fmt.toUtf8().constData());
        cache_.insert(k, f);
        return f;
    }

private:
    lxw_workbook* wb_;
    QHash<QString, lxw_format*> cache_;
};

} // namespace

void exportXlsx(const PreparedReport& r, const QString& path, int first, int last) {
    first = std::max(1, first);
    last = std::min(r.pageCount(), last);
    {
        // The platform's own message when the file cannot be created.
        QFile f(path);
        // Opening and truncating the file here reports an unwritable path with the platform's
        // message before libxlsxwriter is involved.
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) falha(path, f.errorString());
    }
    lxw_workbook* wb = workbook_new(QFile::encodeName(path).constData());
    if (!wb) falha(path, QStringLiteral("a planilha não pôde ser criada"));
    lxw_worksheet* ws = workbook_add_worksheet(wb, nomePlanilha(r.title).toUtf8().constData());
    Formatos formatos(wb);

    const std::vector<Coluna> colunas = colunasDe(r, first, last);
    for (size_t c = 0; c < colunas.size(); ++c) {
        // Each column spans up to the next column's left edge, and the last one its own width.
        // Pixels divided by 7 give a character width, with a minimum of 4: edges at 100 and 240
        // give 20.
        const double largura = (c + 1 < colunas.size() ? colunas[c + 1].esq : colunas[c].dir) - colunas[c].esq;
        worksheet_set_column(ws, static_cast<lxw_col_t>(c), static_cast<lxw_col_t>(c), std::max(4.0, largura / 7.0),
                             nullptr);
    }

    // Sheet rows are counted across all pages, so every page continues the same sheet.
    lxw_row_t linhaPlanilha = 0;
    int instanciaCabecalho = -1;
    for (int p = first; p <= last; ++p) {
        for (const TableRow& linha : tableRows(r, r.pages[static_cast<size_t>(p - 1)])) {
            // Ends as the last text of the row; its band decides whether the row is kept.
            const PreparedText* primeiro = nullptr;
            for (const TableCell& c : linha.cells)
                if (c.text) primeiro = c.text;
            if (!primeiro) continue;
            // One sheet: the page header once, the column captions once.
            const BandType banda = primeiro->band;
            if ((banda == BandType::PageHeader || banda == BandType::PageFooter) && p > first) continue;
            if (banda == BandType::ColumnHeader) {
                // The first column header instance printed is kept; rows from any other instance,
                // such as headers repeated on later pages, are dropped.
                if (instanciaCabecalho < 0) instanciaCabecalho = primeiro->bandInstance;
                else if (primeiro->bandInstance != instanciaCabecalho) continue;
            }
            // Each text goes at least one column right of the previous one, so two texts of one
            // row never overwrite the same cell.
            int usada = -1;
            for (const TableCell& c : linha.cells) {
                if (!c.text) continue;
                const PreparedText& t = *c.text;
                // Empty texts are skipped so they do not take up a column.
                if (t.text.isEmpty()) continue;
                const int col = std::max(colunaDe(colunas, t), usada + 1);
                usada = col;
                const bool numero = t.number.isValid() && !t.number.isNull();
                lxw_format* fmt = formatos.de(t, numero);
                if (numero)
                    worksheet_write_number(ws, linhaPlanilha, static_cast<lxw_col_t>(col), t.number.toDouble(), fmt);
                else
                    worksheet_write_string(ws, linhaPlanilha, static_cast<lxw_col_t>(col), t.text.toUtf8().constData(),
                                           fmt);
            }
            // Advances only for rows that were kept, so skipped rows leave no blank lines.
            ++linhaPlanilha;
        }
    }
    // workbook_close is where the file is actually written, so its error is the one that reports a
    // failed save.
    const lxw_error erro = workbook_close(wb);
    if (erro != LXW_NO_ERROR) falha(path, QString::fromUtf8(lxw_strerror(erro)));
}

} // namespace kivaro::report
