#include "quilvo/ui/secoes/AmostraDeTema.h"
#include "ondrel/Contraste.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "ondrel/Desfoque.h"
#include "ondrel/Movimento.h"
#include "quilvo/ui/componentes/Texto.h"
#include "ondrel/Tipografia.h"

// The "Aa" drawn on each sample.
constexpr qreal tamanhoDoAa = 18;

AmostraDeTema::AmostraDeTema(const Tema &amostra, std::function<void()> aoEscolher, QWidget *pai)
    : FocoDeTeclado(pai),
      m_amostra(amostra),
      m_aoEscolher(std::move(aoEscolher))
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setAccessibleName(amostra.nome);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void AmostraDeTema::setEscolhido(bool e)
{
    if (m_escolhido == e)
        return;
    m_escolhido = e;
    setAccessibleDescription(e ? QStringLiteral("escolhido") : QString());
    update();
}

QColor AmostraDeTema::corDaBorda() const { return m_escolhido ? tema().azul : m_amostra.borda; }

QSize AmostraDeTema::sizeHint() const
{
    const QFontMetrics fm(FontesQuilvo::inter(Tipografia::Tamanho::detalhe, QFont::DemiBold));
    return {int(larguraMinima), int(alturaDoTile) + 6 + fm.height() + 6};
}

QSize AmostraDeTema::minimumSizeHint() const { return sizeHint(); }

void AmostraDeTema::animarSobre(bool s)
{
    m_sobre = s;
    // Made on the first hover: a settings screen builds seventeen samples
    // and most are never pointed at.
    if (!m_anim) {
        m_anim = new AnimacaoMola(Molas::imediata, this);
        connect(m_anim, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
            m_progresso = v.toReal();
            update();
        });
    }
    m_anim->setStartValue(m_progresso);
    m_anim->animarPara(s ? 1.0 : 0.0);
}

void AmostraDeTema::enterEvent(QEnterEvent *) { animarSobre(true); }
void AmostraDeTema::leaveEvent(QEvent *) { animarSobre(false); }

void AmostraDeTema::mouseReleaseEvent(QMouseEvent *e)
{
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && m_aoEscolher)
        m_aoEscolher();
}

void AmostraDeTema::keyPressEvent(QKeyEvent *e)
{
    if ((e->key() == Qt::Key_Space || e->key() == Qt::Key_Return) && m_aoEscolher)
        m_aoEscolher();
    else
        ComponenteOndrel::keyPressEvent(e);
}

void AmostraDeTema::paintEvent(QPaintEvent *)
{
    const Tema &atual = tema();
    const Tema &a = m_amostra;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);

    // The tile, scaled about its centre while hovered; a margin of 4 keeps
    // the growth and the shadow inside the widget.
    const QRectF tile(4, 3, width() - 8, alturaDoTile);
    const qreal escala = 1.0 + 0.04 * m_progresso;
    p.save();
    p.translate(tile.center());
    p.scale(escala, escala);
    p.translate(-tile.center());
    if (m_progresso > 0.001) {
        const qreal dpr = devicePixelRatioF();
        const QPixmap sombra = Desfoque::sombraArredondada(tile.size(), 12, 8, QColor(0, 0, 0, 255), dpr);
        p.save();
        p.setOpacity(0.25 * m_progresso);
        const qreal alcance = Desfoque::alcance(8);
        p.drawPixmap(QPointF(tile.left() - alcance, tile.top() - alcance + 4), sombra);
        p.restore();
    }
    QPainterPath forma;
    forma.addRoundedRect(tile, 12, 12);
    p.fillPath(forma, a.pagina);

    // "Aa" and the four dots, centred.
    const QFont fAa = FontesQuilvo::barlow(tamanhoDoAa, QFont::Bold, 0);
    const QFontMetricsF fm(fAa);
    const qreal ponto = 7, entrePontos = 4;
    const qreal alturaBloco = fm.height() + 5 + ponto;
    const qreal topo = tile.center().y() - alturaBloco / 2;
    p.setFont(fAa);
    p.setPen(a.texto);
    p.drawText(QRectF(tile.left(), topo, tile.width(), fm.height()), Qt::AlignCenter, QStringLiteral("Aa"));
    const qreal larguraPontos = 4 * ponto + 3 * entrePontos;
    qreal x = tile.center().x() - larguraPontos / 2;
    p.setPen(Qt::NoPen);
    for (const QColor &c : {a.azul, a.verde, a.laranja, a.vermelho}) {
        p.setBrush(c);
        p.drawEllipse(QRectF(x, topo + fm.height() + 5, ponto, ponto));
        x += ponto + entrePontos;
    }

    // The border, inside the tile's edge.
    const qreal b = larguraDaBorda();
    const QRectF dentro = tile.adjusted(b / 2, b / 2, -b / 2, -b / 2);
    p.setPen(QPen(corDaBorda(), b));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(dentro, 12 - b / 2, 12 - b / 2);
    p.restore();

    if (focoDeTeclado()) {
        p.setPen(QPen(comOpacidade(atual.azul, 0.6), 1, Qt::DashLine));
        p.drawRoundedRect(tile.adjusted(-2, -2, 2, 2), 14, 14);
    }

    const QFont fNome =
        FontesQuilvo::inter(Tipografia::Tamanho::detalhe, m_escolhido ? QFont::DemiBold : QFont::Normal);
    p.setFont(fNome);
    p.setPen(Contraste::paraTexto(this, m_escolhido ? atual.texto : atual.textoSec, atual));
    const QFontMetricsF fn(fNome);
    const QRectF caixaNome(0, tile.bottom() + 6, width(), fn.height());
    p.drawText(caixaNome, Qt::AlignHCenter | Qt::AlignTop, fn.elidedText(a.nome, Qt::ElideRight, width()));
}
