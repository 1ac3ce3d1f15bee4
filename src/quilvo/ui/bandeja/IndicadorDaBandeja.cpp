#include "quilvo/ui/bandeja/IndicadorDaBandeja.h"

#include "quilvo/ui/bandeja/IndicadorLuz.h"
#include "quilvo/ui/bandeja/LogoVarkelo.h"

#include <QPainter>

namespace {
// Room kept after the light so its glow (1.35 × 4 + 2.5 from its centre)
// fits; above and below, the 16-point logo already leaves enough.
constexpr qreal folgaDoBrilho = 4;
} // namespace

QSizeF IndicadorDaBandeja::tamanhoNatural(bool mostrarLuz)
{
    return mostrarLuz ? QSizeF(LogoVarkelo::lado + entre + IndicadorLuz::lado, LogoVarkelo::lado)
                      : QSizeF(LogoVarkelo::lado, LogoVarkelo::lado);
}

void IndicadorDaBandeja::pintar(QPainter &p, const QRectF &area, const Aspecto &a)
{
    const QSizeF natural = tamanhoNatural(a.mostrarLuz);
    const qreal folga = a.mostrarLuz ? folgaDoBrilho : 0;
    const QSizeF comFolga(natural.width() + folga, natural.height());
    const qreal escala = std::min(area.width() / comFolga.width(), area.height() / comFolga.height());
    p.save();
    p.translate(area.center());
    p.scale(escala, escala);
    p.translate(-comFolga.width() / 2, -natural.height() / 2);
    LogoVarkelo::pintar(p, QPointF(0, 0), a.tracoClaro ? QColor(Qt::white) : QColor(Qt::black));
    if (a.mostrarLuz)
        IndicadorLuz::pintar(p, QPointF(LogoVarkelo::lado + entre + IndicadorLuz::lado / 2, natural.height() / 2),
                             a.luz, a.brilho);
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
