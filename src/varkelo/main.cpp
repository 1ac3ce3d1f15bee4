// Varkelo: the chromeless web shell around the product's web app.
#include "varkelo/ui/Abrindo.h"
#include "varkelo/EstadoVarkelo.h"
#include "varkelo/ui/JanelaDoPainelWeb.h"
#include "varkelo/ui/JanelaVarkelo.h"
#include "varkelo/ui/PortaDoVarkelo.h"
#include "varkelo/ui/VarkeloApp.h"

#include "core/atualizacao/PastaDoApp.h"
#include "plataforma/SinaisDeSaida.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <cstdio>
#include <malloc.h>

namespace {
// VARKELO_MEDIR=1 prints start-up milestones on stderr (for the benchmarks).
void medida(const QElapsedTimer &t, const char *marco)
{
    std::fprintf(stderr, "MEDIDA %s %.1f\n", marco, t.nsecsElapsed() / 1e6);
    std::fflush(stderr);
}
// "--version" and "--help" answer on standard output and end: no window,
// no engine, no settings touched.
int respostaDeLinhaDeComando(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        const QByteArray a(argv[i]);
        if (a == "--version" || a == "-v") {
            QCoreApplication nucleo(argc, argv);
            const auto [nome, build] = PastaDoApp::versaoDoProcessoAtual();
            std::printf("Varkelo %s\nbuild %s\n", qPrintable(nome), qPrintable(build));
            return 0;
        }
        if (a == "--help" || a == "-h") {
            std::printf("uso: varkelo [opções]\n"
                        "  --version         mostra a versão e o build\n"
                        "  --help            mostra esta ajuda\n"
                        "  --inspetor        F12 abre o inspetor da página (para quem desenvolve)\n"
                        "Atalhos: Ctrl+R recarrega, Ctrl+Shift+B abre no navegador, Ctrl+Super+F tela cheia,\n"
                        "Ctrl+W fecha, F10 abre o menu (com a origem: Automática, Nuvem ou Desenvolvimento),\n"
                        "Ctrl+F procura na página, Ctrl++ (ou Ctrl+=) / Ctrl+- / Ctrl+0 mudam o zoom,\n"
                        "Alt+Esquerda / Alt+Direita voltam e avançam.\n");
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
    QElapsedTimer desdeOInicio;
    desdeOInicio.start();
    // Without a GPU (Xvfb, virtual machines) the engine's OpenGL path stalls
    // every load for seconds; its software compositor does not.
    // VARKELO_GPU=1 keeps the OpenGL scene graph.
    if (!qEnvironmentVariableIsSet("QT_QUICK_BACKEND") && !qEnvironmentVariableIntValue("VARKELO_GPU"))
        qputenv("QT_QUICK_BACKEND", "software");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // Quilvo's full panel window (Quilvo itself never loads the web engine).
    for (int i = 1; i < argc; ++i)
        if (qstrcmp(argv[i], "--janela-do-painel") == 0)
            return JanelaDoPainelWeb::rodar(argc, argv);
    // Idle memory, the page unchanged (bench_varkelo memoria shows where it goes):
    // - The software scene graph needs no OpenGL, and the engine then keeps
    //   its GPU path off; an OpenGL context would only be Qt's shared one,
    //   which loads Mesa's software rasteriser and LLVM (over 50 MiB of pages,
    //   about 20 MiB of PSS) for nothing. On X11 the platform gets no OpenGL;
    //   on Wayland it gets no client buffer integration ("none" names none),
    //   so windows use the shared-memory buffers the software scene graph
    //   draws into anyway. Taken back once the app is up, so the programs it
    //   launches keep theirs.
    // - The engine keeps a second zygote, idle, for helpers that run outside
    //   the sandbox; its network service runs in this process, so the shell
    //   has none of those and they can start the plain way. The page's
    //   processes still come from the sandboxed zygote, sandbox untouched.
    //   (Left set: a program it launches on the same engine only starts
    //   without that idle process too.)
    const QByteArray chromium = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    if (!chromium.contains("unsandboxed-zygote"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", (chromium + " --no-unsandboxed-zygote").trimmed());
    QList<const char *> semOpenGL;
    if (qgetenv("QT_QUICK_BACKEND") == "software")
        for (const char *v : {"QT_XCB_GL_INTEGRATION", "QT_WAYLAND_CLIENT_BUFFER_INTEGRATION"})
            if (!qEnvironmentVariableIsSet(v)) {
                qputenv(v, "none");
                semOpenGL << v;
            }
    VarkeloApp app(argc, argv);
    for (const char *v : semOpenGL)
        qunsetenv(v);
    // One Varkelo per person: a later launch brings the running one forward.
    PortaDoVarkelo porta;
    switch (porta.reivindicar(app.arguments().mid(1))) {
    case PortaDoVarkelo::Papel::entregue: return 0;
    case PortaDoVarkelo::Papel::semResposta:
        std::fprintf(stderr, "O Varkelo já está aberto, mas não respondeu.\n");
        return 1;
    case PortaDoVarkelo::Papel::primeira: break;
    }
    SinaisDeSaida::instalar([] { QCoreApplication::quit(); });
    EstadoVarkelo *estado = app.estado();
    JanelaVarkelo janela(estado);
    porta.acompanhar(&janela);
    janela.permitirInspetor(app.arguments().contains(QStringLiteral("--inspetor")));

    if (qEnvironmentVariableIntValue("VARKELO_MEDIR")) {
        auto *primeira = new QMetaObject::Connection;
        *primeira = QObject::connect(janela.abrindo(), &Abrindo::pintado, &app, [primeira, desdeOInicio] {
            medida(desdeOInicio, "abrindo-pintado");
            QObject::disconnect(*primeira);
            delete primeira;
        });
        QObject::connect(estado, &EstadoVarkelo::carregandoMudou, &app, [estado, desdeOInicio] {
            if (!estado->carregando())
                medida(desdeOInicio, "pagina-carregada");
        });
    }

    // Loading a page leaves freed heap behind that glibc keeps in its arenas;
    // once the page has settled, give it back to the system (some 7 MiB).
    QObject::connect(estado, &EstadoVarkelo::carregandoMudou, &app, [estado] {
        if (!estado->carregando())
            QTimer::singleShot(2000, estado, [] { malloc_trim(0); });
    });

    janela.show();
    return app.exec();
}
