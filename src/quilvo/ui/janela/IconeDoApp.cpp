#include "quilvo/ui/janela/IconeDoApp.h"

#include "plataforma/Plataforma.h"
#include "quilvo/ui/bandeja/LogoVarkelo.h"

#include <QDir>
#include <QGuiApplication>
#include <QIconEngine>
#include <QPainter>
#include <optional>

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

// Hands over to IconeDoApp::icone the first time a window asks for a
// picture: the SVG reader and its plugin stay unloaded while no window has
// been shown (Quilvo idling in the tray).
class IconeAdiado : public QIconEngine {
public:
    void paint(QPainter *p, const QRect &r, QIcon::Mode modo, QIcon::State estado) override
    {
        real().paint(p, r, Qt::AlignCenter, modo, estado);
    }
    QPixmap pixmap(const QSize &tamanho, QIcon::Mode modo, QIcon::State estado) override
    {
        return real().pixmap(tamanho, modo, estado);
    }
    QPixmap scaledPixmap(const QSize &tamanho, QIcon::Mode modo, QIcon::State estado, qreal escala) override
    {
        return real().pixmap(tamanho, escala, modo, estado);
    }
    QSize actualSize(const QSize &tamanho, QIcon::Mode modo, QIcon::State estado) override
    {
        return real().actualSize(tamanho, modo, estado);
    }
    QList<QSize> availableSizes(QIcon::Mode modo, QIcon::State estado) override
    {
        return real().availableSizes(modo, estado);
    }
    QIconEngine *clone() const override
    {
        auto *c = new IconeAdiado;
        c->m_real = m_real;
        return c;
    }
    QString key() const override { return QStringLiteral("IconeAdiado"); }

private:
    const QIcon &real()
    {
        if (!m_real)
            m_real = IconeDoApp::icone();
        return *m_real;
    }
    std::optional<QIcon> m_real;
};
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
    QGuiApplication::setWindowIcon(QIcon(new IconeAdiado));
    QGuiApplication::setDesktopFileName(QStringLiteral("quilvo"));
}
