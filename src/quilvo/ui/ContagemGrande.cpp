#include "ContagemGrande.h"

#include <QPainter>
#include <cmath>

ContagemGrande::ContagemGrande(const QFont &fonteDoNumero, const QFont &fonteDasPalavras, qreal entre, QWidget *pai)
    : ComponenteOndrel(pai), m_fonteNumero(fonteDoNumero), m_fontePalavras(fonteDasPalavras), m_entre(entre)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void ContagemGrande::definir(qint64 numero, const QString &palavras)
{
    if (numero == m_numero && palavras == m_palavras)
        return;
    m_numero = numero;
    m_palavras = palavras;
    updateGeometry();
    update();
}

QSize ContagemGrande::sizeHint() const
{
    const QFontMetricsF fn(m_fonteNumero), fp(m_fontePalavras);
    const qreal w = fn.horizontalAdvance(QString::number(m_numero)) + m_entre + fp.horizontalAdvance(m_palavras);
    return QSizeF(std::ceil(w) + 1, std::ceil(fn.height())).toSize();
}

void ContagemGrande::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    const Tema &t = tema();
    const QFontMetricsF fn(m_fonteNumero), fp(m_fontePalavras);
    const qreal base = fn.ascent();
    const QString n = QString::number(m_numero);
    p.setFont(m_fonteNumero);
    p.setPen(t.texto);
    p.drawText(QPointF(0, base), n);
    p.setFont(m_fontePalavras);
    p.setPen(t.textoSec);
    const qreal x = fn.horizontalAdvance(n) + m_entre;
    p.drawText(QPointF(x, base), fp.elidedText(m_palavras, Qt::ElideRight, std::max<qreal>(0, width() - x)));
}
