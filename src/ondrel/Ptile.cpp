/*
 * Draws an element tile, a rounded square with a sigla, an optional name and a category bar. Every
 * size comes from medidas, scaled by the tile's side. The widget holds the state and centres a
 * square of side m_tamanho. It then calls the static pintar, which other code can also call with
 * any painter and square. The sigla's glow comes from brilhoDoTexto, which renders blurred text
 * once per text, font, colour, radius and pixel ratio and keeps it in QPixmapCache.
 */
#include "ondrel/Ptile.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>
#include <cmath>

#include "ondrel/Desfoque.h"
#include "ondrel/OndrelFontes.h"

Ptile::Ptile(const QString &sigla, std::optional<QString> nome, qreal tamanho, std::optional<QString> categoria,
             QWidget *parent)
    : ComponenteOndrel(parent),
      m_sigla(sigla),
      m_nome(std::move(nome)),
      m_tamanho(tamanho),
      m_categoria(std::move(categoria))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void Ptile::setSigla(const QString &s)
{
    m_sigla = s;
    update();
}
void Ptile::setNome(std::optional<QString> n)
{
    m_nome = std::move(n);
    update();
}
void Ptile::setTamanho(qreal t)
{
    m_tamanho = t;
    updateGeometry();
    update();
}
void Ptile::setCategoria(std::optional<QString> c)
{
    m_categoria = std::move(c);
    update();
}

Elementos::Categoria Ptile::categoria() const
{
    // With no category code, the sigla itself is passed to Elementos::categoria.
    return Elementos::categoria(m_categoria.has_value() ? m_categoria : std::optional<QString>(m_sigla));
}

Ptile::Medidas Ptile::medidas(qreal t, bool comNome)
{
    // For t = 56: corner 10.08, sigla 23.52, lift 3.36 with a name, name size 7, name margin 4.48,
    // bar 20.16 × 2. For t = 40 the name size would be 5, so it is raised to 6.5.
    return Medidas{0.18 * t,
                   0.42 * t,
                   comNome ? 0.06 * t : 0.0,
                   std::max(0.125 * t, tamanhoMinimoDoNome),
                   0.08 * t,
                   QSizeF(0.36 * t, 2),
                   1.5};
}

QSize Ptile::sizeHint() const
{
    const int l = int(std::ceil(m_tamanho));
    return {l, l};
}

namespace {
// The sigla's glow: its text in `cor`, blurred by `raio`; cached.
QPixmap brilhoDoTexto(const QString &texto, const QFont &f, const QColor &cor, qreal raio, qreal dpr, QPointF *origem)
{
    const QFontMetricsF fm(f);
    const qreal m = Desfoque::alcance(raio);
    // The text box is padded by the blur's reach on every side, so the blurred edges are not cut
    // off.
    const QRectF caixa = fm.boundingRect(texto).adjusted(-m, -m, m, m);
    *origem = caixa.topLeft();
    // Every input that changes the pixels is in the key, so any change of text, font, colour,
    // radius or pixel ratio makes a new cache entry.
    const QString chave =
        QStringLiteral("ondrel-brilho:%1:%2:%3:%4:%5").arg(texto, f.key()).arg(cor.rgba(), 0, 16).arg(raio).arg(dpr);
    QPixmap px;
    if (QPixmapCache::find(chave, &px))
        return px;
    // The extra pixel absorbs the rounding down done by toSize.
    QImage img((caixa.size() * dpr).toSize() + QSize(1, 1), QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    {
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(dpr, dpr);
        p.setFont(f);
        p.setPen(Qt::white);
        // Drawing at minus the box's top-left puts the box at the image's origin. The caller adds
        // origem back to the baseline.
        p.drawText(-caixa.topLeft(), texto);
    }
    // The image is in device pixels, so the blur radius is scaled by dpr as well.
    Desfoque::desfocar(img, raio * dpr);
    {
        QPainter p(&img);
        // SourceIn keeps the blurred alpha and replaces the white with the glow colour.
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(img.rect(), cor);
    }
    px = QPixmap::fromImage(img);
    px.setDevicePixelRatio(dpr);
    QPixmapCache::insert(chave, px);
    return px;
}
} // namespace

void Ptile::pintar(QPainter &p, const QRectF &q, const Tema &tema, const QString &sigla,
                   const std::optional<QString> &nome, Elementos::Categoria cat)
{
    // Only the width is read, so the square passed in is taken to be as tall as it is wide.
    const qreal t = q.width();
    const Medidas m = medidas(t, nome.has_value());
    const QColor corCat = Elementos::cor(cat, tema);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);

    QPainterPath forma;
    forma.addRoundedRect(q, m.canto, m.canto);
    QLinearGradient g(q.topLeft(), q.bottomRight());
    g.setColorAt(0, QColor::fromRgbF(1, 1, 1, 0.07f));
    g.setColorAt(0.5, QColor::fromRgbF(1, 1, 1, 0.015f));
    g.setColorAt(1, QColor::fromRgbF(0, 0, 0, 0.14f));
    p.fillPath(forma, g);
    p.setPen(QPen(tema.borda, 1));
    p.setBrush(Qt::NoBrush);
    // The half-pixel inset keeps the 1-wide pen inside the tile. The corner shrinks by the same
    // 0.5 but never below 0.
    const QRectF dentro = q.adjusted(0.5, 0.5, -0.5, -0.5);
    p.drawRoundedRect(dentro, std::max<qreal>(0, m.canto - 0.5), std::max<qreal>(0, m.canto - 0.5));

    // Sigla, centred, lifted when there is a name, with a soft glow.
    const QFont fs = OndrelFontes::fonte(OndrelFontes::barlow(), QFont::Bold, m.tamanhoSigla, 0.5);
    const QFontMetricsF fms(fs);
    const qreal larguraSigla = fms.horizontalAdvance(sigla);
    // Centres by advance width. Adding (ascent − descent)/2 below the centre puts the glyphs'
    // middle on it, and the sigla is then raised by elevacaoSigla when a name is shown.
    const QPointF base(q.center().x() - larguraSigla / 2,
                       q.center().y() - m.elevacaoSigla + (fms.ascent() - fms.descent()) / 2);
    const qreal dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    QPointF origem;
    const QPixmap brilho = brilhoDoTexto(sigla, fs, comOpacidade(tema.texto, 0.18), 6, dpr, &origem);
    p.drawPixmap(base + origem, brilho);
    p.setFont(fs);
    p.setPen(tema.texto);
    p.drawText(base, sigla);

    if (nome) {
        const QFont fn = OndrelFontes::fonte(OndrelFontes::inter(), QFont::DemiBold, m.tamanhoNome, 0.3);
        const QFontMetricsF fmn(fn);
        // The name is cut with an ellipsis so it fits 3 units in from each side.
        const qreal largura = t - 6;
        const QString texto = fmn.elidedText(*nome, Qt::ElideRight, largura);
        // The baseline sits so that the descenders end margemNome above the bottom edge.
        const qreal y = q.bottom() - m.margemNome - fmn.descent();
        p.setFont(fn);
        p.setPen(tema.textoSec);
        p.drawText(QPointF(q.center().x() - fmn.horizontalAdvance(texto) / 2, y), texto);
    }

    // A tile whose category is nenhuma draws no bar.
    if (cat != Elementos::Categoria::nenhuma) {
        const QRectF barra(q.center().x() - m.barra.width() / 2, q.bottom() - m.baseBarra - m.barra.height(),
                           m.barra.width(), m.barra.height());
        QPainterPath capsula;
        capsula.addRoundedRect(barra, barra.height() / 2, barra.height() / 2);
        p.fillPath(capsula, comOpacidade(corCat, 0.9));
    }
    p.restore();
}

void Ptile::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // If the widget is larger than the tile, the tile is drawn centred in it.
    const QRectF q((width() - m_tamanho) / 2, (height() - m_tamanho) / 2, m_tamanho, m_tamanho);
    pintar(p, q, tema(), m_sigla, m_nome, categoria());
}
