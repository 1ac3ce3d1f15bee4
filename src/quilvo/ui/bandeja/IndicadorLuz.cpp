#include "quilvo/ui/bandeja/IndicadorLuz.h"

#include <QPainter>
#include <QRadialGradient>

QColor IndicadorLuz::cor(LuzAtividade::Cor c)
{
    switch (c) {
    case LuzAtividade::Cor::verde: return QColor(52, 199, 89);
    case LuzAtividade::Cor::cinza: return QColor(142, 142, 147);
    case LuzAtividade::Cor::azul: return QColor(0, 122, 255);
    case LuzAtividade::Cor::laranja: return QColor(255, 149, 0);
    }
    return QColor(142, 142, 147);
}

void IndicadorLuz::pintar(QPainter &p, const QPointF &centro, const LuzAtividade::Aparencia &a, qreal brilho)
{
    brilho = std::clamp<qreal>(brilho, 0, 1);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(p.opacity() * a.opacidade);
    const QColor base = cor(a.cor);
    const qreal raio = lado / 2 * (1 + (LuzAtividade::escalaBrilhando - 1) * brilho);
    p.setPen(Qt::NoPen);
    if (brilho > 0) {
        const qreal externo = raio + raioDoHalo;
        QRadialGradient g(centro, externo);
        QColor forte = base, nada = base;
        forte.setAlphaF(opacidadeDoHalo * brilho);
        nada.setAlpha(0);
        g.setColorAt(raio / externo * 0.8, forte);
        g.setColorAt(1, nada);
        p.setBrush(g);
        p.drawEllipse(centro, externo, externo);
    }
    p.setBrush(base);
    p.drawEllipse(centro, raio, raio);
    p.restore();
}
