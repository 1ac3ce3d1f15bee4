#include "quilvo/ui/secoes/FluxoDeChips.h"
#include "ondrel/Contraste.h"

#include "quilvo/ui/secoes/ChipSessao.h"
#include "ondrel/FlowLayout.h"
#include "core/sessoes/ModeloSessoes.h"

#include <QHelpEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QToolTip>
#include <cmath>

FluxoDeChips::FluxoDeChips(ModeloSessoes *modelo, qreal espacamento, QWidget *pai)
    : ComponenteOndrel(pai),
      m_modelo(modelo),
      m_espacamento(espacamento)
{
    QSizePolicy sp(QSizePolicy::Preferred, QSizePolicy::Minimum);
    sp.setHeightForWidth(true);
    setSizePolicy(sp);
    if (modelo) {
        // Only the rows that changed are measured again.
        connect(modelo, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex &, int de, int ate) {
            for (int i = de; i <= ate; ++i)
                m_tamanhos.insert(i, ChipSessao::tamanho(m_modelo->sessao(i)));
        });
        connect(modelo, &QAbstractItemModel::rowsRemoved, this,
                [this](const QModelIndex &, int de, int ate) { m_tamanhos.remove(de, ate - de + 1); });
        connect(modelo, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex &a, const QModelIndex &b) {
            for (int i = a.row(); i <= b.row(); ++i)
                m_tamanhos[i] = ChipSessao::tamanho(m_modelo->sessao(i));
        });
        connect(modelo, &QAbstractItemModel::modelReset, this, &FluxoDeChips::reconstruir);
        connect(modelo, &ModeloSessoes::mudou, this, [this] {
            if (m_tamanhos.size() != m_modelo->rowCount())
                reconstruir();
            m_larguraDasPosicoes = -1;
            m_alturaMedida = {-1, 0};
            updateGeometry();
            update();
        });
    }
    reconstruir();
}

void FluxoDeChips::reconstruir()
{
    m_tamanhos.clear();
    if (m_modelo) {
        const QList<SessaoPresenca> &lista = m_modelo->sessoes();
        m_tamanhos.reserve(lista.size());
        for (const SessaoPresenca &s : lista)
            m_tamanhos.append(ChipSessao::tamanho(s));
    }
    m_larguraDasPosicoes = -1;
    m_alturaMedida = {-1, 0};
    updateGeometry();
    update();
}

const QList<QRectF> &FluxoDeChips::posicoes() const
{
    if (m_larguraDasPosicoes != width()) {
        m_posicoes = FlowLayout::posicionar(m_tamanhos, QRectF(0, 0, width(), 1e9), m_espacamento);
        m_larguraDasPosicoes = width();
    }
    return m_posicoes;
}

QSize FluxoDeChips::sizeHint() const
{
    const int largura = 420;
    return {largura, heightForWidth(largura)};
}

QSize FluxoDeChips::minimumSizeHint() const { return {60, m_tamanhos.isEmpty() ? 0 : 32}; }

int FluxoDeChips::heightForWidth(int largura) const
{
    if (m_tamanhos.isEmpty())
        return 0;
    // Layouts ask several times per pass for the same width.
    if (m_alturaMedida.first != largura)
        m_alturaMedida = {largura,
                          int(std::ceil(FlowLayout::medir(m_tamanhos, qreal(largura), m_espacamento).height()))};
    return m_alturaMedida.second;
}

void FluxoDeChips::paintEvent(QPaintEvent *e)
{
    if (!m_modelo)
        return;
    QPainter p(this);
    const Tema &t = tema();
    const QList<QRectF> &pos = posicoes();
    const QRectF area = QRectF(e->rect());
    const QList<SessaoPresenca> &lista = m_modelo->sessoes();
    const qreal dpr = devicePixelRatioF();
    const QList<QColor> fundos = Contraste::fundosSob(this, t);
    for (qsizetype i = 0; i < pos.size() && i < lista.size(); ++i) {
        if (pos.at(i).top() > area.bottom())
            break; // rows only go down
        if (pos.at(i).intersects(area))
            ChipSessao::pintarDoCache(p, pos.at(i).topLeft(), t, lista.at(i), dpr, fundos);
    }
}

int FluxoDeChips::chipEm(const QPointF &ponto) const
{
    const QList<QRectF> &pos = posicoes();
    for (qsizetype i = 0; i < pos.size(); ++i)
        if (pos.at(i).contains(ponto))
            return int(i);
    return -1;
}

bool FluxoDeChips::event(QEvent *e)
{
    if (e->type() == QEvent::ToolTip && m_modelo) {
        auto *ajuda = static_cast<QHelpEvent *>(e);
        const int i = chipEm(ajuda->pos());
        if (i >= 0)
            QToolTip::showText(ajuda->globalPos(), ChipSessao::dica(m_modelo->sessao(i)), this);
        else
            QToolTip::hideText();
        return true;
    }
    if (e->type() == QEvent::Resize)
        m_larguraDasPosicoes = -1;
    return ComponenteOndrel::event(e);
}
