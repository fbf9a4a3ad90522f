/*
 * Draws the toolbar button icons in code and keeps them by name. desenhos holds one painting
 * function per name on a 24-unit square. The constructor paints each one at scales 1 and 2 into a
 * QIcon, stores it under the lower-cased name and keeps the original names sorted. padrao gives
 * one shared instance, built on first use, whose lookups ignore case.
 */
#include "common/ui/ImagensBotoes.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <functional>

namespace kivaro {

namespace {

// The logical side of every icon; all drawing coordinates below assume the range 0 to 24.
constexpr int lado = 24;

using Desenho = std::function<void(QPainter&)>;

// Round caps and joins keep line ends and corners soft at these small sizes.
QPen caneta(const QColor& c, qreal w = 2.2) { return QPen(c, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin); }

// Fills an 8-wide, 12-high triangle from y 6 to 18. It points right with its left edge at x, or
// points left with its right edge at x + 8.
void triangulo(QPainter& p, bool direita, qreal x, const QColor& c) {
    QPainterPath t;
    if (direita) {
        t.moveTo(x, 6);
        t.lineTo(x + 8, 12);
        t.lineTo(x, 18);
    } else {
        t.moveTo(x + 8, 6);
        t.lineTo(x, 12);
        t.lineTo(x + 8, 18);
    }
    t.closeSubpath();
    p.fillPath(t, c);
}

void lupa(QPainter& p, const QColor& c) {
    p.setPen(caneta(c, 2.4));
    p.drawEllipse(QRectF(4, 4, 11, 11));
    p.drawLine(QPointF(13.5, 13.5), QPointF(20, 20));
}

// Draws a cross with arms of length r around (cx, cy) using a 3-unit pen; the defaults place it in
// the middle of the square.
void mais(QPainter& p, const QColor& c, qreal cx = 12, qreal cy = 12, qreal r = 7) {
    p.setPen(caneta(c, 3));
    p.drawLine(QPointF(cx - r, cy), QPointF(cx + r, cy));
    p.drawLine(QPointF(cx, cy - r), QPointF(cx, cy + r));
}

QHash<QString, Desenho> desenhos() {
    // The colours are captured by value in each lambda, so the functions stay valid after desenhos
    // returns.
    const QColor azul(40, 90, 170), verde(30, 140, 60), vermelho(190, 40, 40), cinza(80, 80, 80), laranja(220, 130, 20);
    QHash<QString, Desenho> d;
    d[QStringLiteral("Spd_First")] = [=](QPainter& p) {
        p.fillRect(QRectF(5, 6, 2.5, 12), azul);
        triangulo(p, false, 9, azul);
    };
    d[QStringLiteral("Spd_Prior")] = [=](QPainter& p) { triangulo(p, false, 8, azul); };
    d[QStringLiteral("Spd_Next")] = [=](QPainter& p) { triangulo(p, true, 8, azul); };
    // The triangle spans x 7 to 15 and the bar starts at 16.5, mirroring Spd_First, whose bar is
    // at 5 and triangle starts at 9.
    d[QStringLiteral("Spd_Last")] = [=](QPainter& p) {
        triangulo(p, true, 7, azul);
        p.fillRect(QRectF(16.5, 6, 2.5, 12), azul);
    };
    d[QStringLiteral("Spd_Insert")] = [=](QPainter& p) { mais(p, verde); };
    d[QStringLiteral("Spd_Del")] = [=](QPainter& p) {
        p.setPen(caneta(vermelho, 3));
        p.drawLine(QPointF(5, 12), QPointF(19, 12));
    };
    d[QStringLiteral("Spd_Edit")] = [=](QPainter& p) {
        p.setPen(caneta(laranja, 3));
        p.drawLine(QPointF(6, 18), QPointF(17, 7));
        p.setPen(caneta(cinza, 1.5));
        p.drawLine(QPointF(4, 20), QPointF(20, 20));
    };
    d[QStringLiteral("Spd_Gravar")] = [=](QPainter& p) {
        p.setPen(caneta(verde, 3));
        p.drawPolyline(QPolygonF({QPointF(5, 12), QPointF(10, 17), QPointF(19, 7)}));
    };
    d[QStringLiteral("Spd_Cancel")] = [=](QPainter& p) {
        p.setPen(caneta(vermelho, 3));
        p.drawLine(QPointF(6, 6), QPointF(18, 18));
        p.drawLine(QPointF(18, 6), QPointF(6, 18));
    };
    d[QStringLiteral("Spd_Refresh")] = [=](QPainter& p) {
        p.setPen(caneta(azul, 2.4));
        // Qt takes arc angles in sixteenths of a degree: the arc starts at 60° and spans 280°,
        // leaving an 80° gap on the right where the triangle at x 13 sits as the arrow head.
        p.drawArc(QRectF(5, 5, 14, 14), 60 * 16, 280 * 16);
        triangulo(p, true, 13, azul);
    };
    d[QStringLiteral("Spd_Pesquisa")] = [=](QPainter& p) { lupa(p, cinza); };
    d[QStringLiteral("Spd_PesquisaRapida")] = [=](QPainter& p) {
        lupa(p, azul);
        p.setPen(caneta(laranja, 1.8));
        p.drawLine(QPointF(16, 3), QPointF(20, 3));
        p.drawLine(QPointF(17, 6), QPointF(21, 6));
    };
    d[QStringLiteral("Spd_PesqMais")] = [=](QPainter& p) {
        lupa(p, cinza);
        mais(p, verde, 18, 6, 3.5);
    };
    d[QStringLiteral("Spd_Exportar")] = [=](QPainter& p) {
        p.setPen(caneta(cinza, 1.8));
        p.drawRect(QRectF(4, 4, 11, 16));
        p.setPen(caneta(verde, 2.4));
        p.drawLine(QPointF(10, 12), QPointF(21, 12));
        p.drawPolyline(QPolygonF({QPointF(17, 8), QPointF(21, 12), QPointF(17, 16)}));
    };
    d[QStringLiteral("Spd_Importar")] = [=](QPainter& p) {
        p.setPen(caneta(cinza, 1.8));
        p.drawRect(QRectF(9, 4, 11, 16));
        p.setPen(caneta(azul, 2.4));
        p.drawLine(QPointF(3, 12), QPointF(14, 12));
        p.drawPolyline(QPolygonF({QPointF(10, 8), QPointF(14, 12), QPointF(10, 16)}));
    };
    d[QStringLiteral("Spd_CopiarColar")] = [=](QPainter& p) {
        p.setPen(caneta(cinza, 1.8));
        p.drawRect(QRectF(4, 4, 10, 12));
        // The white fill hides the back sheet's lines under the front sheet before the front
        // outline is drawn.
        p.fillRect(QRectF(10, 9, 10, 12), Qt::white);
        p.drawRect(QRectF(10, 9, 10, 12));
    };
    d[QStringLiteral("Spd_Anexar")] = [=](QPainter& p) {
        p.setPen(caneta(cinza, 2));
        p.drawRoundedRect(QRectF(8, 3, 8, 18), 4, 4);
        p.drawLine(QPointF(12, 8), QPointF(12, 16));
    };
    d[QStringLiteral("Spd_Trazer")] = [=](QPainter& p) {
        p.setPen(caneta(azul, 2.4));
        p.drawLine(QPointF(12, 4), QPointF(12, 17));
        p.drawPolyline(QPolygonF({QPointF(7, 12), QPointF(12, 17), QPointF(17, 12)}));
        p.drawLine(QPointF(5, 20), QPointF(19, 20));
    };
    d[QStringLiteral("Spd_Imprimir")] = [=](QPainter& p) {
        p.setPen(caneta(cinza, 1.8));
        p.drawRect(QRectF(7, 3, 10, 6));
        p.fillRect(QRectF(3, 9, 18, 8), cinza);
        // Same layering as above: the white paper covers the lower part of the grey body.
        p.fillRect(QRectF(7, 14, 10, 7), Qt::white);
        p.drawRect(QRectF(7, 14, 10, 7));
    };
    d[QStringLiteral("Spd_Sair")] = [=](QPainter& p) {
        p.setPen(caneta(cinza, 1.8));
        p.drawRect(QRectF(4, 3, 10, 18));
        p.setPen(caneta(vermelho, 2.4));
        p.drawLine(QPointF(10, 12), QPointF(21, 12));
        p.drawPolyline(QPolygonF({QPointF(17, 8), QPointF(21, 12), QPointF(17, 16)}));
    };
    d[QStringLiteral("Spd_Add")] = [=](QPainter& p) {
        p.setPen(caneta(verde, 2));
        p.drawEllipse(QRectF(3, 3, 18, 18));
        mais(p, verde, 12, 12, 5);
    };
    // The names mix "Spd_" and "spd_", but keys are lower-cased both when stored and when looked
    // up, so either case finds them.
    d[QStringLiteral("spd_Email")] = [=](QPainter& p) {
        p.setPen(caneta(azul, 1.8));
        p.drawRect(QRectF(3, 6, 18, 12));
        p.drawPolyline(QPolygonF({QPointF(3, 6), QPointF(12, 13), QPointF(21, 6)}));
    };
    d[QStringLiteral("spd_Camera")] = [=](QPainter& p) {
        p.setPen(caneta(cinza, 1.8));
        p.drawRoundedRect(QRectF(3, 7, 18, 12), 2, 2);
        p.drawRect(QRectF(8, 4, 6, 3));
        p.setPen(caneta(azul, 2));
        p.drawEllipse(QRectF(8.5, 9.5, 7, 7));
    };
    d[QStringLiteral("spd_Mais")] = [=](QPainter& p) { mais(p, verde); };
    d[QStringLiteral("spd_Menos")] = [=](QPainter& p) {
        p.setPen(caneta(vermelho, 3));
        p.drawLine(QPointF(5, 12), QPointF(19, 12));
    };
    return d;
}

} // namespace

struct ImagensBotoes::Dados {
    // Keys are lower-cased names, while nomes keeps each name as written in desenhos.
    QHash<QString, QIcon> imagens;   // by lower-case name
    QStringList nomes;
};

ImagensBotoes::ImagensBotoes() : d_(new Dados) {
    const auto todos = desenhos();
    for (auto it = todos.begin(); it != todos.end(); ++it) {
        QIcon icone;
        for (int escala : {1, 2}) {
            // The two passes give a 24-pixel and a 48-pixel bitmap, each with a device pixel ratio
            // equal to its scale. Both therefore share the 24-unit coordinates, and the icon can
            // pick the sharper one on high-density screens.
            QPixmap px(lado * escala, lado * escala);
            px.setDevicePixelRatio(escala);
            px.fill(Qt::transparent);
            QPainter p(&px);
            p.setRenderHint(QPainter::Antialiasing);
            it.value()(p);
            p.end();
            icone.addPixmap(px);
        }
        d_->imagens.insert(it.key().toLower(), icone);
        d_->nomes << it.key();
    }
    // QHash iterates in no fixed order, so the list is sorted to give a stable order.
    d_->nomes.sort();
}

ImagensBotoes& ImagensBotoes::padrao() {
    // A function-local static: it is built once on the first call, with thread-safe
    // initialisation, and lives until the program exits.
    static ImagensBotoes armazem;
    return armazem;
}

// An unknown name gives a default, null QIcon.
QIcon ImagensBotoes::imagem(const QString& nome) const { return d_->imagens.value(nome.toLower()); }

QStringList ImagensBotoes::nomes() const { return d_->nomes; }

} // namespace kivaro
