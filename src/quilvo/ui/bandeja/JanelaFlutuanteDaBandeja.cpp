#include "quilvo/ui/bandeja/JanelaFlutuanteDaBandeja.h"

#include "ondrel/TemaAtual.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

JanelaFlutuanteDaBandeja::JanelaFlutuanteDaBandeja(QWidget *pai)
    : QWidget(pai, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      m_anim(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("painel-flutuante"));
    setWindowTitle(QStringLiteral("Quilvo"));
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

bool JanelaFlutuanteDaBandeja::event(QEvent *e)
{
    if (e->type() == QEvent::WindowDeactivate)
        emit desativado();
    return QWidget::event(e);
}
