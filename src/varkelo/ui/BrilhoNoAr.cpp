#include "varkelo/ui/BrilhoNoAr.h"

#include "varkelo/ui/Acessibilidade.h"
#include "ondrel/Tema.h"
#include "ondrel/TemaAtual.h"

#include <QEasingCurve>
#include <QPainter>
#include <QPainterPath>
#include <QWindow>
#include <cmath>

namespace {

constexpr int passosDoAngulo = 1024;

// The system's ease-in-ease-out timing curve.
const QEasingCurve &suave()
{
    static const QEasingCurve c = [] {
        QEasingCurve e(QEasingCurve::BezierSpline);
        e.addCubicBezierSegment(QPointF(0.42, 0), QPointF(0.58, 1), QPointF(1, 1));
        return e;
    }();
    return c;
}

inline quint32 multiplicar(quint32 c, quint32 f) // f in 0..256
{
    quint32 rb = ((c & 0x00ff00ffu) * f) >> 8;
    quint32 ag = ((c >> 8) & 0x00ff00ffu) * f;
    return (rb & 0x00ff00ffu) | (ag & 0xff00ff00u);
}

inline quint32 misturar(quint32 a, quint32 b, quint32 t) // t in 0..256
{
    return multiplicar(a, 256 - t) + multiplicar(b, t);
}

} // namespace

VistaBrilho::VistaBrilho(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    relogio_.start();
    quadro_.setInterval(intervaloMs);
    quadro_.setTimerType(Qt::PreciseTimer);
    connect(&quadro_, &QTimer::timeout, this, &VistaBrilho::tique);
}

QImage VistaBrilho::desenharAnel(QSizeF tamanho, qreal escala)
{
    const int w = int(tamanho.width() * escala), h = int(tamanho.height() * escala);
    if (w <= 0 || h <= 0)
        return {};
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    if (img.isNull())
        return {};
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(escala, escala);
    p.setBrush(Qt::NoBrush);
    const QRectF todo(0, 0, tamanho.width(), tamanho.height());
    for (int i = 34; i >= 0; --i) {
        const qreal d = 2.6 * i;
        const QRectF r = todo.adjusted(d, d, -d, -d);
        if (r.width() <= 0 || r.height() <= 0)
            continue;
        const qreal raio = qMax(18 - 0.3 * d, 2.0);
        p.setPen(QPen(QColor::fromRgbF(1, 1, 1, float(0.55 * std::pow(0.9, i))), 5));
        p.drawRoundedRect(r, raio, raio);
    }
    p.setPen(QPen(Qt::white, 3));
    p.drawRoundedRect(todo.adjusted(1.5, 1.5, -1.5, -1.5), 18, 18);
    return img;
}

void VistaBrilho::resizeEvent(QResizeEvent *) { layout(); }

void VistaBrilho::layout()
{
    escala_ = (window() && window()->windowHandle()) ? window()->devicePixelRatioF() : 2.0;
    const QSize s = size();
    if (desenhosDoAnel_ > 0 && qAbs(s.width() - tamanhoDoAnel_.width()) <= 1
        && qAbs(s.height() - tamanhoDoAnel_.height()) <= 1)
        return;
    tamanhoDoAnel_ = s;
    ++desenhosDoAnel_;
    // The mask itself is only kept as the bands' tables, softened once
    // through half the resolution: the strokes it is drawn with blend into
    // one glow instead of showing as fine lines.
    QImage anel = desenharAnel(QSizeF(s), escala_);
    if (!anel.isNull())
        anel = anel.scaled(qMax(1, anel.width() / 2), qMax(1, anel.height() / 2), Qt::IgnoreAspectRatio,
                           Qt::SmoothTransformation)
                   .scaled(anel.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    prepararFaixas(anel);
}

QList<QRect> VistaBrilho::faixas() const
{
    // The light reaches about 92 points in; the four bands never overlap.
    const int w = width(), h = height();
    const int cima = qMin(profundidade, h / 2), baixo = qMax(cima, h - profundidade);
    const int esquerda = qMin(profundidade, w / 2), direita = qMax(esquerda, w - profundidade);
    QList<QRect> partes;
    for (const QRect &r : {QRect(0, 0, w, cima), QRect(0, baixo, w, h - baixo),
                           QRect(0, cima, esquerda, baixo - cima), QRect(direita, cima, w - direita, baixo - cima)})
        if (!r.isEmpty())
            partes << r;
    return partes;
}

void VistaBrilho::prepararFaixas(const QImage &anel)
{
    faixas_.clear();
    sujo_ = true;
    if (anel.isNull())
        return;
    const int w = anel.width(), h = anel.height();
    const qreal cx = w / 2.0, cy = h / 2.0;
    for (const QRect &onde : faixas()) {
        Faixa f;
        f.onde = onde;
        f.direita = onde.x() > 0;
        f.embaixo = onde.x() == 0 && onde.y() > 0 && onde.width() == width();
        // The band in the mask's pixels.
        const int x0 = qBound(0, int(std::floor(onde.x() * escala_)), w);
        const int y0 = qBound(0, int(std::floor(onde.y() * escala_)), h);
        const int x1 = qBound(x0, int(std::ceil((onde.x() + onde.width()) * escala_)), w);
        const int y1 = qBound(y0, int(std::ceil((onde.y() + onde.height()) * escala_)), h);
        f.pixels = QSize(x1 - x0, y1 - y0);
        if (f.pixels.isEmpty())
            continue;
        const qsizetype n = qsizetype(f.pixels.width()) * f.pixels.height();
        f.alfas.resize(n);
        f.angulos.resize(n);
        quint8 *alf = f.alfas.data();
        quint16 *ang = f.angulos.data();
        for (int y = y0; y < y1; ++y) {
            const QRgb *linha = reinterpret_cast<const QRgb *>(anel.constScanLine(y));
            for (int x = x0; x < x1; ++x, ++alf, ++ang) {
                const int a = qAlpha(linha[x]);
                *alf = quint8(a);
                if (a == 0) {
                    *ang = 0;
                    continue;
                }
                // 0 at the top, growing clockwise.
                qreal t = std::atan2(x + 0.5 - cx, cy - (y + 0.5)) / (2 * M_PI);
                if (t < 0)
                    t += 1;
                *ang = quint16(int(t * passosDoAngulo) & (passosDoAngulo - 1));
            }
        }
        faixas_ << f;
    }
}

void VistaBrilho::montarTabela(const QList<QColor> &cores, QVector<quint32> &tabela) const
{
    tabela.resize(passosDoAngulo);
    if (cores.isEmpty()) {
        tabela.fill(0);
        return;
    }
    const int n = int(cores.size());
    for (int i = 0; i < passosDoAngulo; ++i) {
        const qreal t = qreal(i) / passosDoAngulo;
        QColor c;
        if (n == 1) {
            c = cores.first();
        } else {
            const qreal pos = t * (n - 1);
            const int k = qMin(int(pos), n - 2);
            const qreal f = pos - k;
            const QColor a = cores[k], b = cores[k + 1];
            c = QColor::fromRgbF(
                float(a.redF() + (b.redF() - a.redF()) * f), float(a.greenF() + (b.greenF() - a.greenF()) * f),
                float(a.blueF() + (b.blueF() - a.blueF()) * f), float(a.alphaF() + (b.alphaF() - a.alphaF()) * f));
        }
        tabela[i] = qPremultiply(c.rgba());
    }
}

qreal VistaBrilho::opacidadeAtual() const
{
    const qreal t = qBound(0.0, (agoraMs() - inicioFade_) / fadeMs, 1.0);
    return fadeDe_ + (fadePara_ - fadeDe_) * suave().valueForProgress(t);
}

void VistaBrilho::configurar(const QList<QColor> &cores, bool aceso, bool mover)
{
    const qreal agora = agoraMs();
    // Colours cross-fade over 0.6 s.
    if (cores != coresAlvo_) {
        if (!tabela_.isEmpty()) {
            // Start from what is shown now (possibly mid cross-fade).
            QVector<quint32> atual(passosDoAngulo);
            const qreal t = qBound(0.0, (agora - inicioCores_) / coresMs, 1.0);
            const quint32 ti = quint32(t * 256);
            for (int i = 0; i < passosDoAngulo; ++i)
                atual[i] = tabelaAntes_.isEmpty() ? tabela_[i] : misturar(tabelaAntes_[i], tabela_[i], ti);
            tabelaAntes_ = atual;
            inicioCores_ = agora;
        }
        coresAntes_ = coresAlvo_;
        coresAlvo_ = cores;
        montarTabela(cores, tabela_);
        if (tabelaAntes_.isEmpty())
            inicioCores_ = -1e9;
        sujo_ = true;
    }
    // The switch fades over 0.9 s from what is presented now.
    if (aceso != aceso_) {
        fadeDe_ = opacidadeAtual();
        fadePara_ = aceso ? 1.0 : 0.0;
        inicioFade_ = agora;
        aceso_ = aceso;
    }
    mover_ = mover;
    if (aceso && mover) {
        if (!girando_) {
            girando_ = true;
            inicioGiro_ = agora;
        }
    } else if (girando_) {
        // Switching off keeps the ring turning while it fades out.
        QPointer<VistaBrilho> eu(this);
        QTimer::singleShot(aceso ? 0 : 1000, this, [eu, mover] {
            if (eu && !(mover && eu->aceso_)) {
                eu->girando_ = false;
                eu->sujo_ = true;
                eu->atualizarFaixas(false);
            }
        });
    }
    if (!quadro_.isActive())
        quadro_.start();
    atualizarFaixas(false);
}

void VistaBrilho::tique()
{
    const qreal agora = agoraMs();
    const bool fadeAndando = agora - inicioFade_ < fadeMs;
    const bool coresAndando = agora - inicioCores_ < coresMs;
    sujo_ = true;
    atualizarFaixas(true);
    if (!girando_ && !fadeAndando && !coresAndando) {
        tabelaAntes_.clear();
        quadro_.stop();
        // Switched off: the band frames are made again when it lights up.
        if (!aceso_) {
            for (Faixa &f : faixas_)
                f.quadro = QImage();
            sujo_ = true;
        }
    }
}

void VistaBrilho::compor()
{
    if (faixas_.isEmpty() || tabela_.isEmpty())
        return;
    const qreal agora = agoraMs();
    // Rotation (clockwise, 7 s a turn) and breathing (1 → 0.72, 1.9 s each way).
    int giro = 0;
    qreal respiro = 1;
    if (girando_) {
        const qreal t = std::fmod(agora - inicioGiro_, qreal(giroMs)) / giroMs;
        giro = int(t * passosDoAngulo) % passosDoAngulo;
        const qreal ciclo = std::fmod(agora - inicioGiro_, 2.0 * respiroMs) / respiroMs;
        const qreal ida = ciclo <= 1 ? ciclo : 2 - ciclo;
        respiro = 1 - 0.28 * suave().valueForProgress(ida);
    }
    const quint32 k = quint32(qBound(0.0, opacidadeAtual() * respiro, 1.0) * 256);

    // The colour table, mid cross-fade when needed.
    const QVector<quint32> *tabela = &tabela_;
    QVector<quint32> mistura;
    const qreal tc = (agora - inicioCores_) / coresMs;
    if (!tabelaAntes_.isEmpty() && tc < 1) {
        mistura.resize(passosDoAngulo);
        const quint32 ti = quint32(qBound(0.0, tc, 1.0) * 256);
        for (int i = 0; i < passosDoAngulo; ++i)
            mistura[i] = misturar(tabelaAntes_[i], tabela_[i], ti);
        tabela = &mistura;
    }

    const quint32 *tab = tabela->constData();
    // Mask coverage times the frame's opacity, once per coverage value.
    quint32 fator[256];
    for (quint32 a = 0; a < 256; ++a) {
        const quint32 f = (a * k + 128) >> 8;
        fator[a] = f + (f >> 7);
    }
    const quint32 volta = passosDoAngulo - giro;
    for (Faixa &f : faixas_) {
        if (f.quadro.size() != f.pixels) {
            f.quadro = QImage(f.pixels, QImage::Format_ARGB32_Premultiplied);
            f.quadro.setDevicePixelRatio(escala_);
        }
        quint32 *px = reinterpret_cast<quint32 *>(f.quadro.bits());
        const quint8 *alf = f.alfas.constData();
        const quint16 *ang = f.angulos.constData();
        const qsizetype n = f.alfas.size();
        for (qsizetype i = 0; i < n; ++i)
            px[i] = multiplicar(tab[(ang[i] + volta) & (passosDoAngulo - 1)], fator[alf[i]]);
    }
    sujo_ = false;
}

QImage VistaBrilho::quadroAtual()
{
    if (sujo_)
        compor();
    QImage todo(QSize(int(width() * escala_), int(height() * escala_)), QImage::Format_ARGB32_Premultiplied);
    todo.fill(Qt::transparent);
    QPainter p(&todo);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    for (const Faixa &f : std::as_const(faixas_))
        if (!f.quadro.isNull())
            p.drawImage(QPointF(posicao(f)) * escala_, f.quadro);
    p.end();
    todo.setDevicePixelRatio(escala_);
    return todo;
}

QPoint VistaBrilho::posicao(const Faixa &f) const
{
    // A resize of a point or less keeps the bands: the right and bottom ones
    // follow their edges.
    return f.onde.topLeft()
        + QPoint(f.direita ? width() - tamanhoDoAnel_.width() : 0, f.embaixo ? height() - tamanhoDoAnel_.height() : 0);
}

void VistaBrilho::atualizarFaixas(bool agora)
{
    // Band by band: a rectangular repaint keeps every widget below on the
    // painter's plain blits (a region of four rectangles would send them all
    // through the slow clipped path), and the middle of the window, where
    // the page lives, out of every frame.
    if (!isVisible())
        return;
    for (const QRect &r : faixas()) {
        if (agora)
            repaint(r);
        else
            update(r);
    }
}

void VistaBrilho::paintEvent(QPaintEvent *)
{
    if (opacidadeAtual() <= 0.001 && !quadro_.isActive())
        return;
    if (sujo_)
        compor();
    QPainter p(this);
    // The glow adds light to what is below it.
    p.setCompositionMode(QPainter::CompositionMode_Plus);
    for (const Faixa &f : std::as_const(faixas_)) {
        if (f.quadro.isNull())
            continue;
        // At the screen's resolution: a plain blit, no scaling, in slices
        // of 64 lines (taller ones the painter hands to its thread pool,
        // which costs more in waking threads than it saves).
        const int altura = f.quadro.height(), largura = f.quadro.width();
        for (int y = 0; y < altura; y += 64) {
            const int h = qMin(64, altura - y);
            const QPoint em = posicao(f);
            p.drawImage(QRectF(em.x(), em.y() + y / escala_, largura / escala_, h / escala_), f.quadro,
                        QRectF(0, y, largura, h));
        }
    }
}

// ---------------------------------------------------------------------------

BrilhoNoAr::BrilhoNoAr(EstadoVarkelo *estado, VistaBrilho *vista) : QObject(vista), estado_(estado), vista_(vista)
{
    if (estado)
        connect(estado, &EstadoVarkelo::noArMudou, this, &BrilhoNoAr::atualizar);
    connect(TemaAtual::instancia(), &TemaAtual::temaMudou, this, &BrilhoNoAr::atualizar);
    connect(Acessibilidade::instancia(), &Acessibilidade::mudou, this, &BrilhoNoAr::atualizar);
    atualizar();
}

QList<QColor> BrilhoNoAr::cores(const NoAr &n, const Tema &t)
{
    if (n.rec)
        return {t.vermelho, t.laranja, t.vermelho, comOpacidade(t.laranja, 0.85), t.vermelho};
    return {t.azul, t.verde, comOpacidade(t.azul, 0.75), comOpacidade(t.texto, 0.6), t.verde, t.azul};
}

void BrilhoNoAr::atualizar()
{
    if (!vista_)
        return;
    const NoAr n = estado_ ? estado_->noAr() : NoAr{};
    const bool semMovimento = Acessibilidade::agora().menosMovimento;
    vista_->configurar(cores(n, TemaAtual::atual()), n.algum(), !semMovimento);
}
