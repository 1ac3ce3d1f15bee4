#include "quilvo/ui/componentes/Texto.h"

#include "ondrel/Contraste.h"

#include "quilvo/ui/componentes/Estilos.h"
#include "quilvo/ui/componentes/TextoDeFora.h"

#include <QPainter>
#include <cmath>

namespace {
constexpr int limiteDoNomeAcessivel = 200;
}

Texto::Texto(const QString &texto, const QFont &fonte, Tom tom, QWidget *pai)
    : ComponenteOndrel(pai),
      m_texto(texto),
      m_desenhavel(TextoDeFora::desenhavel(texto)),
      m_fonte(fonte),
      m_tom(tom)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setAccessibleName(texto.left(limiteDoNomeAcessivel));
}

Texto *Texto::paragrafo(const QString &texto, const QFont &fonte, Tom tom)
{
    auto *t = new Texto(texto, fonte, tom);
    t->setQuebrar(true);
    return t;
}

Texto *Texto::paragrafo(const QString &texto, const QFont &fonte, PapelDeCor papel)
{
    Texto *t = paragrafo(texto, fonte);
    t->setPapel(papel);
    return t;
}

QString Texto::desenhavel() const { return m_desenhavel; }

void Texto::mudouAMedida()
{
    m_larguraMedida = -1;
    updateGeometry();
    update();
}

void Texto::setTexto(const QString &t)
{
    if (t == m_texto)
        return;
    m_texto = t;
    m_desenhavel = TextoDeFora::desenhavel(t);
    setAccessibleName(t.left(limiteDoNomeAcessivel));
    mudouAMedida();
}
void Texto::setFonte(const QFont &f)
{
    m_fonte = f;
    mudouAMedida();
}
void Texto::setTom(Tom t)
{
    m_tom = t;
    update();
}
void Texto::setPapel(std::optional<PapelDeCor> p)
{
    m_papel = p;
    update();
}
void Texto::setOpacidade(qreal o)
{
    m_opacidade = o;
    update();
}
void Texto::setCorte(Qt::TextElideMode m)
{
    m_corte = m;
    update();
}
void Texto::setMaximoDeLinhas(int n)
{
    m_maximoDeLinhas = n;
    mudouAMedida();
}

void Texto::setQuebrar(bool q)
{
    m_quebrar = q;
    QSizePolicy sp(QSizePolicy::Preferred, q ? QSizePolicy::Minimum : QSizePolicy::Fixed);
    sp.setHeightForWidth(q);
    setSizePolicy(sp);
    mudouAMedida();
}

QColor Texto::corAtual() const
{
    const Tema &t = tema();
    const QColor base = m_papel ? Estilos::cor(*m_papel, t) : (m_tom == Tom::texto ? t.texto : t.textoSec);
    // Large type (a big number, a headline) needs 3:1, any other 4.5:1.
    const bool grande = m_fonte.pointSizeF() >= 18 || (m_fonte.pointSizeF() >= 14 && m_fonte.bold());
    return Contraste::paraTexto(this, comOpacidade(base, m_opacidade), t,
                                grande ? Contraste::grande : Contraste::texto);
}

QSize Texto::sizeHint() const
{
    const QFontMetricsF fm(m_fonte);
    const qreal w = fm.horizontalAdvance(desenhavel().left(400));
    if (m_quebrar) {
        // A wrapping text proposes a moderate width and its height there.
        const int largura = int(std::ceil(std::min<qreal>(w, 420)));
        return {largura, heightForWidth(std::max(largura, 1))};
    }
    return QSizeF(std::ceil(w) + 1, std::ceil(fm.height())).toSize();
}

QSize Texto::minimumSizeHint() const
{
    const QFontMetricsF fm(m_fonte);
    if (m_quebrar)
        return {int(std::ceil(fm.averageCharWidth() * 6)), int(std::ceil(fm.height()))};
    return {int(std::ceil(
                std::min(fm.horizontalAdvance(desenhavel().left(400)), fm.horizontalAdvance(QStringLiteral("…")) * 4))),
            int(std::ceil(fm.height()))};
}

int Texto::heightForWidth(int largura) const
{
    const QFontMetricsF fm(m_fonte);
    if (!m_quebrar)
        return int(std::ceil(fm.height()));
    if (largura != m_larguraMedida) {
        const QRectF r =
            fm.boundingRect(QRectF(0, 0, std::max(largura, 1), 1e6), Qt::TextWordWrap | Qt::AlignLeft, desenhavel());
        qreal h = r.height();
        if (m_maximoDeLinhas > 0)
            h = std::min(h, fm.lineSpacing() * m_maximoDeLinhas);
        m_larguraMedida = largura;
        m_alturaMedida = int(std::ceil(std::max(h, fm.height())));
    }
    return m_alturaMedida;
}

void Texto::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(m_fonte);
    p.setPen(corAtual());
    const QFontMetricsF fm(m_fonte);
    if (!m_quebrar) {
        p.drawText(QPointF(0, (height() - fm.height()) / 2 + fm.ascent()),
                   fm.elidedText(desenhavel(), m_corte, width()));
        return;
    }
    if (m_maximoDeLinhas > 0)
        p.setClipRect(QRectF(0, 0, width(), fm.lineSpacing() * m_maximoDeLinhas));
    p.drawText(QRectF(rect()), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, desenhavel());
}
