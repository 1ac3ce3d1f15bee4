#pragma once
// The tray icon's drawing: the logo and, 3 points after it, the activity
// light (the logo alone when the light is switched off). A tray slot is
// square, so the drawing keeps its proportions and is centred in it, with
// room around the light for its glow.
#include "core/bandeja/LuzAtividade.h"

#include <QColor>
#include <QPixmap>
#include <QSizeF>

class QPainter;

struct IndicadorDaBandeja {
    struct Aspecto {
        LuzAtividade::Aparencia luz{LuzAtividade::Cor::cinza, 0.55};
        qreal brilho = 0; // 0 at rest .. 1 glowing
        bool mostrarLuz = true;
        bool tracoClaro = true; // white drawing (dark panel) or black
        bool operator==(const Aspecto &) const = default;
    };

    static constexpr qreal entre = 3;
    // The drawing's own size in points: 27 × 16 with the light, 16 × 16
    // without.
    static QSizeF tamanhoNatural(bool mostrarLuz);

    // Paints the drawing centred in `area`, scaled to fit it.
    static void pintar(QPainter &p, const QRectF &area, const Aspecto &a);
    // The icon for a tray slot of `lado` device-independent pixels.
    static QPixmap desenhar(int lado, qreal dpr, const Aspecto &a);
};
