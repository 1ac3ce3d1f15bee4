#include "quilvo/ui/bandeja/LogoVarkelo.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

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
    QFont f;
    f.setPixelSize(9);
    f.setWeight(QFont::Black);
    QPainterPath v;
    v.addText(0, 0, f, QStringLiteral("V"));
    const QRectF caixa = v.boundingRect();
    p.setPen(Qt::NoPen);
    p.setBrush(cor);
    p.drawPath(v.translated(c - caixa.center()));

    // The capsule, 1 wide and 9 tall, 1.5 up
    p.drawRoundedRect(QRectF(c.x() - 0.5, c.y() - 1.5 - 4.5, 1, 9), 0.5, 0.5);

    // The dot, 1.6 across, 2.2 down
    p.drawEllipse(QPointF(c.x(), c.y() + 2.2), 0.8, 0.8);
    p.restore();
}
