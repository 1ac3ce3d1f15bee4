#include "core/bandeja/PosicaoDaBandeja.h"

#include <algorithm>
#include <cmath>

namespace {
// Rounds to the nearest whole point, halves away from zero.
qreal inteiro(qreal v) { return std::round(v); }

// Along one axis: centred on the icon, or flush with the far margin when the
// icon is within one panel length of it; never before the near margin.
qreal aoLongo(qreal iconeMin, qreal iconeMeio, qreal telaMin, qreal telaMax, qreal comprimento)
{
    const qreal limite = telaMax - PosicaoDaBandeja::margem;
    qreal v = iconeMin >= limite - comprimento ? limite - comprimento : iconeMeio - comprimento / 2;
    v = std::min(v, limite - comprimento);
    return std::max(v, telaMin + PosicaoDaBandeja::margem);
}
} // namespace

PosicaoDaBandeja::Borda PosicaoDaBandeja::bordaDoIcone(const QRectF &icone, const QRectF &tela)
{
    const QPointF c = icone.center();
    const qreal cima = c.y() - tela.top(), baixo = tela.bottom() - c.y();
    const qreal esquerda = c.x() - tela.left(), direita = tela.right() - c.x();
    const qreal menor = std::min({cima, baixo, esquerda, direita});
    // Ties go to the horizontal bars, the common case.
    if (menor == cima)
        return Borda::cima;
    if (menor == baixo)
        return Borda::baixo;
    return menor == esquerda ? Borda::esquerda : Borda::direita;
}

QPointF PosicaoDaBandeja::posicionar(const QRectF &icone, const QRectF &tela, const QSizeF &tamanho)
{
    const qreal w = tamanho.width(), h = tamanho.height();
    qreal x = 0, y = 0;
    switch (bordaDoIcone(icone, tela)) {
    case Borda::cima:
        x = aoLongo(icone.left(), icone.center().x(), tela.left(), tela.right(), w);
        y = icone.bottom() + folga;
        break;
    case Borda::baixo:
        x = aoLongo(icone.left(), icone.center().x(), tela.left(), tela.right(), w);
        y = icone.top() - folga - h;
        break;
    case Borda::esquerda:
        x = icone.right() + folga;
        y = aoLongo(icone.top(), icone.center().y(), tela.top(), tela.bottom(), h);
        break;
    case Borda::direita:
        x = icone.left() - folga - w;
        y = aoLongo(icone.top(), icone.center().y(), tela.top(), tela.bottom(), h);
        break;
    }
    // Whatever the icon reports, the panel stays on the screen (a panel
    // taller than the screen keeps its top visible).
    y = std::max(std::min(y, tela.bottom() - h), tela.top());
    x = std::max(std::min(x, tela.right() - w), tela.left());
    return {inteiro(x), inteiro(y)};
}
