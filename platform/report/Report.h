#pragma once

#include <QFont>
#include <QMarginsF>
#include <QPageSize>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <vector>

class QPainter;
class QImage;

namespace kivaro {

class RecordSet;

namespace report {

// A band report: bands of texts at fixed positions, laid out once into pages
// (prepare) and then painted or exported as often as needed. Positions and
// sizes are pixels at 96 per inch, relative to the band (items) or to the
// paper's corner (prepared pages). Layout needs a running QGuiApplication
// (fonts) but no windows.

enum class Align { Left, Center, Right };

struct Font {
    QString family = QStringLiteral("Arial");
    int pixelSize = 12;
    bool bold = false;

    // The font for painting and measuring; Arial falls back to its
    // metric-compatible Liberation Sans where Arial is absent.
    QFont toQFont() const;
    bool operator==(const Font&) const = default;
};

// What a data-bound or computed item shows: the text, and for numbers the
// value and its display format (spreadsheets keep them as numbers).
struct Value {
    QString text;
    QVariant number;
    QString format;
};

enum class ItemKind {
    Label,       // fixed text
    Data,        // a field of the band's record set (its display text)
    Memo,        // like Data or Label, but wraps within its width and grows the band
    PageNumber,  // "Página : # de #"
    FullDate,    // the current date in full, in the user's language
};

struct Item {
    ItemKind kind = ItemKind::Label;
    QString name;
    double x = 0, y = 0, width = 0, height = 0;
    Font font;
    Align align = Align::Left;
    QString text;                             // Label, or Memo without a field
    QString field;                            // Data and Memo: field of the band's record set
    std::function<Value()> expression;        // overrides text and field when set
    std::function<QString(const QString&)> transform;  // applied to the shown text
    bool visible = true;
};

enum class BandType {
    PageHeader,     // top of every page
    Title,          // once per record of the report's data set (master data)
    ColumnHeader,   // before the first detail row, and again on each new page of rows
    Detail,         // once per row of the band's record set
    DetailSummary,  // after the last detail row
    Summary,        // once at the end of the report
    PageFooter,     // bottom of every page
};

struct Band {
    BandType type = BandType::Detail;
    QString name;
    double height = 0;
    bool visible = true;
    std::vector<Item> items;
    // Detail: the rows printed (nested in the report's record set, or alone).
    RecordSet* dataSet = nullptr;
    // Called once before the band prints (row: the detail row, else -1).
    std::function<void(int row)> beforePrint;

    Item& label(const QString& name, double x, double y, double w, double h, const QString& text, const Font& f,
                Align a = Align::Left);
    Item& data(const QString& name, double x, double y, double w, double h, const QString& field, const Font& f,
               Align a = Align::Left);
    Item& memo(const QString& name, double x, double y, double w, double h, const QString& field, const Font& f);
    Item& add(const Item& item);
    Item* find(const QString& name);
};

// One text placed on a prepared page.
struct PreparedText {
    QString name;            // the item's name
    QRectF rect;             // pixels from the paper's corner
    QString text;            // as shown (memo: the whole text)
    QStringList lines;       // memo: the text broken into the lines painted
    Font font;
    Align align = Align::Left;
    QVariant number;         // numbers: the value and its display format
    QString format;
    BandType band = BandType::Detail;
    int bandInstance = 0;    // the printed band it belongs to, in print order
    double yInBand = 0;      // its line within that band
    bool isMemo() const { return !lines.isEmpty(); }
};

struct PreparedPage {
    std::vector<PreparedText> texts;
};

// Pages laid out once; painted to any device and exported from here.
class PreparedReport {
public:
    QString title;
    QSizeF paperSize;        // pixels
    QPageSize pageSize;
    QMarginsF margins;       // pixels
    std::vector<PreparedPage> pages;

    int pageCount() const { return static_cast<int>(pages.size()); }
    // Paints one page with the painter's coordinates in report pixels (the
    // caller scales the painter to its device).
    void paintPage(QPainter& p, int index) const;
    // Paints one page scaled to a device of `dpi` dots per inch.
    void paintPage(QPainter& p, int index, double dpi) const;
    // One page as a picture at `zoom` (1 = 96 dpi), white paper.
    QImage renderPage(int index, double zoom) const;
    // Texts of a page in reading order (tests, searching).
    QStringList pageTexts(int index) const;
    // The texts printed by the item of that name, page by page.
    std::vector<const PreparedText*> find(const QString& itemName) const;
};

class Report {
public:
    QString title = QStringLiteral("Relatório");
    QPageSize pageSize{QPageSize::Letter};
    QMarginsF margins{26, 38, 26, 38};  // pixels: a printable width of 764 on Letter
    // The report runs once per record of this set (none: once).
    RecordSet* dataSet = nullptr;
    std::vector<Band> bands;

    Band& addBand(BandType type, double height, const QString& name = QString());
    Band* band(const QString& name);
    Item* item(const QString& name);

    QSizeF paperSize() const;       // pixels
    double printableWidth() const;  // pixels

    // Lays the report out into pages. The record sets' cursors end where they
    // were; "Página : # de #" carries the final page count.
    PreparedReport prepare();
};

// Width and height of a text in report pixels, as laid out and painted.
double textWidth(const Font& f, const QString& text);
double lineHeight(const Font& f);
// The text broken into lines that fit `width` (words kept whole where they fit;
// explicit line breaks kept).
QStringList wrapText(const Font& f, const QString& text, double width);

} // namespace report
} // namespace kivaro
