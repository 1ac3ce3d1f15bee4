#include "quilvo/ui/bandeja/IndicadorDaBandeja.h"

#include "quilvo/ui/bandeja/IndicadorLuz.h"
#include "quilvo/ui/bandeja/LogoVarkelo.h"

#include <QPainter>
#include <QPainterPath>

QSizeF IndicadorDaBandeja::tamanhoNatural(bool) { return QSizeF(LogoVarkelo::lado, LogoVarkelo::lado); }

void IndicadorDaBandeja::pintar(QPainter &p, const QRectF &area, const Aspecto &a)
{
    const qreal lado = std::min(area.width(), area.height());
    const QRectF quadrado(area.center() - QPointF(lado / 2, lado / 2), QSizeF(lado, lado));
    // The logo and its badge go on a layer of their own, so the gap cut
    // around the badge takes away only the logo under it.
    QImage camada(QSize(int(std::ceil(lado)), int(std::ceil(lado))) * 4, QImage::Format_ARGB32_Premultiplied);
    camada.fill(Qt::transparent);
    {
        QPainter c(&camada);
        c.setRenderHint(QPainter::Antialiasing);
        c.scale(4, 4);
        c.save();
        c.scale(lado / LogoVarkelo::lado, lado / LogoVarkelo::lado);
        LogoVarkelo::pintar(c, QPointF(0, 0), a.tracoClaro ? QColor(Qt::white) : QColor(Qt::black));
        c.restore();
        if (a.mostrarLuz) {
            const qreal d = lado * fracaoDoSelo;
            // While it glows the badge swells a little towards the logo's
            // centre, with part of its halo.
            const qreal escala = d / IndicadorLuz::lado;
            const qreal b = std::clamp<qreal>(a.brilho, 0, 1);
            const qreal alcance =
                escala * (IndicadorLuz::lado / 2 * (1 + (LuzAtividade::escalaBrilhando - 1) * b) + haloDentro * b);
            const QPointF centro(lado - alcance, lado - alcance);
            c.setCompositionMode(QPainter::CompositionMode_Clear);
            c.setPen(Qt::NoPen);
            c.setBrush(Qt::black);
            const qreal recorte = d / 2 + lado * fracaoDoRecorte;
            c.drawEllipse(centro, recorte, recorte);
            c.setCompositionMode(QPainter::CompositionMode_SourceOver);
            // The halo ends in a circle touching the slot's edges, not in
            // the slot's square corner.
            QPainterPath dentro;
            dentro.addEllipse(centro, alcance, alcance);
            c.setClipPath(dentro);
            c.translate(centro);
            c.scale(escala, escala);
            IndicadorLuz::pintar(c, QPointF(0, 0), a.luz, a.brilho);
        }
    }
    p.save();
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(quadrado, camada);
    p.restore();
}

QPixmap IndicadorDaBandeja::desenhar(int lado, qreal dpr, const Aspecto &a)
{
    QPixmap px(QSize(lado, lado) * dpr);
    px.setDevicePixelRatio(dpr);
    px.fill(Qt::transparent);
    QPainter p(&px);
    pintar(p, QRectF(0, 0, lado, lado), a);
    return px;
}

QPixmap IndicadorDaBandeja::desenharSelo(int lado, qreal dpr, const Aspecto &a)
{
    QPixmap px(QSize(lado, lado) * dpr);
    px.setDevicePixelRatio(dpr);
    px.fill(Qt::transparent);
    if (!a.mostrarLuz)
        return px;
    QPainter p(&px);
    p.setRenderHint(QPainter::Antialiasing);
    // At rest the light fills the square as the badge fills its share of
    // the logo; it swells while it glows, up to the square's inscribed
    // circle, where the halo ends.
    const qreal escala = lado * fracaoDoSeloNoCanto / IndicadorLuz::lado;
    const QPointF centro(lado / 2.0, lado / 2.0);
    QPainterPath dentro;
    dentro.addEllipse(centro, lado / 2.0, lado / 2.0);
    p.setClipPath(dentro);
    p.translate(centro);
    p.scale(escala, escala);
    IndicadorLuz::pintar(p, QPointF(0, 0), a.luz, a.brilho);
    return px;
}
