#include "GradeDeCartoes.h"

#include <QEvent>

GradeDeCartoes::GradeDeCartoes(QWidget *pai) : QWidget(pai)
{
    QSizePolicy sp(QSizePolicy::Preferred, QSizePolicy::Minimum);
    sp.setHeightForWidth(true);
    setSizePolicy(sp);
}

void GradeDeCartoes::definir(const QList<QWidget *> &cartoes)
{
    qDeleteAll(m_cartoes);
    m_cartoes = cartoes;
    for (QWidget *c : m_cartoes) {
        c->setParent(this);
        c->installEventFilter(this);
        c->show();
    }
    dispor(width(), true);
    updateGeometry();
}

int GradeDeCartoes::colunasPara(int largura)
{
    return std::max(1, (largura + entreColunas) / (larguraMinima + entreColunas));
}

int GradeDeCartoes::dispor(int largura, bool aplicar) const
{
    if (m_cartoes.isEmpty())
        return 0;
    const int colunas = colunasPara(largura);
    const int larguraDaColuna = std::max(1, (largura - entreColunas * (colunas - 1)) / colunas);
    int y = 0;
    for (qsizetype inicio = 0; inicio < m_cartoes.size(); inicio += colunas) {
        int alturaDaLinha = 0;
        for (int c = 0; c < colunas && inicio + c < m_cartoes.size(); ++c) {
            QWidget *w = m_cartoes.at(inicio + c);
            const int h = w->hasHeightForWidth() ? w->heightForWidth(larguraDaColuna) : w->sizeHint().height();
            if (aplicar)
                w->setGeometry(c * (larguraDaColuna + entreColunas), y, larguraDaColuna, h);
            alturaDaLinha = std::max(alturaDaLinha, h);
        }
        y += alturaDaLinha + entreLinhas;
    }
    return y - entreLinhas;
}

QSize GradeDeCartoes::sizeHint() const
{
    const int largura = 2 * larguraMinima + entreColunas;
    return {largura, heightForWidth(largura)};
}

QSize GradeDeCartoes::minimumSizeHint() const { return {larguraMinima, 0}; }

int GradeDeCartoes::heightForWidth(int largura) const { return dispor(largura, false); }

void GradeDeCartoes::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    dispor(width(), true);
}

bool GradeDeCartoes::eventFilter(QObject *o, QEvent *e)
{
    // A card whose content changed asks for a new size: lay out again.
    if (e->type() == QEvent::LayoutRequest && m_cartoes.contains(static_cast<QWidget *>(o))) {
        dispor(width(), true);
        updateGeometry();
    }
    return QWidget::eventFilter(o, e);
}

bool GradeDeCartoes::event(QEvent *e)
{
    // Cards ask their parent for a new layout when their content changes.
    if (e->type() == QEvent::LayoutRequest) {
        dispor(width(), true);
        updateGeometry();
    }
    return QWidget::event(e);
}
