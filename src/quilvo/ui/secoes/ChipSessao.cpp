#include "quilvo/ui/secoes/ChipSessao.h"
#include "ondrel/Contraste.h"

#include "ondrel/Elementos.h"
#include "quilvo/ui/componentes/Estilos.h"
#include "ondrel/Pontos.h"
#include "ondrel/Ptile.h"
#include "core/sessoes/Sessoes.h"
#include "quilvo/ui/componentes/TextoDeFora.h"
#include "ondrel/Tipografia.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>
#include <cmath>

namespace {

const QFont &fonteIniciais()
{
    static const QFont f = Estilos::mono(Tipografia::Tamanho::detalhe, QFont::DemiBold);
    return f;
}
const QFont &fonteProjeto()
{
    static const QFont f = Estilos::mono(Tipografia::Tamanho::etiqueta, QFont::Medium);
    return f;
}
const QFont &fonteRosto()
{
    static const QFont f = Estilos::mono(Tipografia::Tamanho::miudo, QFont::DemiBold);
    return f;
}
const QFontMetricsF &medidasIniciais()
{
    static const QFontMetricsF fm(fonteIniciais());
    return fm;
}
const QFontMetricsF &medidasProjeto()
{
    static const QFontMetricsF fm(fonteProjeto());
    return fm;
}

// The initials as a chip shows them: one line, no more than its width holds
// (the width is capped, so a longer text is never measured whole).
QString iniciaisMostradas(const SessaoPresenca &s) { return TextoDeFora::nome(s.iniciais, 64); }

qreal larguraDoTexto(const SessaoPresenca &s)
{
    const qreal a = medidasIniciais().horizontalAdvance(iniciaisMostradas(s));
    const qreal b = medidasProjeto().horizontalAdvance(Sessoes::abreviar(s.projeto));
    return std::ceil(std::min(std::max(a, b), ChipSessao::larguraMaximaDoTexto));
}

} // namespace

ChipSessao::ChipSessao(const SessaoPresenca &sessao, QWidget *pai) : ComponenteOndrel(pai), m_sessao(sessao)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setToolTip(dica(sessao));
}

QString ChipSessao::dica(const SessaoPresenca &s)
{
    const QString iniciais = TextoDeFora::isolado(TextoDeFora::nome(s.iniciais));
    return TextoDeFora::dica(
        s.projeto ? iniciais + QStringLiteral(" · ") + TextoDeFora::isolado(TextoDeFora::nome(*s.projeto)) : iniciais);
}

void ChipSessao::setSessao(const SessaoPresenca &s)
{
    m_sessao = s;
    setToolTip(dica(s));
    updateGeometry();
    update();
}

QString ChipSessao::abreviar(const std::optional<QString> &projeto) { return Sessoes::abreviar(projeto); }

QSizeF ChipSessao::tamanho(const SessaoPresenca &s)
{
    const qreal coluna = medidasIniciais().height() + medidasProjeto().height();
    const qreal altura = margemAlto + std::max(lado, std::ceil(coluna)) + margemBaixo;
    const qreal largura = margemEsquerda + lado + entre + larguraDoTexto(s) + entre + ponto + margemDireita;
    return {largura, altura};
}

void ChipSessao::pintar(QPainter &p, const QPointF &origem, const Tema &t, const SessaoPresenca &s,
                        const QList<QColor> &fundos)
{
    const QList<QColor> sob = Contraste::comCamada(fundos.isEmpty() ? Contraste::fundosDaPagina(t) : fundos,
                                                   comOpacidade(t.texto, 0.045));
    const QSizeF tam = tamanho(s);
    const QRectF caixa(origem, tam);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);

    // The capsule, with a 1-point border inside it.
    const qreal raio = tam.height() / 2;
    p.setPen(Qt::NoPen);
    p.setBrush(comOpacidade(t.texto, 0.045));
    p.drawRoundedRect(caixa, raio, raio);
    p.setPen(QPen(t.borda, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(caixa.adjusted(0.5, 0.5, -0.5, -0.5), raio - 0.5, raio - 0.5);

    // The face.
    const QRectF rosto(caixa.left() + margemEsquerda, caixa.center().y() - lado / 2, lado, lado);
    if (Sessoes::temTile(s.elemento)) {
        // An element is a symbol of a few letters: nothing longer is drawn.
        Ptile::pintar(p, rosto, t, TextoDeFora::nome(*s.elemento, 4), std::nullopt, Elementos::categoria(s.elemento));
    } else {
        p.setPen(Qt::NoPen);
        p.setBrush(comOpacidade(t.texto, 0.08));
        p.drawEllipse(rosto);
        p.setPen(QPen(t.borda, 1));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(rosto.adjusted(0.5, 0.5, -0.5, -0.5));
        p.setFont(fonteRosto());
        p.setPen(Contraste::legivel(t.texto, Contraste::comCamada(sob, comOpacidade(t.texto, 0.08))));
        p.drawText(rosto, Qt::AlignCenter, Sessoes::iniciaisDoRosto(s.iniciais));
    }

    // Initials over the short project name.
    const qreal largura = larguraDoTexto(s);
    const QFontMetricsF &fi = medidasIniciais();
    const QFontMetricsF &fp = medidasProjeto();
    const qreal x = rosto.right() + entre;
    const qreal topo = caixa.center().y() - (fi.height() + fp.height()) / 2;
    p.setFont(fonteIniciais());
    p.setPen(Contraste::legivel(t.texto, sob));
    p.drawText(QPointF(x, topo + fi.ascent()), fi.elidedText(iniciaisMostradas(s), Qt::ElideRight, largura + 0.5));
    p.setFont(fonteProjeto());
    p.setPen(Contraste::legivel(t.textoSec, sob));
    p.drawText(QPointF(x, topo + fi.height() + fp.ascent()),
               fp.elidedText(Sessoes::abreviar(s.projeto), Qt::ElideRight, largura + 0.5));

    // The network dot.
    Ponto::pintar(p, QPointF(x + largura + entre + ponto / 2, caixa.center().y()),
                  Estilos::cor(Sessoes::corDaRede(s.rede), t), ponto, false);
    p.restore();
}

void ChipSessao::pintarDoCache(QPainter &p, const QPointF &origem, const Tema &t, const SessaoPresenca &s, qreal dpr,
                               const QList<QColor> &fundos)
{
    const QChar sep(0x1f);
    QString sob;
    for (const QColor &f : fundos)
        sob += f.name(QColor::HexArgb);
    const QString chave = QStringLiteral("quilvo-chip:") + t.id + sep + sob + sep + QString::number(dpr) + sep + s.iniciais + sep
        + s.elemento.value_or(QStringLiteral("\x01")) + sep + s.projeto.value_or(QStringLiteral("\x01")) + sep
        + s.rede.value_or(QStringLiteral("\x01"));
    QPixmap imagem;
    if (!QPixmapCache::find(chave, &imagem)) {
        const QSizeF tam = tamanho(s);
        imagem = QPixmap((tam * dpr).toSize() + QSize(1, 1));
        imagem.setDevicePixelRatio(dpr);
        imagem.fill(Qt::transparent);
        QPainter q(&imagem);
        pintar(q, QPointF(0, 0), t, s, fundos);
        q.end();
        QPixmapCache::insert(chave, imagem);
    }
    p.drawPixmap(origem, imagem);
}

QSize ChipSessao::sizeHint() const
{
    const QSizeF t = tamanho(m_sessao);
    return QSize(int(std::ceil(t.width())), int(std::ceil(t.height())));
}

void ChipSessao::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    pintar(p, QPointF(0, 0), tema(), m_sessao, Contraste::fundosSob(this, tema()));
}
