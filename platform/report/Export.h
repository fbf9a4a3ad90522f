#pragma once

#include "platform/report/Report.h"

#include <QIODevice>
#include <QString>
#include <vector>

namespace kivaro::report {

// An export filter writes prepared pages to a file of one format. Every filter
// throws Erro with a message for the user when the file cannot be written.
class ExportFilter {
public:
    virtual ~ExportFilter() = default;
    // Name offered to the user ("Documento PDF").
    virtual QString name() const = 0;
    // Extension with its dot (".pdf").
    virtual QString defaultExtension() const = 0;
    // Pages `first` to `last` (1-based, inclusive; clamped to the report).
    virtual void exportPages(const PreparedReport& r, const QString& path, int first, int last) const = 0;
    void exportAll(const PreparedReport& r, const QString& path) const { exportPages(r, path, 1, r.pageCount()); }
};

// The filters this engine has, in the order offered: PDF, spreadsheet (XLSX),
// rich text (RTF), web page (HTML).
const std::vector<const ExportFilter*>& exportFilters();
// The filter of an extension (".pdf", "rtf", ".htm", ".html", ".xlsx"), or nullptr.
const ExportFilter* filterByExtension(const QString& extension);

// Formats one at a time (the filters above call these).
void exportPdf(const PreparedReport& r, const QString& path, int first, int last);
void exportRtf(const PreparedReport& r, const QString& path, int first, int last);
void exportHtml(const PreparedReport& r, const QString& path, int first, int last);
void exportXlsx(const PreparedReport& r, const QString& path, int first, int last);

// The engine's page storage: prepared pages written as they are, for a viewer
// program that shows or prints them later.
void writePages(const PreparedReport& r, QIODevice& out);
PreparedReport readPages(QIODevice& in);

// A page's texts as rows of cells, for formats that lay text out in tables
// (RTF, HTML): texts printed by the same band on the same line form one row;
// the cells run left to right with empty cells for the gaps.
struct TableCell {
    double left = 0, right = 0;            // pixels from the printable area's left edge
    const PreparedText* text = nullptr;    // nullptr: a gap
};
struct TableRow {
    std::vector<TableCell> cells;
    double height = 0;
};
std::vector<TableRow> tableRows(const PreparedReport& r, const PreparedPage& page);

// An Excel number format for a display format ("###,###,##0.00" → "#,##0.00").
QString excelNumberFormat(const QString& displayFormat);

} // namespace kivaro::report
