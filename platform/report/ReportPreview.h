#pragma once

#include "platform/report/Report.h"

#include <QDialog>
#include <functional>

class QComboBox;
class QLabel;
class QScrollArea;
class QToolButton;

namespace kivaro::report {

// The preview of prepared pages ("Visualizar"): page navigation, zoom, print,
// export to a file and send (by e-mail, through the handler the program sets).
class ReportPreview : public QDialog {
    Q_OBJECT
public:
    using SendHandler = std::function<void(const PreparedReport& pages, QWidget* parent)>;

    explicit ReportPreview(PreparedReport pages, QWidget* parent = nullptr);

    // The send command of every preview (none: the send button is hidden).
    static void setDefaultSendHandler(SendHandler h);
    void setSendHandler(SendHandler h);

    const PreparedReport& pages() const { return pages_; }
    int currentPage() const { return page_; }  // 0-based
    void goToPage(int index);
    // A zoom factor (1 = 100 %), or one of the fitting modes.
    void setZoom(double factor);
    void fitWidth();
    void fitPage();
    double zoom() const { return zoom_; }

    // Commands of the tool bar.
    void print();
    void exportFile();
    void send();
    // Writes the pages with the filter of the file's extension; a message tells
    // the user when it fails. True when written.
    bool exportTo(const QString& path);

protected:
    // The fitting zooms follow the size of the page area.
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    enum class Ajuste { Fixo, Largura, Pagina };
    void render();
    void refreshControls();
    void zoomChosen(int index);

    PreparedReport pages_;
    SendHandler send_;
    int page_ = 0;
    double zoom_ = 1.0;
    Ajuste ajuste_ = Ajuste::Largura;
    QScrollArea* area_ = nullptr;
    QLabel* pagina_ = nullptr;
    QLabel* posicao_ = nullptr;
    QComboBox* zoomBox_ = nullptr;
    QToolButton *primeira_ = nullptr, *anterior_ = nullptr, *proxima_ = nullptr, *ultima_ = nullptr;
    QToolButton* enviar_ = nullptr;
};

} // namespace kivaro::report
