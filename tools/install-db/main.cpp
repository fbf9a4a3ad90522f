// Installation step: writes the installation's files beside the program, each
// only when it is not there yet: the database (<bin>/data/NAVELIS) and the
// picture shown for products without one (<bin>/IMAGEM/SEMFOTO.JPG). The
// program itself never creates the base tables.
#include "db/Esquema.h"

#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <cstdio>

namespace {

// Returns true at once when the picture already exists, so an existing file is never redrawn;
// otherwise draws a 480×480 placeholder and returns whether saving it as a JPEG at quality 90
// succeeded.
bool instalarSemFoto(const QString& pasta) {
    const QString caminho = QDir(pasta).filePath(QStringLiteral("IMAGEM/SEMFOTO.JPG"));
    if (QFileInfo::exists(caminho)) return true;
    // Creates IMAGEM and any missing parent folders; if that fails, the save below fails and
    // returns false.
    QDir().mkpath(QFileInfo(caminho).absolutePath());
    QImage imagem(480, 480, QImage::Format_RGB32);
    imagem.fill(QColor(0xEE, 0xF1, 0xF5));
    QPainter p(&imagem);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0xB8, 0xC2, 0xCE), 6));
    // The 180×130 frame spans x 150–330 and y 150–280, so its centre (240, 215) is also the
    // circle's centre.
    p.drawRoundedRect(QRectF(150, 150, 180, 130), 16, 16);
    p.drawEllipse(QPointF(240, 215), 38, 38);
    p.setPen(QColor(0x7A, 0x86, 0x94));
    p.setFont(QFont(QStringLiteral("Sans"), 28));
    // The caption fills a full-width band from y 310 to 370, below the frame, centred both ways.
    p.drawText(QRect(0, 310, 480, 60), Qt::AlignCenter, QStringLiteral("Sem foto"));
    // Painting is finished before the image is written to disk.
    p.end();
    return imagem.save(caminho, "JPG", 90);
}

} // namespace

int main(int argc, char** argv) {
    // Drawing needs no screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    const char* uso = "Uso: kivaro-install-db [PASTA_DO_PROGRAMA]\n"
                      "Grava, se ainda não existirem, data/NAVELIS e IMAGEM/SEMFOTO.JPG na pasta do programa\n"
                      "(padrão: a pasta deste executável).\n";
    // Help is checked first, so "--help extra" still prints usage and exits 0.
    if (args.size() > 1 && (args.at(1) == QLatin1String("--help") || args.at(1) == QLatin1String("-h"))) {
        std::printf("%s", uso);
        return 0;
    }
    // An option is never taken for a folder name.
    if (args.size() > 2 || (args.size() > 1 && args.at(1).startsWith(QLatin1Char('-')))) {
        if (args.size() > 1 && args.at(1).startsWith(QLatin1Char('-')))
            std::fprintf(stderr, "kivaro-install-db: opção desconhecida: %s\n", qPrintable(args.at(1)));
        std::fprintf(stderr, "%s", uso);
        return 2;
    }
    const QString pasta = args.size() > 1 ? args.at(1) : QCoreApplication::applicationDirPath();
    const QString caminho = QDir(pasta).filePath(QStringLiteral("data/NAVELIS"));
    // An existing file is left as it is; its contents are not checked.
    if (QFileInfo::exists(caminho)) {
        std::printf("Banco de dados já instalado: %s\n", qPrintable(QDir::toNativeSeparators(caminho)));
    } else {
        try {
            kivaro::criarBancoInstalacao(caminho);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s\n", e.what());
            return 1;
        }
        std::printf("Banco de dados instalado: %s\n", qPrintable(QDir::toNativeSeparators(caminho)));
    }
    // Runs whether the database was just created or already there.
    if (!instalarSemFoto(pasta)) {
        std::fprintf(stderr, "Não foi possível gravar IMAGEM/SEMFOTO.JPG\n");
        return 1;
    }
    return 0;
}
