#include "quilvo/ui/componentes/CaixaDeMarcar.h"
#include "ondrel/Contraste.h"

#include "quilvo/ui/componentes/Estilos.h"
#include "ondrel/TemaAtual.h"
#include "ondrel/Tipografia.h"

#include <QPainter>
#include <QPainterPath>

CaixaDeMarcar::CaixaDeMarcar(const QString &rotulo, QWidget *pai) : FocoDeTeclado<QAbstractButton>(pai)
{
    setText(rotulo);
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    TemaAtual::seguir(this);
}

QFont CaixaDeMarcar::fonte() { return Tipografia::legenda(); }

QSize CaixaDeMarcar::sizeHint() const
{
    const QFontMetricsF fm(fonte());
    return QSize(int(std::ceil(lado + entreCaixaERotulo + fm.horizontalAdvance(text()))) + 2,
                 int(std::ceil(std::max(lado, fm.height()))) + 4);
}

void CaixaDeMarcar::pintar(QPainter &p, const QRectF &caixa, bool marcada, const Tema &t)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    if (marcada) {
        p.setPen(Qt::NoPen);
        p.setBrush(t.azul);
        p.drawRoundedRect(caixa, 3.5, 3.5);
        QPainterPath v;
        v.moveTo(caixa.left() + caixa.width() * 0.24, caixa.top() + caixa.height() * 0.52);
        v.lineTo(caixa.left() + caixa.width() * 0.43, caixa.top() + caixa.height() * 0.72);
        v.lineTo(caixa.left() + caixa.width() * 0.77, caixa.top() + caixa.height() * 0.30);
        p.setPen(QPen(Qt::white, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPath(v);
    } else {
        p.setPen(QPen(comOpacidade(t.textoSec, 0.8), 1.2));
        p.setBrush(comOpacidade(t.texto, 0.04));
        p.drawRoundedRect(caixa.adjusted(0.6, 0.6, -0.6, -0.6), 3.5, 3.5);
    }
    p.restore();
}

void CaixaDeMarcar::paintEvent(QPaintEvent *)
{
    const Tema &t = TemaAtual::atual();
    QPainter p(this);
    p.setOpacity(isEnabled() ? 1.0 : 0.42);
    const QRectF caixa(1, (height() - lado) / 2.0, lado, lado);
    pintar(p, caixa, isChecked(), t);
    p.setFont(fonte());
    p.setPen(Contraste::paraTexto(this, t.texto, t));
    p.drawText(QRectF(caixa.right() + entreCaixaERotulo, 0, width(), height()), Qt::AlignVCenter | Qt::AlignLeft,
               text());
    if (focoDeTeclado()) {
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(comOpacidade(t.azul, 0.8), 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(caixa.adjusted(-2, -2, 2, 2), 5, 5);
    }
}
