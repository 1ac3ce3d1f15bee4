// Figures of Quilvo's main window, printed:
//  - first GerenciadorJanelas::abrirConfiguracoes to the first frame painted
//    (target < 200 ms);
//  - a section switch, from the click to the repainted window (< 16 ms);
//  - a full repaint of the overview at 1040 × 700 (< 8 ms);
//  - resident memory with the window open (every section visited) against
//    the same process before the window existed (≤ 25 MB more).
//
//   bench_janela [--url URL --token TOKEN] [--tema ID] [--vezes N]
//
// With --url/--token it runs in workbench mode against that server, so the
// sections show real data; otherwise against nothing.
#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>
#include <algorithm>
#include <vector>

#include "core/supervisao/AppState.h"
#include "quilvo/ui/janela/GerenciadorJanelas.h"
#include "ondrel/OndrelFontes.h"
#include "quilvo/ui/janela/PainelPrincipal.h"
#include "ondrel/TemaAtual.h"
#include "ondrel/TemasCatalogo.h"

namespace {
double rssMb()
{
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> campos = f.readAll().split(' ');
    return campos.size() > 1 ? campos[1].toDouble() * 4096 / (1024.0 * 1024.0) : 0;
}

double mediana(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

struct EsperaPintura : QObject {
    bool pintou = false;
    bool eventFilter(QObject *, QEvent *e) override
    {
        pintou |= e->type() == QEvent::Paint;
        return false;
    }
};
} // namespace

int main(int argc, char **argv)
{
    qputenv("ONDREL_REDUZIR_MOVIMENTO", "0");
    // The window stores its geometry: keep that out of the real settings.
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("QuilvoBench"));
    QApplication::setApplicationName(QStringLiteral("QuilvoBench"));
    OndrelFontes::registrar();
    QCommandLineParser args;
    args.addOption({"url", "Servidor.", "url"});
    args.addOption({"token", "Token.", "token"});
    args.addOption({"tema", "Tema.", "id", "theme-apple-dark"});
    args.addOption({"vezes", "Repetições.", "n", "60"});
    args.process(app);

    qputenv("QUILVO_BANCADA_TOKEN", args.value("token").isEmpty() ? QByteArray("bench") : args.value("token").toUtf8());
    qputenv("QUILVO_BANCADA_URL",
            args.value("url").isEmpty() ? QByteArray("http://127.0.0.1:9") : args.value("url").toUtf8());
    qputenv("QUILVO_BANCADA_TEMA", args.value("tema").toUtf8());
    AppState::recalcularBancadaParaTestes();
    AppState *estado = AppState::compartilhado();
    estado->definirCatalogoDeTemas(&TemasCatalogo::contem);
    estado->setSecaoPainel(SecaoPainel::geral);
    const int n = args.value("vezes").toInt();

    // Let the first contact and a poll land, so the sections have their data.
    QElapsedTimer espera;
    espera.start();
    while (!args.value("url").isEmpty() && espera.elapsed() < 3000 && !(estado->status() && estado->escopo()))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    QCoreApplication::processEvents();
    const double rssOcioso = rssMb();

    // 1. first open to first frame
    QElapsedTimer t;
    t.start();
    // Any paint event of a widget of the window counts as its first frame.
    EsperaPintura espia;
    app.installEventFilter(&espia);
    GerenciadorJanelas::instancia()->abrirConfiguracoes(estado);
    PainelPrincipal *j = GerenciadorJanelas::instancia()->janela();
    while (!espia.pintou && t.elapsed() < 5000)
        QCoreApplication::processEvents();
    const double abrir = t.nsecsElapsed() / 1e6;
    app.removeEventFilter(&espia);
    printf("platform %s, theme %s, window %dx%d, server %s\n", qPrintable(QGuiApplication::platformName()),
           qPrintable(args.value("tema")), j->width(), j->height(), estado->status() ? "answering" : "none");
    printf("first abrirConfiguracoes to first frame painted: %.1f ms (target < 200 ms)\n", abrir);

    // 2. section switches: the new content built and the window repainted
    const QList<SecaoPainel> ciclo = PainelPrincipal::todasAsSecoes();
    std::vector<double> trocas;
    std::vector<std::pair<SecaoPainel, double>> porSecao;
    for (int i = 0; i < n; ++i) {
        const SecaoPainel s = ciclo[i % ciclo.size()];
        t.restart();
        estado->setSecaoPainel(s);
        j->repaint();
        const double ms = t.nsecsElapsed() / 1e6;
        trocas.push_back(ms);
        porSecao.emplace_back(s, ms);
        QCoreApplication::processEvents();
        // The replaced content goes with deleteLater, as in the running app
        // (outside exec() the deferred deletions wait for a loop).
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    std::sort(trocas.begin(), trocas.end());
    printf("section switch (build + repaint): median %.2f ms, p90 %.2f ms, worst %.2f ms over %d (target < 16 ms)\n",
           mediana(trocas), trocas[size_t(trocas.size() * 0.9)], trocas.back(), n);
    printf("  median by section (to it):");
    for (SecaoPainel s : ciclo) {
        std::vector<double> v;
        for (const auto &[secao, ms] : porSecao)
            if (secao == s)
                v.push_back(ms);
        printf(" %s %.1f;", qPrintable(Secoes::textoDaSecao(s)), mediana(v));
    }
    printf("\n");

    // Where a switch to the tallest section goes: building it, laying it out
    // and painting it.
    {
        estado->setSecaoPainel(SecaoPainel::geral);
        QCoreApplication::processEvents();
        std::vector<double> criar, dispor, pintar;
        for (int i = 0; i < 15; ++i) {
            QElapsedTimer p;
            p.start();
            QWidget *s = PainelPrincipal::criarSecao(SecaoPainel::ajustes, estado);
            criar.push_back(p.nsecsElapsed() / 1e6);
            p.restart();
            s->setParent(j);
            s->resize(780, s->heightForWidth(780) > 0 ? s->heightForWidth(780) : s->sizeHint().height());
            s->show();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            dispor.push_back(p.nsecsElapsed() / 1e6);
            p.restart();
            QImage im(s->size().boundedTo(QSize(780, 700)), QImage::Format_ARGB32_Premultiplied);
            s->render(&im);
            pintar.push_back(p.nsecsElapsed() / 1e6);
            delete s;
        }
        printf("  ajustes alone (median of 15): build %.1f ms, layout %.1f ms, paint %.1f ms\n", mediana(criar),
               mediana(dispor), mediana(pintar));
    }

    // 3. full repaint of the overview
    estado->setSecaoPainel(SecaoPainel::geral);
    QCoreApplication::processEvents();
    j->concluirEntrada();
    QImage im(j->size(), QImage::Format_ARGB32_Premultiplied);
    std::vector<double> quadros;
    for (int i = 0; i < n * 3; ++i) {
        t.restart();
        j->render(&im);
        quadros.push_back(t.nsecsElapsed() / 1e6);
    }
    std::sort(quadros.begin(), quadros.end());
    printf("overview full repaint at %dx%d (render to image): median %.2f ms, p90 %.2f ms over %d "
           "(target < 8 ms)%s\n",
           j->width(), j->height(), mediana(quadros), quadros[size_t(quadros.size() * 0.9)], int(quadros.size()),
           j->conteudoAtual() ? "" : " [the overview has no view yet: sidebar and background only]");

    // 4. memory
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const double rssAberta = rssMb();
    printf("RSS idle %.1f MB, with the window open after every section %.1f MB: +%.1f MB (target <= 25 MB)\n",
           rssOcioso, rssAberta, rssAberta - rssOcioso);
    return 0;
}
