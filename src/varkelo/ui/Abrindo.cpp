/*
 * Paints the opening screen: the theme background, a circled "V" mark with a pulsing blue glow
 * behind it, a status line taken from `EstadoVarkelo`, and a hint for the menu. A timer moves
 * `luz_` between 0 and 1 and repaints only the glow's square. For those partial paints, the still
 * layers are cached as two pixmaps keyed by theme, text, pixel ratio and area, and the two blurred
 * glows are cached per theme. A full paint draws everything directly and emits `pintado`.
 * `fixarLuz` freezes the pulse, and the pulse does not start when reduced motion is on.
 */
#include "varkelo/ui/Abrindo.h"

#include "plataforma/EsteComputador.h"
#include "varkelo/ui/Acessibilidade.h"
#include "varkelo/ui/TelaDeFalha.h"
#include "ondrel/Desfoque.h"
#include "ondrel/FundoDoTema.h"
#include "ondrel/OndrelFontes.h"
#include "ondrel/TemaAtual.h"
#include "ondrel/Tipografia.h"

#include <QEasingCurve>
#include <QPaintEvent>
#include <QPainter>

// The word mark across the opening screen.
constexpr qreal tamanhoDaMarca = 64;

namespace {
constexpr qreal lado = 104;  // the mark's frame
constexpr qreal espaco = 14; // between the mark and the status line

// Serves both the visible mark and the glow shapes in `sombra`. The ring uses 90% of the colour's
// alpha.
void desenharMarca(QPainter &p, const QRectF &quadro, const QColor &cor)
{
    p.setFont(OndrelFontes::fonte(OndrelFontes::barlow(), QFont::Bold, tamanhoDaMarca));
    p.setPen(cor);
    p.drawText(quadro, Qt::AlignCenter, QStringLiteral("V"));
    p.setBrush(Qt::NoBrush);
    QColor anel = cor;
    anel.setAlphaF(float(cor.alphaF() * 0.9));
    p.setPen(QPen(anel, 2));
    p.drawEllipse(quadro.adjusted(1, 1, -1, -1));
}
} // namespace

// The opaque-paint attribute holds because every paint covers its region: a full paint fills the
// background, and a partial paint starts with `fundoDaLuz_`, which covers the whole glow area. A
// new origin triggers a full repaint so the status line changes.
Abrindo::Abrindo(EstadoVarkelo *estado, QWidget *parent) : QWidget(parent), estado_(estado)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    TemaAtual::seguir(this);
    if (estado) {
        connect(estado, &EstadoVarkelo::origemMudou, this, qOverload<>(&QWidget::update));
    }
    pulso_.setInterval(quadroDoPulsoMs);
    connect(&pulso_, &QTimer::timeout, this, [this] {
        // Ease in and out, reversing, for ever.
        static const QEasingCurve curva(QEasingCurve::InOutSine);
        // t runs over two half-periods: the first rises from 0 to 1 and the second falls back.
        // With pulsoMs = 1000, t = 1500 gives (2000 − 1500)/1000 = 0.5 on the way down.
        const qint64 t = desdeOPulso_.elapsed() % (2 * pulsoMs);
        const qreal ida = t <= pulsoMs ? qreal(t) / pulsoMs : qreal(2 * pulsoMs - t) / pulsoMs;
        luz_ = curva.valueForProgress(ida);
        // Only the glow's square changes.
        update(areaDaLuz());
    });
}

// The order matches `linhaAgora`: no origin yet, then dev, then via Quilvo (which includes
// workbench mode, published as Quilvo), then the cloud.
QString Abrindo::textoDoEstado(const EstadoVarkelo &e)
{
    if (!e.origem())
        return QStringLiteral("Procurando o Quilvo…");
    if (e.tipoOrigem() == TipoOrigem::dev)
        return QStringLiteral("Abrindo o servidor de desenvolvimento");
    if (e.viaQuilvo())
        return QStringLiteral("Abrindo pelo Quilvo ") + EsteComputador::deste();
    return QStringLiteral("Abrindo pela nuvem");
}

QString Abrindo::texto() const { return estado_ ? textoDoEstado(*estado_) : QString(); }

// `fixa_` stays set, so `showEvent` never restarts the pulse afterwards.
void Abrindo::fixarLuz(qreal v)
{
    fixa_ = true;
    pulso_.stop();
    luz_ = v;
    update();
}

void Abrindo::showEvent(QShowEvent *)
{
    // The elapsed timer restarts with the pulse, so each show begins the cycle at 0.
    if (!fixa_ && !Acessibilidade::agora().menosMovimento && !pulso_.isActive()) {
        desdeOPulso_.start();
        pulso_.start();
    }
}

// Frees the cached still layers and clears their key, so the next paint rebuilds them; the glow
// caches in `sombras_` are kept.
void Abrindo::hideEvent(QHideEvent *)
{
    pulso_.stop();
    fundoDaLuz_ = frenteDaLuz_ = QPixmap();
    chaveDaLuz_.clear();
}

QRectF Abrindo::marca() const
{
    const qreal alturaTexto = QFontMetricsF(Tipografia::corpoDeCartao()).height();
    const qreal total = lado + espaco + alturaTexto;
    // Centres the whole block (mark, gap and status line) vertically and returns just the mark's
    // square. Example: height 600 and text height 20 give total 138, so y = (600 − 138)/2 = 231.
    return QRectF((width() - lado) / 2, (height() - total) / 2, lado, lado);
}

QRect Abrindo::areaDaLuz() const
{
    // The mark grown by the reach of the wider glow (radius 28), rounded out to whole pixels and
    // clipped to the widget.
    const qreal m = Desfoque::alcance(28);
    return marca().adjusted(-m, -m, m, m).toAlignedRect().intersected(rect());
}

void Abrindo::prepararLuz(const QRect &area, qreal dpr)
{
    const Tema &t = TemaAtual::atual();
    const QString chave = QStringLiteral("%1|%2|%3|%4").arg(t.id, texto()).arg(dpr).arg(
        QStringLiteral("%1,%2,%3,%4").arg(area.x()).arg(area.y()).arg(area.width()).arg(area.height()));
    // Rebuilt only when theme id, status text, pixel ratio or area change; pulse frames reuse the
    // images.
    if (chave == chaveDaLuz_)
        return;
    chaveDaLuz_ = chave;
    // What stays still inside the glow's square: the background below it,
    // the mark and the status line above it.
    const QSize px = (QSizeF(area.size()) * dpr).toSize();
    QImage fundo(px, QImage::Format_ARGB32_Premultiplied);
    fundo.setDevicePixelRatio(dpr);
    QImage frente(px, QImage::Format_ARGB32_Premultiplied);
    frente.setDevicePixelRatio(dpr);
    frente.fill(Qt::transparent);
    {
        QPainter p(&fundo);
        p.translate(-area.topLeft());
        // The background is painted for the whole widget through a translation, so the cropped
        // piece lines up with a full paint.
        FundoDoTema::pintar(p, rect(), t);
    }
    {
        QPainter p(&frente);
        p.translate(-area.topLeft());
        pintarFrente(p, t);
    }
    fundoDaLuz_ = QPixmap::fromImage(fundo);
    frenteDaLuz_ = QPixmap::fromImage(frente);
}

void Abrindo::pintarFrente(QPainter &p, const Tema &t)
{
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QRectF m = marca();
    desenharMarca(p, m, t.texto);
    const QFont fonte = Tipografia::corpoDeCartao();
    const qreal alturaTexto = QFontMetricsF(fonte).height();
    p.setFont(fonte);
    p.setPen(t.textoSec);
    p.drawText(QRectF(0, m.bottom() + espaco, width(), alturaTexto), Qt::AlignHCenter | Qt::AlignTop, texto());
}

void Abrindo::pintarLuz(QPainter &p, qreal dpr)
{
    // The glow pulses between its two states.
    const QRectF m = marca();
    for (int acesa = 0; acesa < 2; ++acesa) {
        // Crossfade: the lit glow (radius 28) gets weight `luz_` and the dim one (radius 6) gets 1
        // − `luz_`. A weight near zero skips that draw.
        const qreal peso = acesa ? luz_ : 1 - luz_;
        if (peso <= 0.001)
            continue;
        const QPixmap s = sombra(acesa, dpr);
        const qreal margem = Desfoque::alcance(acesa ? 28 : 6);
        p.setOpacity(peso);
        // Shifted up and left by the margin, because the glow image includes the blur margin
        // around the mark.
        p.drawPixmap(QPointF(m.x() - margem, m.y() - margem), s);
    }
    p.setOpacity(1);
}

QPixmap Abrindo::sombra(bool acesa, qreal dpr)
{
    const Tema &t = TemaAtual::atual();
    // A theme change drops both cached glows.
    if (temaDasSombras_ != t.id) {
        sombras_[0] = sombras_[1] = QPixmap();
        temaDasSombras_ = t.id;
    }
    QPixmap &cache = sombras_[acesa ? 1 : 0];
    if (!cache.isNull())
        return cache;
    // The shadow of the mark: its shape in `azul`, blurred.
    const qreal raio = acesa ? 28 : 6;
    const qreal margem = Desfoque::alcance(raio);
    const QSizeF s(lado + 2 * margem, lado + 2 * margem);
    QImage img(QSize(int(s.width() * dpr), int(s.height() * dpr)), QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    {
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(dpr, dpr);
        QColor c = t.azul;
        // The shape is drawn faintly, then blurred at the physical-pixel radius and tinted with
        // the theme's opaque blue.
        c.setAlphaF(acesa ? 0.55f : 0.1f);
        desenharMarca(p, QRectF(margem, margem, lado, lado), c);
    }
    Desfoque::desfocar(img, raio * dpr);
    Desfoque::tingir(img, QColor(t.azul.red(), t.azul.green(), t.azul.blue()));
    img.setDevicePixelRatio(dpr);
    cache = QPixmap::fromImage(img);
    return cache;
}

void Abrindo::paintEvent(QPaintEvent *e)
{
    const Tema &t = TemaAtual::atual();
    const qreal dpr = devicePixelRatioF();
    const QRect area = areaDaLuz();
    QPainter p(this);
    // A paint confined to the glow area is a pulse frame and uses the cached layers; anything
    // larger repaints in full.
    if (area.contains(e->rect())) {
        // A frame of the pulse: the still parts come from their images, so
        // only the two glows are blended anew.
        prepararLuz(area, dpr);
        p.drawPixmap(area.topLeft(), fundoDaLuz_);
        pintarLuz(p, dpr);
        p.drawPixmap(area.topLeft(), frenteDaLuz_);
        return;
    }
    FundoDoTema::pintar(p, rect(), t);
    pintarLuz(p, dpr);
    pintarFrente(p, t);
    // The menu (origin, reload, browser) is one key away.
    p.setPen(t.textoSec);
    const QFont dica = Tipografia::legenda();
    const qreal alturaDica = QFontMetricsF(dica).height();
    p.setFont(dica);
    p.drawText(QRectF(0, height() - 24 - alturaDica, width(), alturaDica), Qt::AlignHCenter | Qt::AlignTop,
               TelaDeFalha::dicaDoMenu());
    // Emitted only after full paints, never after pulse frames.
    Q_EMIT pintado();
}
