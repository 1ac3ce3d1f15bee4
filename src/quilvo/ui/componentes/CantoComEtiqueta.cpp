#include "quilvo/ui/componentes/CantoComEtiqueta.h"

#include "ondrel/EtiquetaDeEstado.h"
#include "ondrel/Superficie.h"

#include <QEvent>
#include <QVBoxLayout>

CantoComEtiqueta::CantoComEtiqueta(QWidget *cartao, EtiquetaDeEstado *etiqueta, QWidget *pai)
    : QWidget(pai),
      m_cartao(cartao),
      m_etiqueta(etiqueta)
{
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, acima, 0, abaixo);
    v->setSpacing(0);
    v->addWidget(cartao);
    // A raised card's shadow is drawn from here, around the card, so the
    // card's edges never cut it.
    if (auto *s = qobject_cast<ModificadorSuperficie *>(cartao))
        s->setPortadorDaSombra(this, QMarginsF(0, acima, 0, abaixo));
    etiqueta->setParent(this);
    etiqueta->raise();
    etiqueta->installEventFilter(this);
    setSizePolicy(cartao->sizePolicy());
}

void CantoComEtiqueta::posicionar()
{
    const QSize ideal = m_etiqueta->sizeHint();
    // Never wider than the card leaves room for; it shrinks its text first.
    const int largura =
        std::min(ideal.width(), std::max(m_etiqueta->minimumSizeHint().width(), width() - 2 * daDireita));
    m_etiqueta->setGeometry(width() - daDireita - largura, 0, largura, ideal.height());
    m_etiqueta->raise();
}

void CantoComEtiqueta::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    posicionar();
}

bool CantoComEtiqueta::eventFilter(QObject *o, QEvent *e)
{
    if (o == m_etiqueta && e->type() == QEvent::LayoutRequest)
        posicionar();
    return QWidget::eventFilter(o, e);
}
