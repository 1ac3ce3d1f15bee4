#include "quilvo/ui/janela/SeletorDePerfil.h"
#include "ondrel/Contraste.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "core/supervisao/AppState.h"
#include "ondrel/Ligar.h"
#include "plataforma/EsteComputador.h"
#include "quilvo/ui/componentes/Texto.h"
#include "ondrel/Tipografia.h"

SeletorDePerfil::SeletorDePerfil(AppState *estado, bool compacto, QWidget *pai)
    : FocoDeTeclado(pai),
      m_estado(estado),
      m_compacto(compacto)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(QStringLiteral("Perfil"));
    if (estado) {
        ligar(estado, &AppState::perfilChanged, this, [this] { mostrar(m_estado->perfil(), m_montado); });
        m_montado = true;
    } else {
        mostrar(Perfil::set, false);
    }
}

const QList<Perfil> &SeletorDePerfil::perfis()
{
    static const QList<Perfil> todos{Perfil::set, Perfil::gestao, Perfil::tecnico};
    return todos;
}

QString SeletorDePerfil::rotulo(Perfil p)
{
    switch (p) {
    case Perfil::set: return QStringLiteral("Set");
    case Perfil::gestao: return QString::fromUtf8("Gestão");
    case Perfil::tecnico: return QString::fromUtf8("Técnico");
    }
    return {};
}

QString SeletorDePerfil::descricao(Perfil p)
{
    switch (p) {
    case Perfil::set:
        return QString::fromUtf8("Ao vivo: quem está conectado, o endereço pra passar adiante e a rede do set.");
    case Perfil::gestao: return QString::fromUtf8("Projetos e pessoas à mão, com o servidor sempre à vista.");
    case Perfil::tecnico:
        return QString::fromUtf8("Rede, versão e diário — pra quem cuida do ") + EsteComputador::computador()
            + QStringLiteral(" do set.");
    }
    return {};
}

QFont SeletorDePerfil::fonte(bool escolhido) const
{
    return FontesQuilvo::inter(m_compacto ? Tipografia::Tamanho::miudo : Tipografia::Tamanho::legenda,
                               escolhido ? QFont::DemiBold : QFont::Medium);
}

qreal SeletorDePerfil::larguraDoBotao(Perfil p) const
{
    // Measured in the heavier weight, so the row does not jump when the
    // selection changes.
    const QFontMetricsF fm(fonte(true));
    return std::ceil(fm.horizontalAdvance(rotulo(p))) + 2 * (m_compacto ? 8 : 12);
}

qreal SeletorDePerfil::alturaDoBotao() const
{
    const QFontMetricsF fm(fonte(true));
    return std::ceil(fm.height()) + (m_compacto ? 6 : 10);
}

QRectF SeletorDePerfil::retanguloDoBotao(Perfil alvo) const
{
    qreal x = margem;
    for (Perfil p : perfis()) {
        const qreal w = larguraDoBotao(p);
        if (p == alvo)
            return QRectF(x, margem, w, alturaDoBotao());
        x += w + entreBotoes;
    }
    return {};
}

QSize SeletorDePerfil::sizeHint() const
{
    qreal w = 2 * margem + entreBotoes * (perfis().size() - 1);
    for (Perfil p : perfis())
        w += larguraDoBotao(p);
    return QSizeF(std::ceil(w), std::ceil(alturaDoBotao() + 2 * margem)).toSize();
}

void SeletorDePerfil::mostrar(Perfil p, bool animar)
{
    m_perfil = p;
    const QRectF alvo = retanguloDoBotao(p);
    if (animar && m_destaque.isValid()) {
        // Made on the first change: most selectors are built and never touched.
        if (!m_anim) {
            m_anim = new AnimacaoMola(mola(), this);
            connect(m_anim, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
                m_destaque = v.toRectF();
                update();
            });
        }
        // From where the highlight is drawn now, so an interrupted slide
        // goes on without a jump.
        m_anim->stop();
        m_anim->setStartValue(m_destaque);
        m_anim->setEndValue(alvo);
        m_anim->start();
    } else {
        if (m_anim)
            m_anim->stop();
        m_destaque = alvo;
    }
    update();
}

void SeletorDePerfil::escolher(Perfil p)
{
    emit perfilEscolhido(p);
    if (m_estado)
        m_estado->setPerfil(p);
    else
        mostrar(p, true);
}

void SeletorDePerfil::mousePressEvent(QMouseEvent *e)
{
    for (Perfil p : perfis()) {
        // The whole height of the capsule is clickable.
        const QRectF r = retanguloDoBotao(p).adjusted(-entreBotoes / 2, -margem, entreBotoes / 2, margem);
        if (r.contains(e->position())) {
            escolher(p);
            return;
        }
    }
}

void SeletorDePerfil::keyPressEvent(QKeyEvent *e)
{
    const int i = int(perfis().indexOf(m_perfil));
    if (e->key() == Qt::Key_Left && i > 0)
        escolher(perfis().at(i - 1));
    else if (e->key() == Qt::Key_Right && i + 1 < perfis().size())
        escolher(perfis().at(i + 1));
    else
        ComponenteOndrel::keyPressEvent(e);
}

void SeletorDePerfil::resizeEvent(QResizeEvent *)
{
    if (!m_anim || m_anim->state() != QAbstractAnimation::Running)
        m_destaque = retanguloDoBotao(m_perfil);
}

void SeletorDePerfil::paintEvent(QPaintEvent *)
{
    const Tema &t = tema();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QSizeF s = sizeHint();
    const QRectF fundo = QRectF(QPointF(0, 0), s).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(t.borda, 1));
    p.setBrush(comOpacidade(t.texto, 0.05));
    p.drawRoundedRect(fundo, fundo.height() / 2, fundo.height() / 2);

    if (m_destaque.isValid()) {
        const QRectF d = m_destaque.adjusted(0.5, 0.5, -0.5, -0.5);
        p.setPen(QPen(comOpacidade(t.azul, 0.6), 1));
        p.setBrush(comOpacidade(t.azul, 0.28));
        p.drawRoundedRect(d, d.height() / 2, d.height() / 2);
    }
    if (focoDeTeclado()) {
        p.setPen(QPen(comOpacidade(t.azul, 0.8), 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(fundo, fundo.height() / 2, fundo.height() / 2);
    }

    for (Perfil perfil : perfis()) {
        const bool escolhido = perfil == m_perfil;
        p.setFont(fonte(escolhido));
        p.setPen(Contraste::paraTexto(this, escolhido ? t.texto : t.textoSec, t));
        p.drawText(retanguloDoBotao(perfil), Qt::AlignCenter, rotulo(perfil));
    }
}

void SeletorDePerfil::concluirMovimento()
{
    if (m_anim)
        m_anim->stop();
    m_destaque = retanguloDoBotao(m_perfil);
    update();
}
