#pragma once
// Quilvo's tray logo: a 16-point drawing in one foreground colour (white on a
// dark panel, black on a light one) of four layers on a common centre: a
// circle outline, a heavy capital V (a fixed outline, no font), a thin upright
// capsule raised 1.5 points and a small dot lowered 2.2 points.
#include <QColor>
#include <QRectF>

class QPainter;

struct LogoVarkelo {
    static constexpr qreal lado = 16;
    // Paints the logo into the 16-point square at `origem`, in the caller's
    // scale.
    static void pintar(QPainter &p, const QPointF &origem, const QColor &cor);
};
