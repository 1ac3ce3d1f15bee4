#include "quilvo/AplicativoQuilvo.h"

#include "core/supervisao/AppState.h"
#include "core/supervisao/ServerProcess.h"
#include "core/atualizacao/AssinaturaDoApp.h"
#include "core/atualizacao/AtualizadorApp.h"
#include "core/atualizacao/PastaDoApp.h"
#include "quilvo/ui/bandeja/Bandeja.h"
#include "quilvo/ui/bandeja/SemBandeja.h"
#include "quilvo/ui/janela/GerenciadorJanelas.h"
#include "quilvo/ui/janela/IconeDoApp.h"
#include "plataforma/Idioma.h"
#include "quilvo/ui/janela/PainelPrincipal.h"
#include "plataforma/InstanciaUnica.h"
#include "quilvo/ui/bandeja/ConteudoDaBandeja.h"
#include "quilvo/Narrador.h"
#include "core/janela/Secoes.h"
#include "plataforma/SinaisDeSaida.h"
#include "ondrel/TemasCatalogo.h"
#include "core/atualizacao/AtualizadorApp.h"
#include "core/notificacoes/NotificacoesDoSet.h"
#include "plataforma/Notificador.h"
#include "plataforma/Plataforma.h"
#include "quilvo/ui/componentes/TextoDeFora.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QScreen>
#include <QTimer>

#include <cstdio>

AplicativoQuilvo::AplicativoQuilvo()
{
    // The app's fonts register with the first component that asks for one
    // (OndrelFontes::fonte): the tray alone never reads them.
    delegado.estado = AppState::compartilhado();
    delegado.estado->definirCatalogoDeTemas(&TemasCatalogo::contem);
    // After "Atualizar agora" the new build reopens what was open: the main
    // window on its section, the panel's window; and the main window when
    // there is no tray to come back to.
    delegado.estado->atualizadorApp()->definirArgumentosDaVolta([this] {
        QStringList a;
        const PainelPrincipal *janela = GerenciadorJanelas::instancia()->janela();
        if (janela && janela->isVisible())
            a << QStringLiteral("--painel=")
                    + Secoes::textoDaSecao(janela->secaoMostrada().value_or(SecaoPainel::geral));
        else if (!Bandeja::compartilhado()->item())
            a << QStringLiteral("--painel");
        if (delegado.janelaDaBandeja && delegado.janelaDaBandeja->isVisible())
            a << QStringLiteral("--bolso");
        return a;
    });
}

namespace {
// What the set's notifications need from the views: the outside-text rule,
// whether the person looks at a section, and opening it.
NotificacoesDoSet *ligarNotificacoes(DelegadoQuilvo *delegado, AppState *estado)
{
    auto *notificador = new Notificador(QStringLiteral("Quilvo"), QStringLiteral("quilvo"), delegado);
    auto *n = new NotificacoesDoSet(
        estado, notificador, [](const QString &t, int limite) { return TextoDeFora::nome(t, limite); }, delegado);
    n->definirOlhando([](SecaoPainel s) { return GerenciadorJanelas::instancia()->olhando(s); });
    // What the person now reads in the window leaves the desktop: on the
    // window coming forward, and once the view has followed a section change.
    QObject::connect(GerenciadorJanelas::instancia(), &GerenciadorJanelas::ativada, n,
                     &NotificacoesDoSet::conferirOlhando);
    QObject::connect(estado, &AppState::secaoPainelChanged, n, &NotificacoesDoSet::conferirOlhando,
                     Qt::QueuedConnection);
    QObject::connect(n, &NotificacoesDoSet::abrirSecao, delegado,
                     [estado](SecaoPainel s) { GerenciadorJanelas::instancia()->abrirConfiguracoes(estado, s); });
    n->conferirVersaoDoApp(estado->atualizadorApp()->versaoInstalada(), estado->atualizadorApp()->nomeInstalado());
    return n;
}
} // namespace

void DelegadoQuilvo::lancamentoConcluido(const QStringList &argumentos)
{
    if (!estado)
        return;
    notificacoes = ligarNotificacoes(this, estado);
    SemBandeja::vigiar(estado);
    Bandeja::compartilhado()->instalar(estado);
    // What start-up used and dropped (fonts, the first answers) goes back
    // once it has settled.
    QTimer::singleShot(20000, this, [] { Plataforma::devolverMemoriaLivre(); });
    // "--bolso": the panel opens by itself a moment later, and an ordinary
    // window shows the same content, to look at it without a click.
    if (argumentos.contains(QStringLiteral("--bolso"))) {
        QTimer::singleShot(800, Bandeja::compartilhado(), [] { Bandeja::compartilhado()->abrir(); });
        auto *conteudo = new ConteudoDaBandeja(estado, false);
        conteudo->setWindowTitle(QStringLiteral("Bolso"));
        conteudo->setAttribute(Qt::WA_DeleteOnClose, false);
        conteudo->adjustSize();
        janelaDaBandeja = conteudo;
        conteudo->show();
        if (QScreen *tela = conteudo->screen())
            conteudo->move(tela->availableGeometry().center() - conteudo->rect().center());
    }
    // "--painel[=secao]" opens the main window, on that section when it is
    // one (an unknown name opens it on the last section used).
    const Secoes::PedidoDePainel painel = Secoes::painelNosArgumentos(argumentos);
    if (painel.pedido)
        GerenciadorJanelas::instancia()->abrirConfiguracoes(estado, painel.secao);
}

void DelegadoQuilvo::outroLancamento(const QStringList &argumentos)
{
    if (!estado)
        return;
    const Secoes::PedidoDePainel painel = Secoes::painelNosArgumentos(argumentos);
    if (painel.pedido) {
        GerenciadorJanelas::instancia()->abrirConfiguracoes(estado, painel.secao);
        return;
    }
    if (Bandeja::compartilhado()->instalado())
        Bandeja::compartilhado()->abrir();
    else
        GerenciadorJanelas::instancia()->abrirConfiguracoes(estado);
}

void DelegadoQuilvo::vaiTerminar()
{
    if (!estado)
        return;
    estado->pararServidor();
    // Give our child its grace period (the forced kill fires after 3 s), so
    // no server outlives the app holding the port.
    ServerProcess *p = estado->processo();
    if (!p->rodando())
        return;
    QEventLoop laco;
    QObject::connect(p, &ServerProcess::rodandoChanged, &laco, &QEventLoop::quit);
    QTimer::singleShot((ServerProcess::esperaAntesDeForcar + 1) * 1000, &laco, &QEventLoop::quit);
    laco.exec();
}

namespace {

// "--version" and "--help" answer on standard output and end: no window, no
// server, no settings touched.
int respostaDeLinhaDeComando(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        const QByteArray a(argv[i]);
        if (a == "--version" || a == "-v") {
            QCoreApplication nucleo(argc, argv);
            const auto [nome, build] = PastaDoApp::versaoDoProcessoAtual();
            std::printf("Quilvo %s\nbuild %s\nchave de atualização %s\n", qPrintable(nome), qPrintable(build),
                        qPrintable(AssinaturaDoApp::descricaoDaChave(AssinaturaDoApp::chaveEmbutida())));
            return 0;
        }
        if (a == "--help" || a == "-h") {
            std::printf("uso: quilvo [opções]\n"
                        "  --painel[=secao]  abre a janela principal (na seção dada)\n"
                        "  --bolso           mostra o painel da bandeja numa janela comum\n"
                        "  --narrar          conta no terminal o que o supervisor faz\n"
                        "  --version         mostra a versão, o build e a chave que assina as atualizações\n"
                        "  --help            mostra esta ajuda\n");
            return 0;
        }
    }
    return -1;
}

} // namespace

int main(int argc, char **argv)
{
    if (const int r = respostaDeLinhaDeComando(argc, argv); r >= 0)
        return r;
    QApplication app(argc, argv);
    Idioma::portugues();
    QApplication::setOrganizationName(QStringLiteral("Quilvo"));
    QApplication::setApplicationName(QStringLiteral("Quilvo"));
    QApplication::setQuitOnLastWindowClosed(false);

    // One Quilvo per person: a later launch hands its arguments to the
    // running one and ends, so it never adopts (and on quitting stops) the
    // first one's server.
    InstanciaUnica instancia(InstanciaUnica::nomeDaPessoa(QStringLiteral("Quilvo")));
    if (instancia.reivindicar() == InstanciaUnica::Papel::outraRodando) {
        if (instancia.entregar(app.arguments().mid(1)))
            return 0;
        std::fprintf(stderr, "O Quilvo já está aberto, mas não respondeu.\n");
        return 1;
    }

    SinaisDeSaida::instalar([] { QCoreApplication::quit(); });

    IconeDoApp::aplicar();
    AplicativoQuilvo aplicativo;
    const QStringList argumentos = app.arguments();
    if (argumentos.contains(QStringLiteral("--narrar")))
        Narrador::acompanhar(aplicativo.delegado.estado);

    QObject::connect(&instancia, &InstanciaUnica::argumentosRecebidos, &app,
                     [&](const QStringList &a) { aplicativo.delegado.outroLancamento(a); });
    QTimer::singleShot(0, &app, [&] { aplicativo.delegado.lancamentoConcluido(argumentos); });
    const int codigo = app.exec();
    aplicativo.delegado.vaiTerminar();
    return codigo;
}
