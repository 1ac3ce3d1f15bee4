#pragma once
// The activity light beside the tray logo: an 8-point dot in the system
// colour of the server's state, at that state's opacity; while it glows it
// grows by 1.35 and throws a soft halo (2.5 points, 0.9 opaque) of its own
// colour. `brilho` runs from 0 (at rest) to 1 (full glow) so the glow can be
// drawn in between while it eases in and out.
#include "core/bandeja/LuzAtividade.h"

#include <QColor>
#include <QPointF>

class QPainter;

struct IndicadorLuz {
    static constexpr qreal lado = 8;
    static constexpr qreal raioDoHalo = 2.5;
    static constexpr qreal opacidadeDoHalo = 0.9;

    // The system colour of a light colour.
    static QColor cor(LuzAtividade::Cor c);
    static void pintar(QPainter &p, const QPointF &centro, const LuzAtividade::Aparencia &a, qreal brilho);
};
