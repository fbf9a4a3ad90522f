// Product pictures of the sample company, as the company's picture catalogue
// holds them: "<reference>_<colour>.jpg", one per product and colour.
#include <QColor>
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <cstdio>
#include <string>

// Draws one 480x480 picture per product and colour, numbering products from 1, and stops with 1 at
// the first file that cannot be saved, leaving the files already written in place. cores is read
// as nCores pairs of {code, name}; main.cpp passes kCores here.
int gerarImagensDemo(const std::string& pasta, int produtos, const char* const (*cores)[2], int nCores, int argc, char** argv) {
    // Sets the offscreen platform only when the variable is unset or empty, so the pictures can be
    // drawn with no display while a value the user set is kept. The QGuiApplication must exist
    // before any QFont or QPainter text is drawn.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // Fill colours by colour position, in the same order as kCores in main.cpp; c % 8 wraps, so a
    // ninth colour would reuse the first tone.
    static const QColor tons[] = {QColor(0xF5, 0xF5, 0xF5), QColor(0x22, 0x22, 0x22), QColor(0x1F, 0x2F, 0x5C),
                                  QColor(0xC6, 0x28, 0x28), QColor(0x55, 0x6B, 0x2F), QColor(0xE8, 0xB4, 0xB8),
                                  QColor(0x9E, 0x9E, 0x9E), QColor(0xE0, 0xA8, 0x00)};
    const QString destino = QString::fromStdString(pasta);
    // The result of mkpath is not checked here; a folder that cannot be made shows up as the first
    // failed save below.
    QDir().mkpath(destino);
    int n = 0;
    for (int i = 1; i <= produtos; ++i) {
        for (int c = 0; c < nCores; ++c) {
            QImage img(480, 480, QImage::Format_RGB32);
            img.fill(QColor(0xF4, 0xF6, 0xF9));
            QPainter p(&img);
            p.setRenderHint(QPainter::Antialiasing);
            // A shirt: body, sleeves and neck.
            QPainterPath camisa;
            camisa.moveTo(170, 90);
            camisa.lineTo(90, 140);
            camisa.lineTo(120, 210);
            camisa.lineTo(160, 190);
            camisa.lineTo(160, 390);
            camisa.lineTo(320, 390);
            camisa.lineTo(320, 190);
            camisa.lineTo(360, 210);
            camisa.lineTo(390, 140);
            camisa.lineTo(310, 90);
            camisa.quadTo(240, 140, 170, 90);
            p.setPen(QPen(QColor(0x55, 0x5F, 0x6B), 3));
            p.setBrush(tons[c % 8]);
            p.drawPath(camisa);
            p.setPen(QColor(0x33, 0x3B, 0x45));
            p.setFont(QFont(QStringLiteral("Sans"), 22, QFont::Bold));
            // The same reference that CAD0030 writes for the product: i = 3 gives "REF1003".
            const QString ref = QStringLiteral("REF%1").arg(1000 + i);
            p.drawText(QRect(0, 400, 480, 36), Qt::AlignCenter, ref);
            p.setFont(QFont(QStringLiteral("Sans"), 16));
            p.drawText(QRect(0, 436, 480, 30), Qt::AlignCenter, QString::fromUtf8(cores[c][1]));
            p.end();
            // For example REF1003 with colour code "02" gives "REF1003_02.jpg". The code is read
            // as Latin-1, while the name drawn above is read as UTF-8 because it carries accents.
            const QString nome = ref + QLatin1Char('_') + QString::fromLatin1(cores[c][0]) + QStringLiteral(".jpg");
            if (!img.save(QDir(destino).filePath(nome), "JPG", 85)) {
                std::fprintf(stderr, "não foi possível gravar %s\n", qPrintable(nome));
                return 1;
            }
            ++n;
        }
    }
    // When every save succeeds, n equals produtos times nCores.
    std::printf("%d imagens gravadas em %s\n", n, pasta.c_str());
    return 0;
}
