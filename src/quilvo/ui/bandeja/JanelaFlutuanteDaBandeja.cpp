#include "quilvo/ui/bandeja/JanelaFlutuanteDaBandeja.h"

#include "ondrel/TemaAtual.h"
#include "quilvo/ui/bandeja/ConexaoX11.h"

#include <QBitmap>
#include <QGuiApplication>
#include <QRegion>

#include <xcb/xcb.h>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

JanelaFlutuanteDaBandeja::JanelaFlutuanteDaBandeja(QWidget *pai)
    : QWidget(pai, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      m_anim(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("painel-flutuante"));
    setWindowTitle(titulo());
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_NoSystemBackground);
    TemaAtual::seguir(this);
    connect(m_anim, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &v) { definirOpacidade(v.toReal()); });
}

void JanelaFlutuanteDaBandeja::definirOpacidade(qreal o)
{
    m_opacidade = o;
    // The offscreen platform (tests, screenshots) has no window opacity.
    static const bool semOpacidade = QGuiApplication::platformName() == QLatin1String("offscreen");
    if (!semOpacidade)
        setWindowOpacity(o);
}

bool JanelaFlutuanteDaBandeja::desvanecendo() const { return m_anim->state() == QAbstractAnimation::Running; }

void JanelaFlutuanteDaBandeja::desvanecer(qreal alvo, int ms, std::function<void()> terminou)
{
    m_anim->stop();
    disconnect(m_anim, &QVariantAnimation::finished, this, nullptr);
    m_anim->setStartValue(m_opacidade);
    m_anim->setEndValue(alvo);
    m_anim->setDuration(ms);
    m_anim->setEasingCurve(alvo > m_opacidade ? QEasingCurve::OutCubic : QEasingCurve::InCubic);
    if (terminou)
        connect(m_anim, &QVariantAnimation::finished, this, [terminou] { terminou(); });
    m_anim->start();
}

void JanelaFlutuanteDaBandeja::paintEvent(QPaintEvent *)
{
    const Tema &t = TemaAtual::atual();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.fillRect(rect(), Qt::transparent);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    pintarFundo(p, rect(), t);
}

void JanelaFlutuanteDaBandeja::pintarFundo(QPainter &p, const QRectF &r, const Tema &t)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath forma;
    forma.addRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), canto, canto);
    QColor base = t.painel;
    base.setAlphaF(float(alfaDaBase));
    p.fillPath(forma, base);
    QColor tinta = t.pagina;
    tinta.setAlphaF(float(alfaDaTinta(t.escuro)));
    p.fillPath(forma, tinta);
    QColor borda = t.borda;
    p.setPen(QPen(borda, 1));
    p.drawPath(forma);
    p.restore();
}

void JanelaFlutuanteDaBandeja::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Escape) {
        emit escapePressionado();
        return;
    }
    QWidget::keyPressEvent(e);
}

bool JanelaFlutuanteDaBandeja::haCompositor()
{
    // Wayland composes always; offscreen has nothing behind the window.
    xcb_connection_t *c = ConexaoX11::conexao();
    if (!c)
        return true;
    const xcb_screen_t *tela = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    int numero = 0;
    for (auto it = xcb_setup_roots_iterator(xcb_get_setup(c)); it.rem && it.data != tela; xcb_screen_next(&it))
        ++numero;
    const QByteArray nome = "_NET_WM_CM_S" + QByteArray::number(numero);
    xcb_intern_atom_reply_t *atomo =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(nome.size()), nome.constData()), nullptr);
    if (!atomo)
        return false;
    xcb_get_selection_owner_reply_t *dono =
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, atomo->atom), nullptr);
    const bool ha = dono && dono->owner != XCB_NONE;
    free(dono);
    free(atomo);
    return ha;
}

QRegion JanelaFlutuanteDaBandeja::formaArredondada(const QSize &s)
{
    // The rounded sheet as a one-bit mask (a pixel belongs where the sheet
    // covers at least half of it).
    QBitmap b(s);
    b.fill(Qt::color0);
    QPainter p(&b);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::color1);
    p.drawRoundedRect(QRectF(QPointF(0, 0), QSizeF(s)), canto, canto);
    p.end();
    return QRegion(b);
}

void JanelaFlutuanteDaBandeja::ajustarForma()
{
    // With a compositor the translucent corners show what is behind them;
    // without one they would show black: the window takes the sheet's shape.
    if (haCompositor())
        clearMask();
    else
        setMask(formaArredondada(size()));
}

bool JanelaFlutuanteDaBandeja::event(QEvent *e)
{
    if (e->type() == QEvent::WindowDeactivate)
        emit desativado();
    if (e->type() == QEvent::Resize || e->type() == QEvent::Show)
        ajustarForma();
    return QWidget::event(e);
}
