#include "quilvo/ui/secoes/FluxoDeChips.h"
#include "ondrel/Contraste.h"

#include "quilvo/ui/secoes/ChipSessao.h"
#include "ondrel/FlowLayout.h"
#include "core/sessoes/ModeloSessoes.h"
#include "ondrel/Tipografia.h"

#include <QHelpEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QToolTip>
#include <cmath>

// Chips from before the server went silent: still told apart, clearly old.
constexpr qreal opacidadeEsmaecida = 0.45;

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

QList<QSizeF> FluxoDeChips::itens() const
{
    if (m_excedente.isEmpty())
        return m_tamanhos;
    QList<QSizeF> r = m_tamanhos;
    // As tall as a chip, so the count sits on the chips' middle line.
    const QFontMetricsF fm(Tipografia::contagemPequena());
    r.append(QSizeF(std::ceil(fm.horizontalAdvance(m_excedente)) + 2, ChipSessao::tamanho({}).height()));
    return r;
}

const QList<QRectF> &FluxoDeChips::posicoes() const
{
    if (m_larguraDasPosicoes != width()) {
        m_posicoes = FlowLayout::posicionar(itens(), QRectF(0, 0, width(), 1e9), m_espacamento);
        m_larguraDasPosicoes = width();
    }
    return m_posicoes;
}

std::optional<QRectF> FluxoDeChips::posicaoDoExcedente() const
{
    const QList<QRectF> &pos = posicoes();
    if (m_excedente.isEmpty() || pos.size() <= m_tamanhos.size())
        return std::nullopt;
    return pos.at(m_tamanhos.size());
}

void FluxoDeChips::setExcedente(const QString &texto)
{
    if (texto == m_excedente)
        return;
    m_excedente = texto;
    m_larguraDasPosicoes = -1;
    m_alturaMedida = {-1, 0};
    updateGeometry();
    update();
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
                          int(std::ceil(FlowLayout::medir(itens(), qreal(largura), m_espacamento).height()))};
    return m_alturaMedida.second;
}

void FluxoDeChips::paintEvent(QPaintEvent *e)
{
    if (!m_modelo)
        return;
    QPainter p(this);
    if (m_esmaecido)
        p.setOpacity(opacidadeEsmaecida);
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
    if (const std::optional<QRectF> onde = posicaoDoExcedente(); onde && onde->intersects(area)) {
        p.setFont(Tipografia::contagemPequena());
        p.setPen(Contraste::legivel(t.textoSec, fundos));
        p.drawText(*onde, Qt::AlignLeft | Qt::AlignVCenter, m_excedente);
    }
}

void FluxoDeChips::setEsmaecido(bool v)
{
    if (m_esmaecido == v)
        return;
    m_esmaecido = v;
    update();
}

int FluxoDeChips::chipEm(const QPointF &ponto) const
{
    const QList<QRectF> &pos = posicoes();
    // Chips only: the count of those left out, after them, is no session.
    const qsizetype chips = std::min(pos.size(), m_tamanhos.size());
    for (qsizetype i = 0; i < chips; ++i)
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
