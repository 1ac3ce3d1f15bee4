#include "quilvo/ui/bandeja/LogoVarkelo.h"

#include <QPainter>
#include <QPolygonF>

namespace {
// The heavy capital V as a 9-pixel bold sans draws it (DejaVu Sans Bold, the
// outline Qt gave for it): a fixed outline, so the tray draws no text and
// never loads a font, its shaper or its file while it idles.
const QPolygonF &contornoDoV()
{
    static const QPolygonF v{{0.046875, -6.5625}, {1.75, -6.5625},    {3.484375, -1.71875}, {5.21875, -6.5625},
                             {6.921875, -6.5625}, {4.484375, 0.0},    {2.46875, 0.0}};
    return v;
}
} // namespace

void LogoVarkelo::pintar(QPainter &p, const QPointF &origem, const QColor &cor)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF c = origem + QPointF(lado / 2, lado / 2);

    // The ring filling the frame, its stroke inside it
    const qreal traco = 1.1;
    p.setPen(QPen(cor, traco));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(c, lado / 2 - traco / 2, lado / 2 - traco / 2);

    // The V, heavy, centred on its own outline
    const QPolygonF &v = contornoDoV();
    p.setPen(Qt::NoPen);
    p.setBrush(cor);
    p.drawPolygon(v.translated(c - v.boundingRect().center()));

    // The capsule, 1 wide and 9 tall, 1.5 up
    p.drawRoundedRect(QRectF(c.x() - 0.5, c.y() - 1.5 - 4.5, 1, 9), 0.5, 0.5);

    // The dot, 1.6 across, 2.2 down
    p.drawEllipse(QPointF(c.x(), c.y() + 2.2), 0.8, 0.8);
    p.restore();
}
