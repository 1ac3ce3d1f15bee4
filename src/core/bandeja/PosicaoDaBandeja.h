#pragma once
// Where the floating tray panel goes, given the icon's rectangle and the
// usable area of the screen under it: under the icon (centred, or flush 8
// points from the right edge when the icon sits near it, never less than 8
// from the left), 5 points away. A tray at the bottom of the screen opens the
// panel above the icon; a tray on the left or right edge opens it beside.
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <cmath>

struct PosicaoDaBandeja {
    enum class Borda { cima, baixo, esquerda, direita };

    // Which edge of `tela` the icon sits against (the nearest one; a tray in
    // the upper half of a screen counts as the top bar).
    static Borda bordaDoIcone(const QRectF &icone, const QRectF &tela);

    // The panel's top-left corner, in whole points (halves away from zero).
    static QPointF posicionar(const QRectF &icone, const QRectF &tela, const QSizeF &tamanho);

    // A content size differs enough to move the panel (more than half a point
    // in width or height).
    static bool mudouDeTamanho(const QSizeF &antes, const QSizeF &agora)
    {
        return std::abs(agora.width() - antes.width()) > meioPonto
            || std::abs(agora.height() - antes.height()) > meioPonto;
    }

    static constexpr qreal margem = 8;
    static constexpr qreal folga = 5;
    static constexpr qreal meioPonto = 0.5;
};
