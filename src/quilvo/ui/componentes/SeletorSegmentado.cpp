#include "quilvo/ui/componentes/SeletorSegmentado.h"
#include "ondrel/Contraste.h"

#include "quilvo/ui/componentes/Estilos.h"
#include "ondrel/Tipografia.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

SeletorSegmentado::SeletorSegmentado(const QString &titulo, const QStringList &rotulos, QWidget *pai)
    : FocoDeTeclado<ComponenteOndrel>(pai),
      m_rotulos(rotulos)
{
    setAccessibleName(titulo);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
}

void SeletorSegmentado::setAtual(int i)
{
    if (i < 0 || i >= m_rotulos.size() || i == m_atual)
        return;
    m_atual = i;
    update();
}

QSize SeletorSegmentado::sizeHint() const { return QSize(260, 28); }

QRectF SeletorSegmentado::segmento(int i) const
{
    const qreal m = 2;
    const qreal w = (width() - 2 * m) / std::max<qsizetype>(1, m_rotulos.size());
    return QRectF(m + i * w, m, w, height() - 2 * m);
}

void SeletorSegmentado::paintEvent(QPaintEvent *)
{
    const Tema &t = tema();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(t.borda, 1));
    p.setBrush(Material::ultraFinoDeControle(t));
    p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
    const QRectF s = segmento(m_atual);
    p.setPen(Qt::NoPen);
    p.setBrush(t.escuro ? QColor::fromRgbF(1, 1, 1, 0.16f) : QColor(Qt::white));
    p.drawRoundedRect(s, s.height() / 2, s.height() / 2);
    if (focoDeTeclado()) {
        p.setPen(QPen(comOpacidade(t.azul, 0.8), 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(r.adjusted(-1, -1, 1, 1), r.height() / 2 + 1, r.height() / 2 + 1);
    }
    for (int i = 0; i < m_rotulos.size(); ++i) {
        p.setFont(Estilos::inter(Tipografia::Tamanho::legenda, i == m_atual ? QFont::DemiBold : QFont::Normal));
        p.setPen(Contraste::paraTexto(this, i == m_atual ? t.texto : t.textoSec, t));
        p.drawText(segmento(i), Qt::AlignCenter, m_rotulos[i]);
    }
}

void SeletorSegmentado::mousePressEvent(QMouseEvent *e)
{
    for (int i = 0; i < m_rotulos.size(); ++i)
        if (segmento(i).contains(e->position()) && i != m_atual) {
            setAtual(i);
            emit escolhido(i);
        }
}

void SeletorSegmentado::keyPressEvent(QKeyEvent *e)
{
    const int passo = e->key() == Qt::Key_Right ? 1 : e->key() == Qt::Key_Left ? -1 : 0;
    const int novo = m_atual + passo;
    if (!passo || novo < 0 || novo >= m_rotulos.size())
        return ComponenteOndrel::keyPressEvent(e);
    setAtual(novo);
    emit escolhido(novo);
}
