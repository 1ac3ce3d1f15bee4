#include "varkelo/ui/PortaDoVarkelo.h"

#include <QWindow>

namespace {
const QString prefixoDoToken = QStringLiteral("--ativacao=");
} // namespace

PortaDoVarkelo::PortaDoVarkelo(QObject *parent)
    : QObject(parent),
      instancia_(InstanciaUnica::nomeDaPessoa(QStringLiteral("Varkelo")))
{
    connect(&instancia_, &InstanciaUnica::argumentosRecebidos, this, [this](const QStringList &a) {
        if (janela_)
            trazerParaFrente(janela_, tokenDe(a));
        Q_EMIT outroLancamento(a);
    });
}

PortaDoVarkelo::Papel PortaDoVarkelo::reivindicar(const QStringList &argumentos)
{
    if (instancia_.reivindicar() != InstanciaUnica::Papel::outraRodando)
        return Papel::primeira;
    return instancia_.entregar(argumentosDeEntrega(argumentos)) ? Papel::entregue : Papel::semResposta;
}

void PortaDoVarkelo::acompanhar(QWidget *janela) { janela_ = janela; }

QStringList PortaDoVarkelo::argumentosDeEntrega(const QStringList &proprios)
{
    QStringList a = proprios;
    // Wayland hands a launch an activation token; X11 desktops a startup id.
    QString token = qEnvironmentVariable("XDG_ACTIVATION_TOKEN");
    if (token.isEmpty())
        token = qEnvironmentVariable("DESKTOP_STARTUP_ID");
    if (!token.isEmpty())
        a << prefixoDoToken + token;
    return a;
}

QString PortaDoVarkelo::tokenDe(const QStringList &argumentos)
{
    for (const QString &a : argumentos)
        if (a.startsWith(prefixoDoToken))
            return a.mid(prefixoDoToken.size()).left(512);
    return {};
}

void PortaDoVarkelo::trazerParaFrente(QWidget *janela, const QString &tokenDeAtivacao)
{
    if (!janela)
        return;
    if (janela->isMinimized())
        janela->setWindowState(janela->windowState() & ~Qt::WindowMinimized);
    janela->show();
    janela->raise();
    // The Wayland platform activates with the token it finds here.
    if (!tokenDeAtivacao.isEmpty())
        qputenv("XDG_ACTIVATION_TOKEN", tokenDeAtivacao.toUtf8());
    janela->activateWindow();
    if (QWindow *w = janela->windowHandle())
        w->requestActivate();
}
