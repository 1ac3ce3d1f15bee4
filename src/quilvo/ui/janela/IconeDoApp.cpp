#include "quilvo/ui/janela/IconeDoApp.h"

#include "plataforma/Plataforma.h"
#include "quilvo/ui/bandeja/LogoVarkelo.h"

#include <QDir>
#include <QGuiApplication>
#include <QPainter>

namespace {
// The dark rounded tile with the logo in white, as in quilvo.svg.
QPixmap desenhado(int lado)
{
    QPixmap px(lado, lado);
    px.fill(Qt::transparent);
    QPainter p(&px);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal u = lado / 64.0;
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x1d, 0x23, 0x30));
    p.drawRoundedRect(QRectF(4 * u, 4 * u, 56 * u, 56 * u), 14 * u, 14 * u);
    p.translate(14 * u, 14 * u);
    p.scale(36 * u / LogoVarkelo::lado, 36 * u / LogoVarkelo::lado);
    LogoVarkelo::pintar(p, QPointF(0, 0), QColor(0x4a, 0xa3, 0xff));
    return px;
}
} // namespace

QIcon IconeDoApp::icone()
{
    const QIcon svg(QDir(Plataforma::pastaRecursos()).filePath(QStringLiteral("icones/quilvo.svg")));
    if (!svg.pixmap(QSize(32, 32)).isNull())
        return svg;
    QIcon i;
    for (int lado : {16, 24, 32, 48, 64, 128})
        i.addPixmap(desenhado(lado));
    return i;
}

void IconeDoApp::aplicar()
{
    QGuiApplication::setWindowIcon(icone());
    QGuiApplication::setDesktopFileName(QStringLiteral("quilvo"));
}
