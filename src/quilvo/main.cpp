#include "AppDelegate.h"

#include "AppState.h"
#include "AssinaturaDoApp.h"
#include "PastaDoApp.h"
#include "GerenciadorJanelas.h"
#include "Narrador.h"
#include "OndrelFontes.h"
#include "Secoes.h"
#include "SinaisDeSaida.h"
#include "TemasCatalogo.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <cstdio>

VarkeloLocalApp::VarkeloLocalApp()
{
    OndrelFontes::registrar();
    delegate.estado = AppState::compartilhado();
    delegate.estado->definirCatalogoDeTemas(&TemasCatalogo::contem);
}

void AppDelegate::lancamentoConcluido(const QStringList &argumentos)
{
    if (!estado)
        return;
    // The tray icon and its floating panel are installed here once they
    // exist; "--bolso" is read now so its meaning is fixed.
    // "--painel[=secao]" opens the main window, on that section when it is
    // one (an unknown name opens it on the last section used).
    const Secoes::PedidoDePainel painel = Secoes::painelNosArgumentos(argumentos);
    if (painel.pedido)
        GerenciadorJanelas::instancia()->abrirConfiguracoes(estado, painel.secao);
}

void AppDelegate::vaiTerminar()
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
            const QString pasta = PastaDoApp::doProcessoAtual();
            const QString build = pasta.isEmpty() ? QStringLiteral("1 (compilação de desenvolvimento)")
                                                  : QString::number(PastaDoApp::versao(pasta).value_or(1));
            const QString nome = pasta.isEmpty() ? QStringLiteral("1.0") : PastaDoApp::nome(pasta);
            std::printf("Quilvo %s\nbuild %s\nchave de atualização %s\n", qPrintable(nome), qPrintable(build),
                        qPrintable(AssinaturaDoApp::idDaChave(AssinaturaDoApp::chaveEmbutida())));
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
    QApplication::setOrganizationName(QStringLiteral("Quilvo"));
    QApplication::setApplicationName(QStringLiteral("Quilvo"));
    QApplication::setQuitOnLastWindowClosed(false);

    SinaisDeSaida::instalar([] { QCoreApplication::quit(); });

    VarkeloLocalApp aplicativo;
    const QStringList argumentos = app.arguments();
    if (argumentos.contains(QStringLiteral("--narrar")))
        Narrador::acompanhar(aplicativo.delegate.estado);

    QTimer::singleShot(0, &app, [&] { aplicativo.delegate.lancamentoConcluido(argumentos); });
    const int codigo = app.exec();
    aplicativo.delegate.vaiTerminar();
    return codigo;
}
