#include "varkelo/ui/VistaSemCromo.h"

#include "plataforma/Ajustes.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTimer>
#include <QWindow>

VistaSemCromo::VistaSemCromo(QWidget *janela, EstadoVarkelo *estado) : QObject(janela), janela_(janela), estado_(estado)
{
    esconderBotoes(janela);
}

VistaSemCromo::~VistaSemCromo()
{
    if (monitor_ && qApp)
        qApp->removeEventFilter(this);
}

void VistaSemCromo::esconderBotoes(QWidget *janela)
{
    // Changing the flags of a shown window re-creates it: only when needed.
    if (janela && !(janela->windowFlags() & Qt::FramelessWindowHint))
        janela->setWindowFlag(Qt::FramelessWindowHint, true);
}

void VistaSemCromo::configurar()
{
    if (!janela_ || configurada_)
        return;
    configurada_ = true;
    cheiaAntes_ = janela_->isFullScreen();
    // One monitor for every mouse event of the app: the page's own widgets
    // get them first otherwise.
    qApp->installEventFilter(this);
    monitor_ = true;

    if (estado_ && !estado_->bancada()) {
        const QSettings s = EstadoVarkelo::ajustes();
        if (Ajustes::booleano(s, QStringLiteral("telaCheia")).value_or(false) && !janela_->isFullScreen()) {
            QPointer<QWidget> j = janela_;
            QTimer::singleShot(250, this, [j] {
                if (j && !j->isFullScreen())
                    entrarEmTelaCheia(j);
            });
        }
    }
}

void VistaSemCromo::verTelaCheia()
{
    const bool cheia = janela_->isFullScreen();
    if (cheia == cheiaAntes_)
        return;
    cheiaAntes_ = cheia;
    esconderBotoes(janela_);
    Q_EMIT telaCheiaMudou(cheia);
    if (estado_ && !estado_->bancada()) {
        QSettings s = EstadoVarkelo::ajustes();
        s.setValue(QStringLiteral("telaCheia"), cheia);
    }
}

bool VistaSemCromo::eventFilter(QObject *o, QEvent *e)
{
    if (!janela_)
        return false;
    if (o == janela_ && e->type() == QEvent::WindowStateChange) {
        verTelaCheia();
        return false;
    }
    return mouse(o, e);
}

Qt::Edges VistaSemCromo::bordasEm(const QPoint &p) const
{
    if (janela_->isFullScreen() || janela_->isMaximized())
        return {};
    Qt::Edges b;
    const int m = bordaDeRedimensionar;
    if (p.x() < m)
        b |= Qt::LeftEdge;
    if (p.x() >= janela_->width() - m)
        b |= Qt::RightEdge;
    if (p.y() < m)
        b |= Qt::TopEdge;
    if (p.y() >= janela_->height() - m)
        b |= Qt::BottomEdge;
    return b;
}

bool VistaSemCromo::mouse(QObject *o, QEvent *e)
{
    const QEvent::Type t = e->type();
    if (t != QEvent::MouseButtonPress && t != QEvent::MouseMove && t != QEvent::MouseButtonRelease)
        return false;
    // Only what happens in this window.
    auto *w = qobject_cast<QWidget *>(o);
    if (!w || w->window() != janela_)
        return false;
    auto *me = static_cast<QMouseEvent *>(e);
    QWidget *j = janela_;
    QWindow *alca = j->windowHandle();
    const QPoint global = me->globalPosition().toPoint();
    const QPoint local = j->mapFromGlobal(global);
    const Qt::KeyboardModifiers mods = me->modifiers();
    const bool controleSuper = (mods & Qt::ControlModifier) && (mods & Qt::MetaModifier);

    if (t == QEvent::MouseButtonPress) {
        if (controleSuper && me->button() == Qt::RightButton) {
            Q_EMIT menuPedido(global);
            return true;
        }
        if (me->button() != Qt::LeftButton)
            return false;
        if (controleSuper) {
            // Control+Super drag moves the chromeless window; the page never
            // sees the click.
            if (!(alca && alca->startSystemMove())) {
                arrastando_ = true;
                arrasteInicio_ = global;
                janelaInicio_ = j->pos();
            }
            return true;
        }
        const Qt::Edges b = bordasEm(local);
        return b && alca && alca->startSystemResize(b);
    }
    if (t == QEvent::MouseMove) {
        if (arrastando_) {
            j->move(janelaInicio_ + global - arrasteInicio_);
            return true;
        }
        if (me->buttons() == Qt::NoButton) {
            const Qt::Edges b = bordasEm(local);
            if (b == (Qt::LeftEdge | Qt::TopEdge) || b == (Qt::RightEdge | Qt::BottomEdge))
                j->setCursor(Qt::SizeFDiagCursor);
            else if (b == (Qt::RightEdge | Qt::TopEdge) || b == (Qt::LeftEdge | Qt::BottomEdge))
                j->setCursor(Qt::SizeBDiagCursor);
            else if (b & (Qt::LeftEdge | Qt::RightEdge))
                j->setCursor(Qt::SizeHorCursor);
            else if (b & (Qt::TopEdge | Qt::BottomEdge))
                j->setCursor(Qt::SizeVerCursor);
            else
                j->unsetCursor();
        }
        return false;
    }
    if (arrastando_) {
        arrastando_ = false;
        return true;
    }
    return false;
}

// --- full screen and the default frame ---------------------------------------

namespace {
const char *const maximizadaAntes = "varkeloMaximizadaAntesDaTelaCheia";
} // namespace

void VistaSemCromo::entrarEmTelaCheia(QWidget *janela)
{
    if (!janela || janela->isFullScreen())
        return;
    janela->setProperty(maximizadaAntes, janela->isMaximized());
    janela->showFullScreen();
}

void VistaSemCromo::sairDaTelaCheia(QWidget *janela)
{
    if (!janela || !janela->isFullScreen())
        return;
    if (janela->property(maximizadaAntes).toBool())
        janela->showMaximized();
    else
        janela->showNormal();
}

void VistaSemCromo::alternarTelaCheia(QWidget *janela)
{
    if (!janela)
        return;
    if (janela->isFullScreen())
        sairDaTelaCheia(janela);
    else
        entrarEmTelaCheia(janela);
}

QRect VistaSemCromo::quadroInicial(const QRect &disponivel, const QSize &minimo)
{
    QSize s(1280, 820);
    if (disponivel.isValid())
        s = s.boundedTo(disponivel.size()).expandedTo(minimo);
    QRect r(QPoint(0, 0), s);
    if (disponivel.isValid()) {
        r.moveCenter(disponivel.center());
        // Larger than the area (the minimum wins): from its top left corner.
        if (r.width() > disponivel.width())
            r.moveLeft(disponivel.left());
        if (r.height() > disponivel.height())
            r.moveTop(disponivel.top());
    }
    return r;
}
