/*
 * Draws two kinds of status dot. PontoVivo is a dot whose halo swells and fades on a loop, and
 * Ponto is a still dot with an optional blurred glow. All pulsing dots share one PulsoDosPontos
 * singleton, which holds one timer and one elapsed clock. A dot joins it in showEvent through
 * reiniciar and leaves it in hideEvent or its destructor through parar. On each tick the singleton
 * calls avancar on every registered dot. avancar takes the time since that dot's own start, wraps
 * it by periodoMs, eases it and stores it as the phase that paintEvent draws.
 */
#include "ondrel/Pontos.h"

#include <QPainter>
#include <QPixmapCache>
#include <QElapsedTimer>
#include <QSet>
#include <QTimer>
#include <cmath>

#include "ondrel/Desfoque.h"
#include "ondrel/Movimento.h"

// The one clock of the live dots: a single timer, so any number of pulsing
// dots costs one batch of small repaints per tick.
class PulsoDosPontos : public QObject {
public:
    static PulsoDosPontos &instancia()
    {
        // Allocated once and never deleted, so it stays valid for any dot that calls sair during
        // shutdown.
        static PulsoDosPontos *unico = new PulsoDosPontos; // lives until the process ends
        return *unico;
    }
    qint64 agoraMs() const { return m_relogio.elapsed(); }
    void entrar(PontoVivo *p)
    {
        // QSet ignores a second insert of the same dot, so registering twice is harmless.
        m_pontos.insert(p);
        if (!m_timer.isActive())
            m_timer.start();
    }
    void sair(PontoVivo *p)
    {
        m_pontos.remove(p);
        // The timer runs only while at least one dot is registered.
        if (m_pontos.isEmpty())
            m_timer.stop();
    }

private:
    PulsoDosPontos()
    {
        m_relogio.start();
        m_timer.setInterval(PontoVivo::intervaloMs);
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
            const qint64 agora = agoraMs();
            // Iterates over a copy because avancar can call parar, which removes the dot from
            // m_pontos during the loop.
            const QSet<PontoVivo *> pontos = m_pontos;
            for (PontoVivo *p : pontos)
                p->avancar(agora);
        });
    }
    QSet<PontoVivo *> m_pontos;
    QTimer m_timer;
    QElapsedTimer m_relogio;
};

PontoVivo::PontoVivo(const QColor &cor, qreal tamanho, bool aceso, QWidget *parent)
    : ComponenteOndrel(parent),
      m_cor(cor),
      m_tamanho(tamanho),
      m_aceso(aceso)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

// Unregisters the dot so the shared clock never keeps a pointer to a destroyed widget.
PontoVivo::~PontoVivo() { parar(); }

void PontoVivo::setCor(const QColor &c)
{
    m_cor = c;
    update();
}
void PontoVivo::setTamanho(qreal t)
{
    m_tamanho = t;
    updateGeometry();
    update();
}

void PontoVivo::setAceso(bool a)
{
    // An unchanged value returns early, so the pulse phase is not reset.
    if (a == m_aceso)
        return;
    m_aceso = a;
    // A hidden dot is not restarted here; showEvent restarts it when it appears.
    if (isVisible())
        reiniciar();
    update();
}

bool PontoVivo::comHalo() const { return m_aceso && !Movimento::reduzido(); }

bool PontoVivo::animando() const { return m_pulsando; }

void PontoVivo::setFase(qreal f)
{
    m_fase = f;
    update();
}

void PontoVivo::congelar(qreal fase)
{
    parar();
    setFase(fase);
}

QSize PontoVivo::sizeHint() const
{
    // Leaves room for the fully swollen halo: an 8-wide dot gives ceil(8 × 2.6) = 21.
    const int l = int(std::ceil(m_tamanho * escalaDoHalo));
    return {l, l};
}

void PontoVivo::pintar(QPainter &p, const QPointF &centro, const QColor &cor, qreal tamanho, bool halo, qreal fase)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const qreal r = tamanho / 2;
    if (halo) {
        // Phase 0 gives scale 1 and opacity 0.9. Phase 0.5 gives 1.8 and 0.45. Phase 1 gives 2.6
        // and 0, so the halo vanishes.
        const qreal escala = 1.0 + (escalaDoHalo - 1.0) * fase;
        const qreal opacidade = 0.9 * (1.0 - fase);
        p.setBrush(comOpacidade(comOpacidade(cor, 0.35), opacidade));
        p.drawEllipse(centro, r * escala, r * escala);
    }
    p.setBrush(cor);
    p.drawEllipse(centro, r, r);
    p.restore();
}

void PontoVivo::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    pintar(p, QRectF(rect()).center(), m_cor, m_tamanho, comHalo(), m_fase);
}

void PontoVivo::reiniciar()
{
    // The phase starts over each time the dot comes on screen.
    m_fase = 0;
    // With no halo (unlit, or reduced motion), the dot stays off the shared clock and keeps phase
    // 0.
    if (!comHalo()) {
        parar();
        return;
    }
    // Each dot's phase is measured from its own start on the shared clock.
    m_inicioMs = PulsoDosPontos::instancia().agoraMs();
    m_pulsando = true;
    PulsoDosPontos::instancia().entrar(this);
}

void PontoVivo::parar()
{
    // Only a registered dot calls sair, so calling parar twice is harmless.
    if (!m_pulsando)
        return;
    m_pulsando = false;
    PulsoDosPontos::instancia().sair(this);
}

void PontoVivo::avancar(qint64 agoraMs)
{
    // Reduced motion is checked on every tick, so turning it on stops running pulses at the next
    // frame.
    if (!comHalo()) { // reduced motion switched on meanwhile
        parar();
        update();
        return;
    }
    static const QEasingCurve curva = Movimento::saidaSuave();
    // 2000 ms after the start, 2000 % 1600 = 400, which gives t = 0.25. t falls back to 0 every
    // 1600 ms.
    const qreal t = qreal((agoraMs - m_inicioMs) % periodoMs) / periodoMs;
    setFase(curva.valueForProgress(t));
}

void PontoVivo::showEvent(QShowEvent *) { reiniciar(); }

void PontoVivo::hideEvent(QHideEvent *) { parar(); }

Ponto::Ponto(const QColor &cor, qreal tamanho, bool aceso, QWidget *parent)
    : ComponenteOndrel(parent),
      m_cor(cor),
      m_tamanho(tamanho),
      m_aceso(aceso)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void Ponto::setCor(const QColor &c)
{
    m_cor = c;
    update();
}
void Ponto::setTamanho(qreal t)
{
    m_tamanho = t;
    updateGeometry();
    update();
}
void Ponto::setAceso(bool a)
{
    m_aceso = a;
    update();
}

QSize Ponto::sizeHint() const
{
    // An 8-wide dot gets 8 + 2 × 4 = 16 pixels, leaving room for the glow on every side.
    const int l = int(std::ceil(m_tamanho + 2 * margem));
    return {l, l};
}

void Ponto::pintar(QPainter &p, const QPointF &centro, const QColor &cor, qreal tamanho, bool aceso)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    if (aceso) {
        // Glow: the dot's disc in the colour at 0.8, blurred by 4; cached.
        const qreal raio = 4;
        // The cached blur is built at the device's pixel ratio. With no paint device the ratio is
        // 1.
        const qreal dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
        const QColor brilho = comOpacidade(cor, 0.8);
        const QPixmap s = Desfoque::sombraArredondada(QSizeF(tamanho, tamanho), tamanho / 2, raio, brilho, dpr);
        const qreal m = Desfoque::alcance(raio);
        // Shifts the pixmap back by half the dot plus the blur's reach on each axis, so the
        // blurred disc sits on the centre.
        p.drawPixmap(centro - QPointF(tamanho / 2 + m, tamanho / 2 + m), s);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(cor);
    p.drawEllipse(centro, tamanho / 2, tamanho / 2);
    p.restore();
}

void Ponto::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    pintar(p, QRectF(rect()).center(), m_cor, m_tamanho, m_aceso);
}
