#include "quilvo/ui/componentes/Interruptor.h"
#include "ondrel/Contraste.h"

#include <QPainter>

#include "ondrel/Movimento.h"
#include "ondrel/TemaAtual.h"
#include "quilvo/ui/componentes/Texto.h"
#include "ondrel/Tipografia.h"

Interruptor::Interruptor(const QString &rotulo, QWidget *pai) : FocoDeTeclado(pai)
{
    setText(rotulo);
    setCheckable(true);
    setFont(Tipografia::texto());
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::toggled, this, [this](bool ligado) {
        if (!isVisible()) {
            if (m_anim)
                m_anim->stop();
            m_posicao = ligado ? 1 : 0;
            update();
        } else {
            // Made on the first flip by hand, not with every settings screen.
            if (!m_anim) {
                m_anim = new AnimacaoMola(Molas::rapida, this);
                connect(m_anim, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
                    m_posicao = v.toReal();
                    update();
                });
            }
            m_anim->setStartValue(m_posicao);
            m_anim->animarPara(ligado ? 1.0 : 0.0);
        }
    });
    TemaAtual::seguir(this);
}

void Interruptor::mostrar(bool ligado)
{
    if (isChecked() == ligado)
        return;
    const QSignalBlocker bloqueio(this);
    setChecked(ligado);
    if (m_anim)
        m_anim->stop();
    m_posicao = ligado ? 1 : 0;
    update();
}

void Interruptor::nextCheckState() { setChecked(!isChecked()); }

QSize Interruptor::sizeHint() const
{
    const QFontMetrics fm(font());
    return {fm.horizontalAdvance(text()) + 16 + int(larguraDaChave), std::max(fm.height(), int(alturaDaChave)) + 4};
}

QSize Interruptor::minimumSizeHint() const { return {int(larguraDaChave) + 40, sizeHint().height()}; }

void Interruptor::paintEvent(QPaintEvent *)
{
    const Tema &t = TemaAtual::atual();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        p.setOpacity(0.42);
    const QRectF chave(width() - larguraDaChave - 1, (height() - alturaDaChave) / 2, larguraDaChave, alturaDaChave);
    p.setFont(font());
    p.setPen(Contraste::paraTexto(this, t.texto, t));
    const QFontMetrics fm(font());
    p.drawText(QRectF(0, 0, chave.left() - 12, height()), Qt::AlignLeft | Qt::AlignVCenter,
               fm.elidedText(text(), Qt::ElideRight, int(chave.left() - 12)));

    const QColor desligada = comOpacidade(t.texto, t.escuro ? 0.18 : 0.14);
    QColor trilho = t.azul;
    trilho.setRedF(float(desligada.redF() + (t.azul.redF() - desligada.redF()) * m_posicao));
    trilho.setGreenF(float(desligada.greenF() + (t.azul.greenF() - desligada.greenF()) * m_posicao));
    trilho.setBlueF(float(desligada.blueF() + (t.azul.blueF() - desligada.blueF()) * m_posicao));
    trilho.setAlphaF(float(desligada.alphaF() + (1.0 - desligada.alphaF()) * m_posicao));
    p.setPen(Qt::NoPen);
    p.setBrush(trilho);
    p.drawRoundedRect(chave, alturaDaChave / 2, alturaDaChave / 2);
    const qreal d = alturaDaChave - 4;
    const qreal x = chave.left() + 2 + (larguraDaChave - 4 - d) * m_posicao;
    p.setBrush(QColor(0, 0, 0, 40));
    p.drawEllipse(QRectF(x, chave.top() + 2.6, d, d));
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(x, chave.top() + 2, d, d));
    if (focoDeTeclado()) {
        p.setPen(QPen(comOpacidade(t.azul, 0.8), 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(chave.adjusted(-2, -2, 2, 2), alturaDaChave / 2 + 2, alturaDaChave / 2 + 2);
    }
}
