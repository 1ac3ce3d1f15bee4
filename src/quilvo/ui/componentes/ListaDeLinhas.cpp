#include "quilvo/ui/componentes/ListaDeLinhas.h"

#include "ondrel/Ligar.h"
#include "ondrel/TemaAtual.h"

#include <QScrollBar>

ListaDeLinhas::ListaDeLinhas(int alturaMaxima, QWidget *pai) : QListView(pai), m_alturaMaxima(alturaMaxima)
{
    setFrameShape(QFrame::NoFrame);
    setSelectionMode(QAbstractItemView::NoSelection);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    TemaAtual::seguir(viewport());
    ligar(TemaAtual::instancia(), &TemaAtual::temaMudou, this, [this] { aplicarTema(); });
}

void ListaDeLinhas::aplicarTema()
{
    const Tema &t = TemaAtual::atual();
    verticalScrollBar()->setStyleSheet(
        QStringLiteral("QScrollBar:vertical { background: transparent; width: 10px; margin: 2px; }"
                       "QScrollBar::handle:vertical { background: %1; border-radius: 3px; min-height: 28px; }"
                       "QScrollBar::add-line, QScrollBar::sub-line { height: 0; }"
                       "QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }")
            .arg(comOpacidade(t.textoSec, 0.45).name(QColor::HexArgb)));
}

void ListaDeLinhas::setModel(QAbstractItemModel *m)
{
    QListView::setModel(m);
    connect(m, &QAbstractItemModel::modelReset, this, [this] { updateGeometry(); });
    connect(m, &QAbstractItemModel::rowsInserted, this, [this] { updateGeometry(); });
    connect(m, &QAbstractItemModel::rowsRemoved, this, [this] { updateGeometry(); });
}

QSize ListaDeLinhas::sizeHint() const
{
    int h = 0;
    if (QAbstractItemModel *m = model()) {
        const QStyleOptionViewItem o;
        const int n = m->rowCount();
        for (int i = 0; i < n && h < m_alturaMaxima; ++i)
            h += itemDelegateForIndex(m->index(i, 0))->sizeHint(o, m->index(i, 0)).height();
    }
    return QSize(QListView::sizeHint().width(), std::min(std::max(h, 60), m_alturaMaxima) + 4);
}

QSize ListaDeLinhas::minimumSizeHint() const { return QSize(100, std::min(sizeHint().height(), 160)); }
