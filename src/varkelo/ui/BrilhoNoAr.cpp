#include "varkelo/ui/BrilhoNoAr.h"

#include "varkelo/ui/Acessibilidade.h"
#include "ondrel/Tema.h"
#include "ondrel/TemaAtual.h"

#include "ondrel/FundoDoTema.h"

#include <QChildEvent>
#include <QPaintEngine>
#include <QPaintEvent>
#include <QEasingCurve>
#include <QPainter>
#include <QPainterPath>
#include <QQuickWidget>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QWindow>
#include <cmath>
#if defined(__SSE2__)
#include <emmintrin.h>
#include <immintrin.h>
#endif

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

// The step (of `passosDoAngulo`) of the direction (dx to the right, dy up)
// around the centre, 0 at the top, growing clockwise. The arctangent is a
// polynomial within 1e-5 rad, far inside a step (6e-3 rad) and several
// times quicker than the library's: a ring has a million pixels to turn.
inline quint16 anguloDe(qreal dx, qreal dy)
{
    const qreal ax = std::abs(dx), ay = std::abs(dy);
    if (ax == 0 && ay == 0)
        return 0;
    const bool deLado = ax > ay;
    const qreal z = deLado ? ay / ax : ax / ay, z2 = z * z;
    qreal a = z * (0.9998660 + z2 * (-0.3302995 + z2 * (0.1801410 + z2 * (-0.0851330 + z2 * 0.0208351))));
    if (deLado)
        a = M_PI_2 - a;
    if (dy < 0)
        a = M_PI - a;
    qreal t = (dx < 0 ? -a : a) / (2 * M_PI);
    if (t < 0)
        t += 1;
    return quint16(int(t * passosDoAngulo) & (passosDoAngulo - 1));
}

// Light added to a pixel, each channel stopping at 255.
inline quint32 somar(quint32 a, quint32 b)
{
    quint32 r = 0;
    for (int d = 0; d < 32; d += 8)
        r |= qMin<quint32>(((a >> d) & 0xff) + ((b >> d) & 0xff), 255) << d;
    return r;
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
    preparo_.setSingleShot(true);
    preparo_.setInterval(1500);
    connect(&preparo_, &QTimer::timeout, this, [this] {
        if (anelPendente_)
            refazerAnel();
    });
    // The theme's background below changes with the theme.
    connect(TemaAtual::instancia(), &TemaAtual::temaMudou, this, &VistaBrilho::sujarCopia);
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

void VistaBrilho::resizeEvent(QResizeEvent *)
{
    // A dark ring builds nothing: its mask and tables wait for its first
    // light, so the window opens sooner.
    if (!aceso_ && opacidadeAtual() <= 0.001) {
        anelPendente_ = true;
        // Made once the window has settled, so going on air shows it at
        // once (its first light would otherwise wait for it).
        preparo_.start();
        return;
    }
    refazerAnel();
}

void VistaBrilho::refazerAnel()
{
    anelPendente_ = false;
    layout();
    // The view is only its bands: below them, when they are opaque, Qt
    // paints nothing; elsewhere the page shows as it is.
    QRegion onde;
    for (const Faixa &f : std::as_const(faixas_))
        onde += ondeEsta(f);
    if (onde.isEmpty())
        clearMask();
    else
        setMask(onde);
    copiaSuja_ = true;
    sujo_ = true;
    avaliarCopia();
}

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
    QImage meio;
    if (!anel.isNull()) {
        meio = anel.scaled(qMax(1, anel.width() / 2), qMax(1, anel.height() / 2), Qt::IgnoreAspectRatio,
                           Qt::SmoothTransformation);
        anel = meio.scaled(anel.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    prepararFaixas(anel, meio);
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

void VistaBrilho::prepararFaixas(const QImage &anel, const QImage &meio)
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
                *ang = anguloDe(x + 0.5 - cx, cy - (y + 0.5));
            }
        }
        // The same band at half the resolution, with a pixel more on each
        // side for the blend between them.
        f.x0 = x0;
        f.y0 = y0;
        if (!meio.isNull()) {
            // The half-size light is blended back up as an exact scaling by
            // two; the whole resolution's mask is the half-size one scaled
            // to the full size, not always exactly twice (an odd side). Each
            // half-size pixel is therefore read from the half-size mask
            // where that scaling puts it, so both land in the same place.
            const int w2 = (w + 1) / 2, h2 = (h + 1) / 2;
            const qreal sx = qreal(meio.width()) / w, sy = qreal(meio.height()) / h;
            const int hx0 = qMax(0, x0 / 2 - 1), hx1 = qMin(w2 - 1, (x1 - 1) / 2 + 1);
            const int hy0 = qMax(0, y0 / 2 - 1), hy1 = qMin(h2 - 1, (y1 - 1) / 2 + 1);
            f.meio = QRect(QPoint(hx0, hy0), QPoint(hx1, hy1));
            const qsizetype m = qsizetype(f.meio.width()) * f.meio.height();
            f.alfasMeio.resize(m);
            f.angulosMeio.resize(m);
            quint8 *alfM = f.alfasMeio.data();
            quint16 *angM = f.angulosMeio.data();
            const auto entre = [](qreal p, int n, int &a, int &b) {
                p = qBound(0.0, p, qreal(n - 1));
                a = int(p);
                b = qMin(n - 1, a + 1);
                return p - a;
            };
            for (int y = hy0; y <= hy1; ++y) {
                int ya = 0, yb = 0;
                const qreal ty = entre((2 * y + 1) * sy - 0.5, meio.height(), ya, yb);
                const QRgb *la = reinterpret_cast<const QRgb *>(meio.constScanLine(ya));
                const QRgb *lb = reinterpret_cast<const QRgb *>(meio.constScanLine(yb));
                for (int x = hx0; x <= hx1; ++x, ++alfM, ++angM) {
                    int xa = 0, xb = 0;
                    const qreal tx = entre((2 * x + 1) * sx - 0.5, meio.width(), xa, xb);
                    const qreal a = (qAlpha(la[xa]) * (1 - tx) + qAlpha(la[xb]) * tx) * (1 - ty)
                        + (qAlpha(lb[xa]) * (1 - tx) + qAlpha(lb[xb]) * tx) * ty;
                    *alfM = quint8(qBound(0, int(a + 0.5), 255));
                    // The centre of the two by two pixels it stands for.
                    *angM = anguloDe(2 * x + 1 - cx, cy - (2 * y + 1));
                }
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
    if (aceso && anelPendente_)
        refazerAnel();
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
    if (!girando_ && !fadeAndando && !coresAndando) {
        tabelaAntes_.clear();
        quadro_.stop();
        // At rest the bands add their light over what Qt paints below.
        avaliarCopia();
        // Switched off: the band frames are made again when it lights up.
        if (!aceso_) {
            for (Faixa &f : faixas_)
                f.quadro = QImage();
            sujo_ = true;
        }
        atualizarFaixas(true);
        return;
    }
    // The page's Qt Quick views are looked for again once a second (a new
    // one also shows as a change below).
    avaliarCopia(++tiques_ % 10 == 0);
    atualizarFaixas(true);
}

VistaBrilho::Luz VistaBrilho::luzDeAgora() const
{
    Luz luz;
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
    luz.tabela = tabela_;
    const qreal tc = (agora - inicioCores_) / coresMs;
    if (!tabelaAntes_.isEmpty() && tc < 1) {
        const quint32 ti = quint32(qBound(0.0, tc, 1.0) * 256);
        for (int i = 0; i < passosDoAngulo; ++i)
            luz.tabela[i] = misturar(tabelaAntes_[i], tabela_[i], ti);
    }
    // Mask coverage times the frame's opacity, once per coverage value.
    for (quint32 a = 0; a < 256; ++a) {
        const quint32 f = (a * k + 128) >> 8;
        luz.fator[a] = f + (f >> 7);
    }
    luz.volta = passosDoAngulo - giro;
    return luz;
}

void VistaBrilho::comporFaixa(const Faixa &f, const Luz &luz, quint32 *destino) const
{
    somarLuz(luz, f.alfas.constData(), f.angulos.constData(), destino, f.alfas.size());
}

void VistaBrilho::somarLuz(const Luz &luz, const quint8 *alf, const quint16 *ang, quint32 *px, qsizetype n)
{
    const quint32 *tab = luz.tabela.constData();
    const quint32 *fator = luz.fator;
    const quint32 volta = luz.volta;
    constexpr quint32 m = passosDoAngulo - 1;
    qsizetype i = 0;
#if defined(__SSE2__)
    // Four pixels at a time: the colours looked up one by one, then scaled
    // in 16-bit lanes, the same arithmetic as the plain loop.
    const __m128i zero = _mm_setzero_si128();
    for (; i + 4 <= n; i += 4) {
        const __m128i cor = _mm_set_epi32(int(tab[(ang[i + 3] + volta) & m]), int(tab[(ang[i + 2] + volta) & m]),
                                          int(tab[(ang[i + 1] + volta) & m]), int(tab[(ang[i] + volta) & m]));
        const short f0 = short(fator[alf[i]]), f1 = short(fator[alf[i + 1]]);
        const short f2 = short(fator[alf[i + 2]]), f3 = short(fator[alf[i + 3]]);
        const __m128i baixos = _mm_srli_epi16(
            _mm_mullo_epi16(_mm_unpacklo_epi8(cor, zero), _mm_set_epi16(f1, f1, f1, f1, f0, f0, f0, f0)), 8);
        const __m128i altos = _mm_srli_epi16(
            _mm_mullo_epi16(_mm_unpackhi_epi8(cor, zero), _mm_set_epi16(f3, f3, f3, f3, f2, f2, f2, f2)), 8);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(px + i), _mm_packus_epi16(baixos, altos));
    }
#endif
    for (; i < n; ++i)
        px[i] = multiplicar(tab[(ang[i] + volta) & m], fator[alf[i]]);
}

void VistaBrilho::compor()
{
    if (faixas_.isEmpty() || tabela_.isEmpty())
        return;
    // Over the copy, the frame is made slice by slice as it is painted.
    if (sobreCopia_)
        return;
    const Luz luz = luzDeAgora();
    for (Faixa &f : faixas_) {
        if (f.quadro.size() != f.pixels) {
            f.quadro = QImage(f.pixels, QImage::Format_ARGB32_Premultiplied);
            f.quadro.setDevicePixelRatio(escala_);
        }
        comporFaixa(f, luz, reinterpret_cast<quint32 *>(f.quadro.bits()));
    }
    sujo_ = false;
}

QImage VistaBrilho::quadroAtual()
{
    if (anelPendente_)
        refazerAnel();
    if (sujo_)
        compor();
    QImage todo(QSize(int(width() * escala_), int(height() * escala_)), QImage::Format_ARGB32_Premultiplied);
    todo.fill(Qt::transparent);
    QPainter p(&todo);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    // The light alone, also while the bands paint over their copy: the
    // light of the last frame painted, at the screen's resolution.
    const Luz luz = !sobreCopia_ ? Luz{} : luzPintada_.tabela.isEmpty() ? luzDeAgora() : luzPintada_;
    for (const Faixa &f : std::as_const(faixas_)) {
        QImage so = f.quadro;
        if (sobreCopia_) {
            so = QImage(f.pixels, QImage::Format_ARGB32_Premultiplied);
            comporFaixa(f, luz, reinterpret_cast<quint32 *>(so.bits()));
        }
        if (!so.isNull())
            p.drawImage(QPointF(posicao(f)) * escala_, so);
    }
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

QRect VistaBrilho::ondeEsta(const Faixa &f) const { return QRect(posicao(f), f.onde.size()); }

void VistaBrilho::atualizarFaixas(bool agora)
{
    // Band by band: a rectangular repaint keeps every widget below on the
    // painter's plain blits (a region of four rectangles would send them all
    // through the slow clipped path), and the middle of the window, where
    // the page lives, out of every frame.
    if (!isVisible())
        return;
    // Over the copy nothing below is painted again: one repaint for all
    // four bands, one flush to the screen.
    if (sobreCopia_ && !mask().isEmpty()) {
        if (agora)
            repaint(mask());
        else
            update(mask());
        return;
    }
    for (const QRect &r : faixas()) {
        if (agora)
            repaint(r);
        else
            update(r);
    }
}

void VistaBrilho::copiarDeBaixo(QWidget *camada)
{
    if (!camada || camadas_.contains(camada))
        return;
    camadas_.removeAll(nullptr);
    camadas_ << camada;
    sujarCopia();
}

void VistaBrilho::sujarCopia()
{
    copiaSuja_ = true;
    if (sobreCopia_)
        atualizarFaixas(false);
}

void VistaBrilho::mudouEmbaixo()
{
    if (quadro_.isActive() || sobreCopia_)
        avaliarCopia();
    sujarCopia();
}

int VistaBrilho::quadrosNoUltimoSegundo()
{
    const qint64 agora = relogio_.elapsed();
    while (!quadrosDaPagina_.isEmpty() && agora - quadrosDaPagina_.first() > 1000)
        quadrosDaPagina_.removeFirst();
    return int(quadrosDaPagina_.size());
}

void VistaBrilho::quadroDaPagina()
{
    quadrosDaPagina_ << relogio_.elapsed();
    const int quadros = quadrosNoUltimoSegundo();
    if (!sobreCopia_)
        return;
    if (quadros > 1000 / intervaloMs) {
        // Drawing more often than the ring: the page is painted as it comes.
        avaliarCopia();
        return;
    }
    sujarCopia();
}

void VistaBrilho::seguirCamadas()
{
    janelasSeguidas_.removeAll(nullptr);
    for (const QPointer<QWidget> &c : std::as_const(camadas_)) {
        if (!c)
            continue;
        for (QQuickWidget *q : c->findChildren<QQuickWidget *>()) {
            QQuickWindow *w = q->quickWindow();
            if (!w || janelasSeguidas_.contains(w))
                continue;
            janelasSeguidas_ << w;
            // Only a software scene is drawn into the widget's picture that
            // the copy takes.
            if (w->rendererInterface() && w->rendererInterface()->graphicsApi() != QSGRendererInterface::Software)
                outraPintura_ = true;
            connect(w, &QQuickWindow::afterRendering, this, &VistaBrilho::quadroDaPagina);
            // A view met now may have drawn already.
            copiaSuja_ = true;
        }
    }
}

void VistaBrilho::avaliarCopia(bool procurar)
{
    QWidget *pai = parentWidget();
    if (pai && pai != paiSeguido_) {
        paiSeguido_ = pai;
        pai->installEventFilter(this);
        for (QObject *o : pai->children())
            if (o != this && o->isWidgetType())
                o->installEventFilter(this);
    }
    if (procurar)
        seguirCamadas();
    // Only while the ring moves, at a whole scale (a fractional one leaves
    // slivers between the bands' pixels and the mask), over a page that
    // draws no more often than the ring, in software.
    bool pode = pai && quadro_.isActive() && isVisible() && !faixas_.isEmpty() && !graphicsEffect()
        && qFuzzyCompare(escala_, qreal(qRound(escala_))) && quadrosNoUltimoSegundo() <= 1000 / intervaloMs
        && !outraPintura_;
    if (pode) {
        // Everything under a band is the theme's background or a layer the
        // ring follows.
        QRegion bandas;
        for (const Faixa &f : std::as_const(faixas_))
            bandas += ondeEsta(f).translated(pos());
        for (QObject *o : pai->children()) {
            if (o == this)
                break;
            auto *w = qobject_cast<QWidget *>(o);
            if (!w || w->isWindow() || !w->isVisible() || !bandas.intersects(w->geometry()))
                continue;
            const bool seguida = qobject_cast<FundoDoTema *>(w) || camadas_.contains(w);
            if (!seguida || w->graphicsEffect()) {
                pode = false;
                break;
            }
        }
    }
    if (pode == sobreCopia_)
        return;
    sobreCopia_ = pode;
    setAttribute(Qt::WA_OpaquePaintEvent, pode);
    copiaSuja_ = true;
    sujo_ = true;
    // Each mode keeps only its own pictures.
    for (Faixa &f : faixas_) {
        if (pode) {
            f.quadro = QImage();
        } else {
            f.baixo = QImage();
            f.fatia = QImage();
        }
    }
    // Qt paints below the bands again, or stops.
    atualizarFaixas(false);
}

void VistaBrilho::copiar(Faixa &f)
{
    if (f.baixo.size() != f.pixels) {
        f.baixo = QImage(f.pixels, QImage::Format_RGB32);
        f.baixo.setDevicePixelRatio(escala_);
    }
    f.baixo.fill(Qt::black);
    QWidget *pai = parentWidget();
    if (!pai)
        return;
    const QRect onde = ondeEsta(f).translated(pos());
    for (QObject *o : pai->children()) {
        if (o == this)
            break;
        auto *w = qobject_cast<QWidget *>(o);
        if (!w || w->isWindow() || !w->isVisible())
            continue;
        const QRect r = w->geometry() & onde;
        if (r.isEmpty())
            continue;
        // A see-through layer draws no background of its own.
        QWidget::RenderFlags como = QWidget::DrawChildren;
        if (w->autoFillBackground())
            como |= QWidget::DrawWindowBackground;
        w->render(&f.baixo, r.topLeft() - onde.topLeft(), QRegion(r.translated(-w->pos())), como);
    }
}

bool VistaBrilho::eventFilter(QObject *alvo, QEvent *e)
{
    switch (e->type()) {
    case QEvent::ChildAdded:
        if (alvo == paiSeguido_) {
            QObject *filho = static_cast<QChildEvent *>(e)->child();
            if (filho != this && filho->isWidgetType())
                filho->installEventFilter(this);
        }
        [[fallthrough]];
    case QEvent::ChildRemoved:
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::ZOrderChange:
        // Something below appeared, left or moved: decide again and take
        // a new copy.
        // (The window itself moving or resizing changes nothing below: the
        // ring's own resize takes care of its size.)
        if (alvo != paiSeguido_ || (e->type() != QEvent::Resize && e->type() != QEvent::Move))
            mudouEmbaixo();
        break;
    default:
        break;
    }
    return false;
}

bool VistaBrilho::event(QEvent *e)
{
    // Raised or lowered: what lies below is another set of widgets.
    if (e->type() == QEvent::ZOrderChange)
        mudouEmbaixo();
    return QWidget::event(e);
}

void VistaBrilho::paintEvent(QPaintEvent *e)
{
    if (sobreCopia_) {
        pintarSobreCopia(e->region());
        return;
    }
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
        const QPoint em = posicao(f);
        for (int y = 0; y < altura; y += 64) {
            const int h = qMin(64, altura - y);
            p.drawImage(QRectF(em.x(), em.y() + y / escala_, largura / escala_, h / escala_), f.quadro,
                        QRectF(0, y, largura, h));
        }
    }
}

namespace {

// Three parts of `a` and one of `b`, per channel.
inline quint32 tresParaUm(quint32 a, quint32 b)
{
    const auto media = [](quint32 x, quint32 y) { return (x | y) - (((x ^ y) & 0xfefefefeu) >> 1); };
    return media(a, media(a, b));
}

// One line of the half-size light blended between two of its lines
// (three parts of `perto`, one of `longe`), into `destino` from index 1 on,
// its ends repeated at 0 and `n` + 1.
void misturarLinhas(const quint32 *perto, const quint32 *longe, quint32 *destino, int n)
{
    int k = 0;
#if defined(__SSE2__)
    for (; k + 4 <= n; k += 4) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(perto + k));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(longe + k));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(destino + 1 + k), _mm_avg_epu8(a, _mm_avg_epu8(a, b)));
    }
#endif
    for (; k < n; ++k)
        destino[1 + k] = tresParaUm(perto[k], longe[k]);
    destino[0] = destino[1];
    destino[n + 1] = destino[n];
}

// The widening below from pixel `k` on, one at a time, and the copies of the
// last pixel after the line.
void alargarDesde(const quint32 *linha, quint32 *destino, int k, int n)
{
    for (; k < n; ++k) {
        destino[2 * k] = tresParaUm(linha[1 + k], linha[k]);
        destino[2 * k + 1] = tresParaUm(linha[1 + k], linha[2 + k]);
    }
    for (int i = 2 * n; i < 2 * n + 8; ++i)
        destino[i] = destino[2 * n - 1];
}

// Twice as wide: pixel 2k leans on k - 1, pixel 2k + 1 on k + 1, as a smooth
// scaling by two does. `linha` holds n pixels from index 1, its ends
// repeated; `destino` gets 2n and a few more copies of the last one.
void alargar(const quint32 *linha, quint32 *destino, int n)
{
    int k = 0;
#if defined(__SSE2__)
    for (; k + 4 <= n; k += 4) {
        const __m128i m = _mm_loadu_si128(reinterpret_cast<const __m128i *>(linha + 1 + k));
        const __m128i antes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(linha + k));
        const __m128i depois = _mm_loadu_si128(reinterpret_cast<const __m128i *>(linha + 2 + k));
        const __m128i a = _mm_avg_epu8(m, _mm_avg_epu8(m, antes));
        const __m128i b = _mm_avg_epu8(m, _mm_avg_epu8(m, depois));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(destino + 2 * k), _mm_unpacklo_epi32(a, b));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(destino + 2 * k + 4), _mm_unpackhi_epi32(a, b));
    }
#endif
    alargarDesde(linha, destino, k, n);
}

// `baixo` plus `luz`, each channel stopping at 255.
void somarLinha(const quint32 *baixo, const quint32 *luz, quint32 *destino, int n)
{
    int x = 0;
#if defined(__SSE2__)
    for (; x + 4 <= n; x += 4)
        _mm_storeu_si128(reinterpret_cast<__m128i *>(destino + x),
                         _mm_adds_epu8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(baixo + x)),
                                       _mm_loadu_si128(reinterpret_cast<const __m128i *>(luz + x))));
#endif
    for (; x < n; ++x)
        destino[x] = somar(baixo[x], luz[x]);
}

#if defined(__x86_64__) && defined(__GNUC__)
// The same three steps eight pixels at a time, for processors with AVX2
// (the same arithmetic, so the same pixels). Picked once, at the first frame.
__attribute__((target("avx2"))) void misturarLinhasAvx2(const quint32 *perto, const quint32 *longe,
                                                         quint32 *destino, int n)
{
    int k = 0;
    for (; k + 8 <= n; k += 8) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(perto + k));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(longe + k));
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(destino + 1 + k), _mm256_avg_epu8(a, _mm256_avg_epu8(a, b)));
    }
    for (; k < n; ++k)
        destino[1 + k] = tresParaUm(perto[k], longe[k]);
    destino[0] = destino[1];
    destino[n + 1] = destino[n];
}

__attribute__((target("avx2"))) void alargarAvx2(const quint32 *linha, quint32 *destino, int n)
{
    int k = 0;
    for (; k + 8 <= n; k += 8) {
        const __m256i m = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(linha + 1 + k));
        const __m256i antes = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(linha + k));
        const __m256i depois = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(linha + 2 + k));
        const __m256i a = _mm256_avg_epu8(m, _mm256_avg_epu8(m, antes));
        const __m256i b = _mm256_avg_epu8(m, _mm256_avg_epu8(m, depois));
        // Interleaved within each half, then the halves put in order.
        const __m256i baixos = _mm256_unpacklo_epi32(a, b), altos = _mm256_unpackhi_epi32(a, b);
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(destino + 2 * k),
                            _mm256_permute2x128_si256(baixos, altos, 0x20));
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(destino + 2 * k + 8),
                            _mm256_permute2x128_si256(baixos, altos, 0x31));
    }
    alargarDesde(linha, destino, k, n);
}

__attribute__((target("avx2"))) void somarLinhaAvx2(const quint32 *baixo, const quint32 *luz, quint32 *destino, int n)
{
    int x = 0;
    for (; x + 8 <= n; x += 8)
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(destino + x),
                            _mm256_adds_epu8(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(baixo + x)),
                                             _mm256_loadu_si256(reinterpret_cast<const __m256i *>(luz + x))));
    for (; x < n; ++x)
        destino[x] = somar(baixo[x], luz[x]);
}
#endif

// The line steps for this processor.
struct PassosDaLinha {
    void (*mistura)(const quint32 *, const quint32 *, quint32 *, int) = misturarLinhas;
    void (*alarga)(const quint32 *, quint32 *, int) = alargar;
    void (*soma)(const quint32 *, const quint32 *, quint32 *, int) = somarLinha;
};

const PassosDaLinha &passosDaLinha()
{
    static const PassosDaLinha passos = [] {
        PassosDaLinha p;
#if defined(__x86_64__) && defined(__GNUC__)
        if (__builtin_cpu_supports("avx2"))
            p = {misturarLinhasAvx2, alargarAvx2, somarLinhaAvx2};
#endif
        return p;
    }();
    return passos;
}

} // namespace

void VistaBrilho::pintarSobreCopia(const QRegion &regiao)
{
    if (copiaSuja_) {
        for (Faixa &f : faixas_)
            copiar(f);
        copiaSuja_ = false;
        ++copias_;
    }
    sujo_ = false;
    luzPintada_ = luzDeAgora();
    const Luz &luz = luzPintada_;
    QPainter p(this);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    // The slices take the window's own pixel format (every pixel is opaque
    // in either), so painting them is a plain copy.
    QImage::Format formato = QImage::Format_ARGB32_Premultiplied;
    if (const QPaintDevice *d = p.paintEngine() ? p.paintEngine()->paintDevice() : nullptr;
        d && d->devType() == QInternal::Image && static_cast<const QImage *>(d)->format() == QImage::Format_RGB32)
        formato = QImage::Format_RGB32;
    const PassosDaLinha &passos = passosDaLinha();
    // While the ring moves its light is worked out at half the resolution,
    // a quarter of the pixels, and blended up line by line as a smooth
    // scaling would. A few lines at a time go into the band's small buffer,
    // which stays in the processor's cache from the sum to the blit: the
    // copy is read once and the window written once.
    for (Faixa &f : faixas_) {
        const QRect onde = ondeEsta(f);
        const QRect alvo = onde & regiao.boundingRect();
        if (alvo.isEmpty() || f.baixo.size() != f.pixels || f.meio.isEmpty())
            continue;
        const int largura = f.pixels.width(), nMeio = f.meio.width();
        // 16 lines of a long band; 64 of a narrow one, whose slices would
        // otherwise be many small blits (64 is still short of the height
        // the painter hands to its thread pool).
        const int linhas = largura < 1024 ? 64 : 16;
        if (f.quadroMeio.size() != f.meio.size())
            f.quadroMeio = QImage(f.meio.size(), QImage::Format_ARGB32_Premultiplied);
        somarLuz(luz, f.alfasMeio.constData(), f.angulosMeio.constData(),
                 reinterpret_cast<quint32 *>(f.quadroMeio.bits()), f.alfasMeio.size());
        if (linhaMeio_.size() < nMeio + 2)
            linhaMeio_.resize(nMeio + 2);
        if (linhaLarga_.size() < 2 * nMeio + 8)
            linhaLarga_.resize(2 * nMeio + 8);
        const int desvio = f.x0 - 2 * f.meio.left();
        const int y0 = qBound(0, int(std::floor((alvo.top() - onde.top()) * escala_)), f.pixels.height());
        const int y1 = qBound(y0, int(std::ceil((alvo.bottom() + 1 - onde.top()) * escala_)), f.pixels.height());
        if (f.fatia.width() != largura || f.fatia.height() != linhas || f.fatia.format() != formato) {
            f.fatia = QImage(largura, linhas, formato);
            f.fatia.setDevicePixelRatio(escala_);
        }
        for (int y = y0; y < y1; y += linhas) {
            const int h = qMin(linhas, y1 - y);
            for (int i = 0; i < h; ++i) {
                // The two half-size lines around this one, nearer first.
                const int absoluta = f.y0 + y + i;
                const int perto = absoluta / 2;
                const int longe = absoluta % 2 ? perto + 1 : perto - 1;
                const auto linhaDoMeio = [&](int l) {
                    return reinterpret_cast<const quint32 *>(
                        f.quadroMeio.constScanLine(qBound(f.meio.top(), l, f.meio.bottom()) - f.meio.top()));
                };
                passos.mistura(linhaDoMeio(perto), linhaDoMeio(longe), linhaMeio_.data(), nMeio);
                passos.alarga(linhaMeio_.constData(), linhaLarga_.data(), nMeio);
                passos.soma(reinterpret_cast<const quint32 *>(f.baixo.constScanLine(y + i)),
                             linhaLarga_.constData() + desvio, reinterpret_cast<quint32 *>(f.fatia.scanLine(i)),
                             largura);
            }
            p.drawImage(QRectF(onde.x(), onde.y() + y / escala_, largura / escala_, h / escala_), f.fatia,
                        QRectF(0, 0, largura, h));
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
