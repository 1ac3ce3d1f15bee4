#include "quilvo/ui/componentes/ContagemGrande.h"
#include "ondrel/Contraste.h"

#include <QPainter>
#include <cmath>

ContagemGrande::ContagemGrande(const QFont &fonteDoNumero, const QFont &fonteDasPalavras, qreal entre, QWidget *pai)
    : ComponenteOndrel(pai),
      m_fonteNumero(fonteDoNumero),
      m_fontePalavras(fonteDasPalavras),
      m_entre(entre)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void ContagemGrande::setContagemAnimada(Mola mola)
{
    if (m_contagem)
        return;
    m_contagem = new AnimacaoMola(mola, this);
    connect(m_contagem, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        const qint64 n = std::llround(v.toDouble());
        if (n != m_mostrado) {
            m_mostrado = n;
            update();
        }
    });
    connect(m_contagem, &QAbstractAnimation::finished, this, [this] {
        m_mostrado = m_numero;
        medirNumero();
        update();
    });
}

void ContagemGrande::medirNumero()
{
    const QFontMetricsF fn(m_fonteNumero);
    qreal w = fn.horizontalAdvance(QString::number(m_numero));
    if (m_contagem && m_contagem->state() == QAbstractAnimation::Running)
        w = std::max(w, fn.horizontalAdvance(QString::number(m_mostrado)));
    if (w != m_larguraDoNumero) {
        m_larguraDoNumero = w;
        updateGeometry();
    }
}

void ContagemGrande::definir(qint64 numero, const QString &palavras)
{
    if (numero == m_numero && palavras == m_palavras)
        return;
    const bool contar = m_contagem && numero != m_numero && isVisible();
    m_numero = numero;
    m_palavras = palavras;
    if (contar) {
        m_contagem->stop();
        m_contagem->setStartValue(qreal(m_mostrado));
        m_contagem->setEndValue(qreal(numero));
        m_contagem->start();
    } else {
        if (m_contagem)
            m_contagem->stop();
        m_mostrado = numero;
    }
    medirNumero();
    updateGeometry();
    update();
}

QSize ContagemGrande::sizeHint() const
{
    const QFontMetricsF fn(m_fonteNumero), fp(m_fontePalavras);
    const qreal numero = std::max(m_larguraDoNumero, fn.horizontalAdvance(QString::number(m_numero)));
    const qreal w = numero + m_entre + fp.horizontalAdvance(m_palavras);
    return QSizeF(std::ceil(w) + 1, std::ceil(fn.height())).toSize();
}

void ContagemGrande::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    const Tema &t = tema();
    const QFontMetricsF fn(m_fonteNumero), fp(m_fontePalavras);
    const qreal base = fn.ascent();
    const QString n = QString::number(m_mostrado);
    p.setFont(m_fonteNumero);
    p.setPen(Contraste::paraTexto(this, t.texto, t, Contraste::grande));
    p.drawText(QPointF(0, base), n);
    p.setFont(m_fontePalavras);
    p.setPen(Contraste::paraTexto(this, t.textoSec, t));
    const qreal x = std::max(m_larguraDoNumero, fn.horizontalAdvance(n)) + m_entre;
    p.drawText(QPointF(x, base), fp.elidedText(m_palavras, Qt::ElideRight, std::max<qreal>(0, width() - x)));
}
