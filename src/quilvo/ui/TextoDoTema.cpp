/*
 * Resolves a text widget's colour role against the current theme when it paints, and sizes and
 * paints its text from font metrics. One-line texts have a fixed height and are elided when drawn.
 * Wrapping texts report a height for each width and cache the last width and height they measured.
 * setTexto and font changes clear that cache and ask layouts to query again. heightForWidth and
 * paintEvent both work from the same truncated text. Also builds the named fonts from
 * OndrelFontes.
 */
#include "TextoDoTema.h"

#include <QEvent>
#include <QPainter>
#include <cmath>

#include "OndrelFontes.h"
#include "TemaAtual.h"

namespace {
constexpr int limiteDeCaracteres = 4000;
}

QColor CorDoTema::em(const Tema &t) const
{
    QColor c;
    switch (papel) {
    case Papel::texto: c = t.texto; break;
    case Papel::textoSec: c = t.textoSec; break;
    case Papel::azul: c = t.azul; break;
    case Papel::verde: c = t.verde; break;
    case Papel::amarelo: c = t.amarelo; break;
    case Papel::vermelho: c = t.vermelho; break;
    case Papel::laranja: c = t.laranja; break;
    case Papel::borda: c = t.borda; break;
    }
    return comOpacidade(c, opacidade);
}

TextoDoTema::TextoDoTema(const QString &texto, const QFont &fonte, CorDoTema cor, Linhas linhas, QWidget *pai)
    : QWidget(pai), m_texto(texto), m_cor(cor), m_linhas(linhas)
{
    setFont(fonte);
    // One-line texts keep a fixed height. Wrapping texts may grow vertically but not shrink below
    // their hint.
    QSizePolicy sp(QSizePolicy::Preferred, linhas == Linhas::uma ? QSizePolicy::Fixed : QSizePolicy::Minimum);
    // Only wrapping texts let layouts ask heightForWidth, so their height follows the width they
    // are given.
    sp.setHeightForWidth(linhas == Linhas::varias);
    setSizePolicy(sp);
    // The accessible name is capped at 200 characters, whatever the text's length.
    setAccessibleName(texto.left(200));
    TemaAtual::seguir(this);
}

QString TextoDoTema::desenhavel() const
{
    return m_texto.size() > limiteDeCaracteres ? m_texto.left(limiteDeCaracteres) : m_texto;
}

void TextoDoTema::setTexto(const QString &t)
{
    if (t == m_texto)
        return;
    m_texto = t;
    // No real width is -1, so the next heightForWidth call always measures again.
    m_larguraMedida = -1;
    setAccessibleName(t.left(200));
    // Layouts cache size hints: without this, a longer text would keep the old height.
    updateGeometry();
    update();
}

void TextoDoTema::setCor(CorDoTema cor)
{
    m_cor = cor;
    update();
}

QColor TextoDoTema::corAtual() const { return m_cor.em(TemaAtual::atual()); }

void TextoDoTema::changeEvent(QEvent *e)
{
    if (e->type() == QEvent::FontChange) {
        // A new font changes every measurement, so the cached height is stale.
        m_larguraMedida = -1;
        updateGeometry();
    }
    QWidget::changeEvent(e);
}

QSize TextoDoTema::sizeHint() const
{
    const QFontMetricsF fm(font());
    const qreal linha = std::ceil(fm.height());
    // Only the first 400 characters are measured for the width: a 1000-character text proposes the
    // advance of its first 400.
    const qreal largura = std::ceil(fm.horizontalAdvance(desenhavel().left(400)));
    if (m_linhas == Linhas::uma)
        return QSizeF(largura, linha).toSize();
    // A wrapping text proposes a moderate width and its height there.
    const int w = int(std::min<qreal>(largura, 480));
    // An empty text gives width 0; it is measured at 1 so the wrap rectangle is never empty.
    return {w, heightForWidth(std::max(1, w))};
}

QSize TextoDoTema::minimumSizeHint() const
{
    const QFontMetricsF fm(font());
    // Zero width lets layouts squeeze the text; the height keeps at least one line.
    return {0, int(std::ceil(fm.height()))};
}

int TextoDoTema::heightForWidth(int largura) const
{
    if (m_linhas == Linhas::uma)
        return sizeHint().height();
    if (largura != m_larguraMedida) {
        const QFontMetricsF fm(font());
        // The tall rectangle keeps the wrapped text from being clipped, so its bounding height is
        // the real one.
        const QRectF r = fm.boundingRect(QRectF(0, 0, std::max(1, largura), 1e6), Qt::TextWordWrap | Qt::AlignLeft,
                                         desenhavel());
        m_larguraMedida = largura;
        // An empty or blank text still reserves one line's height.
        m_alturaMedida = int(std::ceil(std::max(r.height(), fm.height())));
    }
    return m_alturaMedida;
}

void TextoDoTema::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(font());
    p.setPen(corAtual());
    if (m_linhas == Linhas::uma) {
        const QFontMetricsF fm(font());
        p.drawText(QRectF(rect()), Qt::AlignLeft | Qt::AlignVCenter,
                   fm.elidedText(desenhavel(), Qt::ElideRight, width()));
    } else {
        p.drawText(QRectF(rect()), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, desenhavel());
    }
}

namespace FontesQuilvo {
QFont inter(qreal tamanho, QFont::Weight peso) { return OndrelFontes::fonte(OndrelFontes::inter(), peso, tamanho); }
QFont mono(qreal tamanho, QFont::Weight peso) { return OndrelFontes::fonte(OndrelFontes::mono(), peso, tamanho); }
QFont barlow(qreal tamanho, QFont::Weight peso, qreal espacamento)
{
    return OndrelFontes::fonte(OndrelFontes::barlow(), peso, tamanho, espacamento);
}
} // namespace FontesQuilvo
