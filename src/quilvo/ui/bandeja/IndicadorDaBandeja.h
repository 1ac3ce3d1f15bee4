#pragma once
// The tray icon's drawing: the logo filling the square tray slot and, while
// the activity light is switched on, the light as a badge over the logo's
// lower right corner (a thin gap cut around it keeps the two apart), so the
// logo never shrinks to make room for it.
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
        bool tracoClaro = true; // white drawing (dark bar) or black
        bool operator==(const Aspecto &) const = default;
    };

    // The badge's width as a share of the slot, and the gap cut around it.
    static constexpr qreal fracaoDoSelo = 0.46;
    static constexpr qreal fracaoDoRecorte = 0.07;
    // The light's width as a share of an overlay's square: hosts draw the
    // overlay over a quarter of the icon, so the badge keeps about the
    // share of the logo it has in our own drawing.
    static constexpr qreal fracaoDoSeloNoCanto = 0.92;
    // How much of the glow's halo (in the light's own points) stays inside
    // the slot: the badge moves inwards by that while it glows.
    static constexpr qreal haloDentro = 1.0;

    // The drawing's own size in points: the 16-point logo, with or without
    // the light (the light sits on it).
    static QSizeF tamanhoNatural(bool mostrarLuz);

    // Paints the drawing into the largest square centred in `area`.
    static void pintar(QPainter &p, const QRectF &area, const Aspecto &a);
    // The icon for a tray slot of `lado` device-independent pixels.
    static QPixmap desenhar(int lado, qreal dpr, const Aspecto &a);
    // The light alone, centred in a square of `lado` pixels with room for
    // its glow: the overlay a tray host draws over its own corner of the
    // logo. Transparent when the light is switched off.
    static QPixmap desenharSelo(int lado, qreal dpr, const Aspecto &a);
};
