#include "quilvo/ui/componentes/GradeAdaptativa.h"

#include <QWidget>
#include <cmath>

GradeAdaptativa::GradeAdaptativa(qreal larguraMinima, qreal entreColunas, qreal entreLinhas, QWidget *pai)
    : QLayout(pai),
      m_larguraMinima(larguraMinima),
      m_entreColunas(entreColunas),
      m_entreLinhas(entreLinhas)
{
    setContentsMargins(0, 0, 0, 0);
}

GradeAdaptativa::~GradeAdaptativa()
{
    while (QLayoutItem *i = takeAt(0))
        delete i;
}

int GradeAdaptativa::colunas(qreal largura, qreal larguraMinima, qreal entreColunas)
{
    return std::max(1, int(std::floor((largura + entreColunas) / (larguraMinima + entreColunas))));
}

void GradeAdaptativa::addItem(QLayoutItem *item) { m_itens.append(item); }

QLayoutItem *GradeAdaptativa::takeAt(int i) { return i >= 0 && i < m_itens.size() ? m_itens.takeAt(i) : nullptr; }

int GradeAdaptativa::heightForWidth(int largura) const
{
    const QMargins m = contentsMargins();
    return dispor(QRect(0, 0, largura, 0).marginsRemoved(m), false) + m.top() + m.bottom();
}

QSize GradeAdaptativa::sizeHint() const
{
    const QMargins m = contentsMargins();
    const int w = int(m_larguraMinima * 3 + m_entreColunas * 2) + m.left() + m.right();
    return {w, heightForWidth(w)};
}

QSize GradeAdaptativa::minimumSize() const
{
    // The height depends on the width (heightForWidth); the least it can be
    // is its tallest item. The one-column height here would hold every
    // enclosing scroll area at that height, whatever the width.
    const QMargins m = contentsMargins();
    int h = 0;
    for (QLayoutItem *i : m_itens)
        if (!i->isEmpty())
            h = std::max(h, i->minimumSize().height());
    return {int(m_larguraMinima) + m.left() + m.right(), h + m.top() + m.bottom()};
}

void GradeAdaptativa::setGeometry(const QRect &r)
{
    QLayout::setGeometry(r);
    dispor(r.marginsRemoved(contentsMargins()), true);
}

int GradeAdaptativa::dispor(const QRect &area, bool aplicar) const
{
    QList<QLayoutItem *> visiveis;
    for (QLayoutItem *i : m_itens)
        if (!i->isEmpty())
            visiveis.append(i);
    const int n = colunas(area.width(), m_larguraMinima, m_entreColunas);
    if (aplicar)
        m_colunasAgora = n;
    const qreal largura = (area.width() - m_entreColunas * (n - 1)) / n;
    qreal y = area.top();
    for (int inicio = 0; inicio < visiveis.size(); inicio += n) {
        int alturaDaLinha = 0;
        for (int k = inicio; k < std::min<int>(inicio + n, int(visiveis.size())); ++k) {
            QLayoutItem *item = visiveis[k];
            const int w = int(std::floor(largura));
            const int h = item->hasHeightForWidth() ? item->heightForWidth(w) : item->sizeHint().height();
            alturaDaLinha = std::max(alturaDaLinha, h);
            if (aplicar) {
                const qreal x = area.left() + (k - inicio) * (largura + m_entreColunas);
                item->setGeometry(QRect(int(std::round(x)), int(y), w, h));
            }
        }
        y += alturaDaLinha + m_entreLinhas;
    }
    if (!visiveis.isEmpty())
        y -= m_entreLinhas;
    return int(y - area.top());
}
