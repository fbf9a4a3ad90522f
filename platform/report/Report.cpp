/*
 * Builds report definitions and lays them out into prepared pages, which can then be painted.
 * Fonts and their metrics are cached per family, size and weight, and wrapText breaks memo text
 * into lines of a given width. Report::prepare hands the report to Montagem, which goes through
 * the master records and prints title and detail bands. It breaks pages before the footer area,
 * repeats page and column headers on new pages, and fills in page numbers once the total is known.
 * PreparedReport paints, renders and searches the resulting texts, all in 96-dpi pixels.
 */
#include "platform/report/Report.h"

#include "platform/Erro.h"
#include "platform/dataset/RecordSet.h"

#include <QDate>
#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <QLocale>
#include <QPainter>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <memory>

namespace kivaro::report {

// ---- Fonts and measures -----------------------------------------------------

namespace {

struct FontCache {
    QFont font;
    std::unique_ptr<QFontMetricsF> metrics;
};

// Key such as "Arial|12|b"; bold is the only weight in the key.
QString chave(const Font& f) {
    return f.family + QLatin1Char('|') + QString::number(f.pixelSize) + (f.bold ? QLatin1String("|b") : QLatin1String(""));
}

// Fonts and their metrics, made once per family, size and weight (layout runs on
// the user-interface thread only).
FontCache& cache(const Font& f) {
    // Values sit behind shared_ptr, so the returned reference stays valid when the hash grows and
    // moves its entries.
    static QHash<QString, std::shared_ptr<FontCache>> fontes;
    auto& c = fontes[chave(f)];
    if (!c) {
        c = std::make_shared<FontCache>();
        c->font = f.toQFont();
        c->metrics = std::make_unique<QFontMetricsF>(c->font);
    }
    return *c;
}

int qtAlign(Align a) {
    switch (a) {
    case Align::Center: return Qt::AlignHCenter;
    case Align::Right: return Qt::AlignRight;
    default: return Qt::AlignLeft;
    }
}

QString textoPagina(int pagina, int total) {
    return QStringLiteral("Página : %1 de %2").arg(pagina).arg(total);
}

// Long date in the default locale, built from today's date each time a FullDate item is evaluated.
QString dataPorExtenso() {
    return QLocale().toString(QDate::currentDate(), QStringLiteral("dddd, d 'de' MMMM 'de' yyyy"));
}

} // namespace

// Arial gets Liberation Sans as the next family, then Helvetica and generic sans-serif. The pixel
// size is at least 1.
QFont Font::toQFont() const {
    QFont f;
    QStringList familias{family};
    if (family.compare(QLatin1String("Arial"), Qt::CaseInsensitive) == 0) familias << QStringLiteral("Liberation Sans");
    familias << QStringLiteral("Helvetica") << QStringLiteral("sans-serif");
    f.setFamilies(familias);
    f.setPixelSize(std::max(1, pixelSize));
    f.setBold(bold);
    f.setStyleHint(QFont::SansSerif);
    // The same advances on the screen, the printer and the PDF.
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setKerning(false);
    return f;
}

double textWidth(const Font& f, const QString& text) { return cache(f).metrics->horizontalAdvance(text); }

// Rounded up to whole pixels; memo heights are counted in lines of this height.
double lineHeight(const Font& f) { return std::ceil(cache(f).metrics->height()); }

// Line endings are normalised to '\n' and each paragraph is laid out on its own. Long words break
// anywhere, and trailing spaces are trimmed from every line. An empty paragraph gives one empty
// line, so an empty text still yields one line.
QStringList wrapText(const Font& f, const QString& text, double width) {
    QStringList linhas;
    QString normal = text;
    normal.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    const QFont& fonte = cache(f).font;
    for (const QString& paragrafo : normal.split(QLatin1Char('\n'))) {
        if (paragrafo.isEmpty()) {
            linhas << QString();
            continue;
        }
        QTextLayout layout(paragrafo, fonte);
        QTextOption opcao;
        opcao.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(opcao);
        layout.beginLayout();
        for (;;) {
            QTextLine linha = layout.createLine();
            if (!linha.isValid()) break;
            linha.setLineWidth(width);
            QString parte = paragrafo.mid(linha.textStart(), linha.textLength());
            while (parte.endsWith(QLatin1Char(' '))) parte.chop(1);
            linhas << parte;
        }
        layout.endLayout();
    }
    if (linhas.isEmpty()) linhas << QString();
    return linhas;
}

// ---- Bands ------------------------------------------------------------------

Item& Band::add(const Item& item) {
    items.push_back(item);
    return items.back();
}

Item& Band::label(const QString& n, double x, double y, double w, double h, const QString& text, const Font& f, Align a) {
    Item i;
    i.kind = ItemKind::Label;
    i.name = n;
    i.x = x, i.y = y, i.width = w, i.height = h;
    i.text = text;
    i.font = f;
    i.align = a;
    return add(i);
}

// Starts as a label with no text, then becomes a field-bound item.
Item& Band::data(const QString& n, double x, double y, double w, double h, const QString& fieldName, const Font& f,
                 Align a) {
    Item& i = label(n, x, y, w, h, QString(), f, a);
    i.kind = ItemKind::Data;
    i.field = fieldName;
    return i;
}

// Memo reuses data with the default alignment; only its kind differs.
Item& Band::memo(const QString& n, double x, double y, double w, double h, const QString& fieldName, const Font& f) {
    Item& i = data(n, x, y, w, h, fieldName, f);
    i.kind = ItemKind::Memo;
    return i;
}

Item* Band::find(const QString& n) {
    for (Item& i : items)
        if (i.name == n) return &i;
    return nullptr;
}

Band& Report::addBand(BandType type, double height, const QString& name) {
    Band b;
    b.type = type;
    b.height = height;
    b.name = name;
    bands.push_back(std::move(b));
    return bands.back();
}

Band* Report::band(const QString& name) {
    for (Band& b : bands)
        if (b.name == name) return &b;
    return nullptr;
}

// Searches bands in order and returns the first item with the name.
Item* Report::item(const QString& name) {
    for (Band& b : bands)
        if (Item* i = b.find(name)) return i;
    return nullptr;
}

// Converts points to 96-dpi pixels: a 595.28 pt wide page is about 793.7 px.
QSizeF Report::paperSize() const {
    const QSizeF pt = pageSize.size(QPageSize::Point);
    return {pt.width() * 96.0 / 72.0, pt.height() * 96.0 / 72.0};
}

double Report::printableWidth() const { return paperSize().width() - margins.left() - margins.right(); }

// ---- Layout -----------------------------------------------------------------

namespace {

class Montagem {
public:
    // rodape_ is the total height of the visible page footers, which body bands may not enter.
    Montagem(Report& r) : r_(r) {
        out_.title = r.title;
        out_.paperSize = r.paperSize();
        out_.pageSize = r.pageSize;
        out_.margins = r.margins;
        topo_ = r.margins.top();
        base_ = out_.paperSize.height() - r.margins.bottom();
        for (Band& b : r.bands) {
            if (!b.visible) continue;
            if (b.type == BandType::PageFooter) rodape_ += b.height;
        }
    }

    PreparedReport executar() {
        novaPagina();
        RecordSet* mestre = r_.dataSet;
        // Without an active master set the count is 0, and the loop below still runs once.
        const int registros = mestre && mestre->active() ? mestre->recordCount() : 0;
        const int atual = registros > 0 ? mestre->recNo() : 0;
        // Restores the master cursor when executar leaves, also by exception, but only when the
        // loop moved it, that is, with more than one record.
        struct Restaura {
            RecordSet* rs;
            int recNo;
            ~Restaura() {
                if (rs && recNo > 0 && rs->recNo() != recNo) rs->setRecNo(recNo);
            }
        } restaura{registros > 1 ? mestre : nullptr, atual};

        for (int m = 0; m < std::max(1, registros); ++m) {
            if (registros > 1 && mestre->recNo() != m + 1) mestre->setRecNo(m + 1);
            imprimirTipo(BandType::Title);
            imprimirDetalhes();
        }
        imprimirTipo(BandType::Summary);
        fecharPagina();

        // Page numbers are filled in last, because the total is only known once every page exists.
        const int total = out_.pageCount();
        for (int p = 0; p < total; ++p)
            for (PreparedText& t : out_.pages[static_cast<size_t>(p)].texts)
                if (t.text == marcaPagina()) t.text = textoPagina(p + 1, total);
        return std::move(out_);
    }

private:
    // Marker text for a page number; a text equal to it is replaced with "Página : n de total".
    static const QString& marcaPagina() {
        static const QString m = QStringLiteral("\x01pagina\x01");
        return m;
    }

    struct Pronto {
        const Item* item;
        Value valor;
        QStringList linhas;  // memo
    };

    // Bands of the type print in declaration order; imprimir skips invisible ones.
    void imprimirTipo(BandType tipo) {
        for (Band& b : r_.bands)
            if (b.type == tipo) imprimir(b, -1);
    }

    // Visible column headers print once here and are kept in cabecalhosColuna_, so novaPagina
    // repeats them on pages started during the details. The list is cleared before the detail
    // summary.
    void imprimirDetalhes() {
        std::vector<Band*> cabecalhos;
        for (Band& b : r_.bands)
            if (b.type == BandType::ColumnHeader && b.visible) cabecalhos.push_back(&b);
        for (Band* b : cabecalhos) imprimir(*b, -1);
        cabecalhosColuna_ = cabecalhos;
        for (Band& b : r_.bands) {
            if (b.type != BandType::Detail) continue;
            RecordSet* rs = b.dataSet;
            // A detail with its own data set prints once per record with that row index; without
            // one it prints once with -1.
            const int linhas = rs && rs->active() ? rs->recordCount() : 1;
            for (int i = 0; i < linhas; ++i) imprimir(b, rs ? i : -1);
        }
        cabecalhosColuna_.clear();
        imprimirTipo(BandType::DetailSummary);
    }

    RecordSet* fonteDe(const Band& b) const { return b.dataSet ? b.dataSet : r_.dataSet; }

    // An expression replaces all other evaluation and returns early, so transform is not applied
    // to its result.
    Value avaliar(const Band& b, const Item& i, int linha) {
        if (i.expression) return i.expression();
        Value v;
        switch (i.kind) {
        case ItemKind::Label: v.text = i.text; break;
        case ItemKind::PageNumber: v.text = marcaPagina(); break;
        case ItemKind::FullDate: v.text = dataPorExtenso(); break;
        case ItemKind::Data:
        case ItemKind::Memo: {
            if (i.field.isEmpty()) {
                v.text = i.text;
                break;
            }
            RecordSet* rs = fonteDe(b);
            if (!rs) throw Erro(QStringLiteral("Relatório sem dados para o campo ") + i.field);
            const int campo = rs->fieldIndex(i.field);
            if (campo < 0) throw Erro(QStringLiteral("Campo ") + i.field + QStringLiteral(" não encontrado em ") + rs->name());
            // A missing data set or field is an error, but an inactive or empty data set just
            // leaves the text empty.
            if (!rs->active() || rs->isEmpty()) break;
            v.text = rs->displayTextAt(linha, campo);
            const FieldDef& d = rs->fieldDef(campo);
            if (d.type == FieldType::Integer || d.type == FieldType::Decimal) {
                // Row -1 reads the current record.
                const QVariant bruto = linha < 0 ? rs->valueOf(campo) : rs->valueAt(linha, campo);
                if (bruto.isValid() && !bruto.isNull()) {
                    v.number = bruto.toDouble();
                    v.format = d.displayFormat;
                }
            }
            break;
        }
        }
        if (i.transform) v.text = i.transform(v.text);
        return v;
    }

    // A memo taller than its item makes the band grow by the difference. For example, a band of 20
    // with a memo item of 15 that wraps to 3 lines of 14 px grows to 20 + (42 - 15) = 47.
    void imprimir(Band& b, int linha) {
        if (!b.visible) return;
        if (b.beforePrint) b.beforePrint(linha);
        std::vector<Pronto> prontos;
        double altura = b.height;
        for (const Item& i : b.items) {
            if (!i.visible) continue;
            Pronto p{&i, avaliar(b, i, linha), {}};
            if (i.kind == ItemKind::Memo) {
                p.linhas = wrapText(i.font, p.valor.text, i.width);
                const double h = p.linhas.size() * lineHeight(i.font);
                altura = std::max(altura, b.height + std::max(0.0, h - i.height));
            }
            prontos.push_back(std::move(p));
        }
        const bool cabecalho = b.type == BandType::PageHeader || b.type == BandType::PageFooter ||
                               b.type == BandType::ColumnHeader;
        // Only body bands start a new page, and only if the page already has a body band, so a
        // band taller than the page goes on a fresh page instead of breaking again and again.
        if (!cabecalho && temCorpo_ && y_ + altura > base_ - rodape_) {
            fecharPagina();
            novaPagina();
        }
        colocar(b, prontos, y_);
        y_ += altura;
        if (!cabecalho) temCorpo_ = true;
    }

    void colocar(const Band& b, const std::vector<Pronto>& prontos, double y) {
        PreparedPage& pagina = out_.pages.back();
        // Every text from one placement shares this instance number; tableRows and the XLSX export
        // group texts by it.
        const int instancia = ++instancia_;
        for (const Pronto& p : prontos) {
            const Item& i = *p.item;
            PreparedText t;
            t.name = i.name;
            double h = i.height;
            if (i.kind == ItemKind::Memo) h = std::max(h, p.linhas.size() * lineHeight(i.font));
            // x is offset by the left margin and y is the band top plus the item's y, which is
            // also stored as yInBand.
            t.rect = QRectF(r_.margins.left() + i.x, y + i.y, i.width, h);
            t.text = p.valor.text;
            if (i.kind == ItemKind::Memo) t.lines = p.linhas;
            t.font = i.font;
            t.align = i.align;
            t.number = p.valor.number;
            t.format = p.valor.format;
            t.band = b.type;
            t.bandInstance = instancia;
            t.yInBand = i.y;
            pagina.texts.push_back(std::move(t));
        }
    }

    // Resets y_ to the top margin and temCorpo_ to false, then prints the page headers and any
    // repeated column headers.
    void novaPagina() {
        out_.pages.emplace_back();
        y_ = topo_;
        temCorpo_ = false;
        imprimirTipo(BandType::PageHeader);
        for (Band* b : cabecalhosColuna_) imprimir(*b, -1);
    }

    // Footers are stacked from the start of the footer area and never cause a page break.
    void fecharPagina() {
        double y = base_ - rodape_;
        for (Band& b : r_.bands) {
            if (b.type != BandType::PageFooter || !b.visible) continue;
            if (b.beforePrint) b.beforePrint(-1);
            std::vector<Pronto> prontos;
            for (const Item& i : b.items)
                if (i.visible) prontos.push_back({&i, avaliar(b, i, -1), {}});
            colocar(b, prontos, y);
            y += b.height;
        }
    }

    Report& r_;
    PreparedReport out_;
    double topo_ = 0, base_ = 0, rodape_ = 0, y_ = 0;
    bool temCorpo_ = false;
    int instancia_ = 0;
    std::vector<Band*> cabecalhosColuna_;
};

} // namespace

PreparedReport Report::prepare() { return Montagem(*this).executar(); }

// ---- Painting ---------------------------------------------------------------

void PreparedReport::paintPage(QPainter& p, int index) const {
    if (index < 0 || index >= pageCount()) return;
    p.setPen(Qt::black);
    for (const PreparedText& t : pages[static_cast<size_t>(index)].texts) {
        p.setFont(cache(t.font).font);
        const int flags = qtAlign(t.align) | Qt::AlignTop | Qt::TextDontClip | Qt::TextSingleLine;
        if (t.isMemo()) {
            const double lh = lineHeight(t.font);
            for (int l = 0; l < t.lines.size(); ++l)
                p.drawText(QRectF(t.rect.left(), t.rect.top() + l * lh, t.rect.width(), lh), flags, t.lines[l]);
        } else {
            p.drawText(t.rect, flags, t.text);
        }
    }
}

// Scales 96-dpi pixels to the device resolution, with save and restore so the caller's transform
// is left as it was.
void PreparedReport::paintPage(QPainter& p, int index, double dpi) const {
    p.save();
    p.scale(dpi / 96.0, dpi / 96.0);
    paintPage(p, index);
    p.restore();
}

// The image is the paper size times zoom, white, with the page scaled onto it.
QImage PreparedReport::renderPage(int index, double zoom) const {
    QImage img((paperSize * zoom).toSize(), QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.scale(zoom, zoom);
    paintPage(p, index);
    return img;
}

// Every placed text with the item name, on every page, in page order.
std::vector<const PreparedText*> PreparedReport::find(const QString& itemName) const {
    std::vector<const PreparedText*> out;
    for (const PreparedPage& p : pages)
        for (const PreparedText& t : p.texts)
            if (t.name == itemName) out.push_back(&t);
    return out;
}

// Reading order: top to bottom, then left to right for texts at the same height.
QStringList PreparedReport::pageTexts(int index) const {
    QStringList out;
    if (index < 0 || index >= pageCount()) return out;
    std::vector<const PreparedText*> ordem;
    for (const PreparedText& t : pages[static_cast<size_t>(index)].texts) ordem.push_back(&t);
    std::stable_sort(ordem.begin(), ordem.end(), [](const PreparedText* a, const PreparedText* b) {
        if (a->rect.top() != b->rect.top()) return a->rect.top() < b->rect.top();
        return a->rect.left() < b->rect.left();
    });
    for (const PreparedText* t : ordem) out << t->text;
    return out;
}

} // namespace kivaro::report
