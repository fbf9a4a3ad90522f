/*
 * Shows a PreparedReport in a dialog one page at a time, as a pixmap inside a scroll area, with a
 * tool bar for navigation, zoom, printing, export and sending. Every change of page, zoom mode or
 * viewport size ends in render(). render() works out the zoom for the fitting modes, paints the
 * page image and then updates the position label and the navigation buttons. An event filter on
 * the scroll area's viewport keeps the fitting modes current, and the print, export and send
 * commands run through protegido. The send command is a per-preview handler that each new preview
 * copies from a process-wide default.
 */
#include "platform/report/ReportPreview.h"

#include "platform/Erro.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/report/Export.h"

#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace kivaro::report {

namespace {

// The process-wide default send handler lives in a function-local static. Each preview copies it
// once in its constructor, so changing it later affects only previews built afterwards.
ReportPreview::SendHandler& envioPadrao() {
    static ReportPreview::SendHandler h;
    return h;
}

// An empty key sequence leaves the button without a shortcut.
QToolButton* botao(QWidget* pai, const QString& texto, const QString& dica, const QKeySequence& atalho = {}) {
    auto* b = new QToolButton(pai);
    b->setText(texto);
    b->setToolTip(dica);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setAutoRaise(true);
    if (!atalho.isEmpty()) b->setShortcut(atalho);
    return b;
}

// These entries fill the first slots of the zoom combo box in this order, and zoomChosen maps
// indices back through the same array. The two fitting entries come right after them.
const double zooms[] = {0.5, 0.75, 1.0, 1.5, 2.0};

} // namespace

void ReportPreview::setDefaultSendHandler(SendHandler h) { envioPadrao() = std::move(h); }

ReportPreview::ReportPreview(PreparedReport pages, QWidget* parent) : QDialog(parent), pages_(std::move(pages)) {
    setWindowTitle(QStringLiteral("Visualizar"));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint);
    resize(1000, 800);

    auto* barra = new QHBoxLayout;
    primeira_ = botao(this, QStringLiteral("|<"), QStringLiteral("Primeira página"), QKeySequence(Qt::CTRL | Qt::Key_Home));
    anterior_ = botao(this, QStringLiteral("<"), QStringLiteral("Página anterior"), QKeySequence(Qt::Key_PageUp));
    posicao_ = new QLabel(this);
    posicao_->setMinimumWidth(110);
    posicao_->setAlignment(Qt::AlignCenter);
    proxima_ = botao(this, QStringLiteral(">"), QStringLiteral("Próxima página"), QKeySequence(Qt::Key_PageDown));
    ultima_ = botao(this, QStringLiteral(">|"), QStringLiteral("Última página"), QKeySequence(Qt::CTRL | Qt::Key_End));
    zoomBox_ = new QComboBox(this);
    // Each factor is shown as a whole percentage, for example 0.75 becomes "75%".
    for (double z : zooms) zoomBox_->addItem(QString::number(static_cast<int>(z * 100)) + QLatin1Char('%'));
    zoomBox_->addItem(QStringLiteral("Largura da página"));
    zoomBox_->addItem(QStringLiteral("Página inteira"));
    zoomBox_->setToolTip(QStringLiteral("Zoom"));
    auto* imprimir = botao(this, QStringLiteral("Imprimir"), QStringLiteral("Imprimir o relatório"), QKeySequence::Print);
    auto* exportar = botao(this, QStringLiteral("Exportar"), QStringLiteral("Salvar o relatório em arquivo"));
    enviar_ = botao(this, QStringLiteral("Enviar"), QStringLiteral("Enviar o relatório por e-mail"));
    auto* fechar = botao(this, QStringLiteral("Fechar"), QStringLiteral("Fechar a visualização"));
    for (QWidget* w : std::initializer_list<QWidget*>{primeira_, anterior_, posicao_, proxima_, ultima_, zoomBox_})
        barra->addWidget(w);
    barra->addSpacing(16);
    barra->addWidget(imprimir);
    barra->addWidget(exportar);
    barra->addWidget(enviar_);
    barra->addStretch();
    barra->addWidget(fechar);

    area_ = new QScrollArea(this);
    area_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    area_->setBackgroundRole(QPalette::Dark);
    pagina_ = new QLabel;
    pagina_->setObjectName(QStringLiteral("pagina"));
    area_->setWidget(pagina_);
    // The filter sits on the viewport rather than on the dialog, because only the viewport's
    // Resize events mean the page area changed.
    area_->viewport()->installEventFilter(this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addLayout(barra);
    layout->addWidget(area_, 1);

    connect(primeira_, &QToolButton::clicked, this, [this] { goToPage(0); });
    // goToPage clamps its argument, so these stay in range even when triggered at the first or
    // last page.
    connect(anterior_, &QToolButton::clicked, this, [this] { goToPage(page_ - 1); });
    connect(proxima_, &QToolButton::clicked, this, [this] { goToPage(page_ + 1); });
    connect(ultima_, &QToolButton::clicked, this, [this] { goToPage(pages_.pageCount() - 1); });
    connect(zoomBox_, &QComboBox::activated, this, [this](int i) { zoomChosen(i); });
    connect(imprimir, &QToolButton::clicked, this, [this] { protegido([this] { print(); }); });
    connect(exportar, &QToolButton::clicked, this, [this] { protegido([this] { exportFile(); }); });
    connect(enviar_, &QToolButton::clicked, this, [this] { protegido([this] { send(); }); });
    connect(fechar, &QToolButton::clicked, this, &QDialog::accept);

    // When the default handler is empty, setSendHandler hides the send button.
    setSendHandler(envioPadrao());
    // Index std::size(zooms), here 5, is the "Largura da página" entry, which matches the initial
    // fit-to-width value of ajuste_.
    zoomBox_->setCurrentIndex(static_cast<int>(std::size(zooms)));
    render();
}

void ReportPreview::setSendHandler(SendHandler h) {
    send_ = std::move(h);
    enviar_->setVisible(static_cast<bool>(send_));
}

void ReportPreview::goToPage(int index) {
    // Clamps into 0..pageCount-1, and an empty report gives 0. For example, index 7 with 3 pages
    // becomes 2, and -1 becomes 0.
    const int novo = std::clamp(index, 0, std::max(0, pages_.pageCount() - 1));
    // Re-rendering is skipped only when the page is unchanged and a pixmap is already shown.
    if (novo == page_ && !pagina_->pixmap().isNull()) return;
    page_ = novo;
    render();
    area_->verticalScrollBar()->setValue(0);
}

void ReportPreview::setZoom(double factor) {
    ajuste_ = Ajuste::Fixo;
    // A fixed factor is kept between 0.1 and 8, and choosing one leaves the fitting modes, so
    // later resizes no longer change it.
    zoom_ = std::clamp(factor, 0.1, 8.0);
    render();
}

void ReportPreview::fitWidth() {
    ajuste_ = Ajuste::Largura;
    render();
}

void ReportPreview::fitPage() {
    ajuste_ = Ajuste::Pagina;
    render();
}

void ReportPreview::zoomChosen(int index) {
    const int fixos = static_cast<int>(std::size(zooms));
    // For example, index 2 gives 1.0, index 5 gives fitWidth, and 6 gives fitPage.
    if (index < fixos) setZoom(zooms[index]);
    else if (index == fixos) fitWidth();
    else fitPage();
}

bool ReportPreview::eventFilter(QObject* o, QEvent* e) {
    // Only the fitting modes need a new image when the viewport resizes. The event is still passed
    // on to the base class.
    if (o == area_->viewport() && e->type() == QEvent::Resize && ajuste_ != Ajuste::Fixo) render();
    return QDialog::eventFilter(o, e);
}

void ReportPreview::render() {
    const QSizeF papel = pages_.paperSize;
    // The viewport is reduced by 24 pixels in each direction before fitting. For example, a Letter
    // paper 816 pixels wide in a 1000-pixel viewport gives a fit-width zoom of 976 / 816 ≈ 1.196.
    const QSize vista = area_->viewport()->size() - QSize(24, 24);
    if (ajuste_ == Ajuste::Largura && papel.width() > 0) zoom_ = std::max(0.1, vista.width() / papel.width());
    if (ajuste_ == Ajuste::Pagina && papel.width() > 0 && papel.height() > 0)
        zoom_ = std::max(0.1, std::min(vista.width() / papel.width(), vista.height() / papel.height()));
    const qreal dpr = devicePixelRatioF();
    // The image is rendered at zoom times the device pixel ratio and tagged with that ratio, so it
    // stays sharp on dense screens while the label keeps the logical size. For example, zoom 1.2
    // with ratio 2 renders at 2.4, and the label is sized to half the image.
    QImage img = pages_.renderPage(page_, zoom_ * dpr);
    img.setDevicePixelRatio(dpr);
    pagina_->setPixmap(QPixmap::fromImage(img));
    pagina_->resize(img.size() / dpr);
    refreshControls();
}

void ReportPreview::refreshControls() {
    const int total = pages_.pageCount();
    posicao_->setText(QStringLiteral("Página %1 de %2").arg(page_ + 1).arg(total));
    primeira_->setEnabled(page_ > 0);
    anterior_->setEnabled(page_ > 0);
    proxima_->setEnabled(page_ + 1 < total);
    ultima_->setEnabled(page_ + 1 < total);
}

void ReportPreview::print() {
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageSize(pages_.pageSize);
    // Full-page mode puts the painter's origin at the paper's corner, which is where the prepared
    // pages measure their positions from.
    printer.setFullPage(true);
    printer.setDocName(pages_.title);
    printer.setFromTo(1, pages_.pageCount());
    QPrintDialog dlg(&printer, this);
    dlg.setMinMax(1, pages_.pageCount());
    dlg.setWindowTitle(QStringLiteral("Imprimir"));
    if (dlg.exec() != QDialog::Accepted) return;
    // de and ate are 1-based page numbers. For example, with 10 pages a requested range of 3–20
    // prints pages 3..10, and "current page" prints only page_ + 1.
    int de = 1, ate = pages_.pageCount();
    if (printer.printRange() == QPrinter::PageRange) {
        de = std::max(1, printer.fromPage());
        ate = std::min(ate, printer.toPage());
    } else if (printer.printRange() == QPrinter::CurrentPage) {
        de = ate = page_ + 1;
    }
    QPainter p;
    if (!p.begin(&printer)) {
        MensagemErro(QStringLiteral("Impressora selecionada não é válida"));
        return;
    }
    for (int i = de; i <= ate; ++i) {
        // A new sheet is started between pages but not before the first one.
        if (i > de) printer.newPage();
        pages_.paintPage(p, i - 1, printer.resolution());
    }
    p.end();
}

void ReportPreview::exportFile() {
    QStringList filtros;
    // A filter named N with default extension ".htm" becomes "N (*.htm *.html)", and any other
    // becomes "N (*ext)".
    for (const ExportFilter* f : exportFilters())
        filtros << f->name() + QStringLiteral(" (*") + f->defaultExtension() +
                       (f->defaultExtension() == QLatin1String(".htm") ? QStringLiteral(" *.html)") : QStringLiteral(")"));
    QString escolhido = filtros.first();
    QString caminho = QFileDialog::getSaveFileName(this, QStringLiteral("Exportar relatório"), pages_.title,
                                                   filtros.join(QStringLiteral(";;")), &escolhido);
    if (caminho.isEmpty()) return;
    // When the typed name has no recognised extension, the chosen filter's default extension is
    // appended. If the choice is not found, indexOf gives -1 and the first filter is used. For
    // example, "vendas" saved with the second filter gets that filter's extension.
    if (!filterByExtension(QFileInfo(caminho).suffix())) {
        const int i = static_cast<int>(filtros.indexOf(escolhido));
        caminho += exportFilters()[static_cast<size_t>(std::max(0, i))]->defaultExtension();
    }
    exportTo(caminho);
}

bool ReportPreview::exportTo(const QString& path) {
    // The format comes only from the file's extension, not from the filter chosen in the dialog.
    // Only Erro exceptions are turned into a message and false.
    const ExportFilter* f = filterByExtension(QFileInfo(path).suffix());
    if (!f) {
        MensagemAtencao(QStringLiteral("Formato de arquivo não suportado: ") + QFileInfo(path).suffix());
        return false;
    }
    try {
        f->exportAll(pages_, path);
        return true;
    } catch (const Erro& e) {
        MensagemErro(e.mensagem());
        return false;
    }
}

void ReportPreview::send() {
    // Without a handler, nothing happens.
    if (send_) send_(pages_, this);
}

} // namespace kivaro::report
