// The projects section with a scope of 2,000 projects, 50 producers and 100
// núcleos from the stand-in server, in a window of the main window's size:
// milliseconds from the state's scope change to the list rebuilt, laid out
// and its visible part repainted (the network round trip is not counted),
// and the same for a switch of "Ver por". Then the network section's fan-out:
// 10 Quilvos answering after 100 to 1,000 ms, measured at once.
//
//   bench_admin [--projetos N] [--voltas M]
#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <algorithm>
#include <cstdio>

#include "core/admin/AcoesDosProjetos.h"
#include "core/supervisao/AjustesQuilvo.h"
#include "Ambiente.h"
#include "core/supervisao/AppState.h"
#include "quilvo/ui/secoes/SecaoProjetos.h"
#include "Esperar.h"
#include "quilvo/ui/componentes/ListaDeLinhas.h"
#include "core/admin/AcoesDaRede.h"
#include "ondrel/OndrelFontes.h"
#include "ServidorLocal.h"

namespace {
double mediana(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}
double pior(const std::vector<double> &v) { return v.empty() ? 0 : *std::max_element(v.begin(), v.end()); }

bool gravar(const QString &caminho, const QJsonArray &a)
{
    QFile f(caminho);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(QJsonDocument(a).toJson()) > 0;
}
} // namespace

int main(int argc, char **argv)
{
    Ambiente::isolar();
    QApplication app(argc, argv);
    OndrelFontes::registrar();
    QCommandLineParser args;
    args.addOption({"projetos", "Projetos.", "n", "2000"});
    args.addOption({"voltas", "Recargas e trocas medidas.", "m", "20"});
    args.process(app);
    const int n = args.value("projetos").toInt();
    const int voltas = args.value("voltas").toInt();

    ServidorLocal s;
    if (!s.iniciar()) {
        std::fprintf(stderr, "bench_admin: the stand-in server did not start\n");
        return 1;
    }
    QJsonArray produtoras, nucleos, projetos;
    for (int i = 0; i < 50; ++i)
        produtoras << QJsonObject{{"id", QStringLiteral("prod-%1").arg(i)},
                                  {"nome", QStringLiteral("Produtora %1").arg(i)},
                                  {"ativo", i % 9 != 0}};
    for (int i = 0; i < 100; ++i)
        nucleos << QJsonObject{{"id", QStringLiteral("nuc-%1").arg(i)},
                               {"nome", QStringLiteral("Núcleo %1").arg(i)},
                               {"ativo", i % 7 != 0}};
    for (int i = 0; i < n; ++i) {
        QJsonObject p{{"id", QStringLiteral("proj-%1").arg(i)},
                      {"nome", QStringLiteral("Projeto número %1").arg(i)},
                      {"arquivado", i % 10 == 0}};
        if (i % 13)
            p["produtoraId"] = QStringLiteral("prod-%1").arg(i % 50);
        if (i % 17)
            p["nucleoId"] = QStringLiteral("nuc-%1").arg(i % 100);
        projetos << p;
    }
    const QString dados = s.pasta() + QStringLiteral("/data/");
    gravar(dados + "produtoras.json", produtoras);
    gravar(dados + "nucleos.json", nucleos);
    gravar(dados + "projetos.json", projetos);

    AjustesQuilvo().clear();
    AppState e;
    e.setBaseURLTexto(s.urlTexto());
    e.setIniciarServidorAutomaticamente(false);
    e.setToken(ServidorLocal::tokenDemo());
    auto recarregar = [&] {
        QSignalSpy sinal(&e, &AppState::escopoChanged);
        e.carregarEscopo(0);
        sinal.wait(10000);
    };
    recarregar();
    if (!e.escopo()) {
        std::fprintf(stderr, "bench_admin: no scope\n");
        return 1;
    }

    // Timing starts when the state announces the new scope, before the view
    // hears of it (this connection is made first).
    QElapsedTimer relogio;
    QObject::connect(&e, &AppState::escopoChanged, &app, [&relogio] { relogio.start(); });

    QElapsedTimer primeira;
    primeira.start();
    SecaoProjetos tab(&e);
    tab.resize(830, 640);
    tab.show();
    tab.repaint();
    QApplication::processEvents();
    const double msPrimeira = primeira.nsecsElapsed() / 1e6;

    auto assentar = [&] {
        QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        tab.lista()->doItemsLayout();
        tab.lista()->viewport()->repaint();
    };

    std::vector<double> recargas;
    for (int k = 0; k < voltas; ++k) {
        // One project archived or restored on the server, then a reload.
        QJsonObject p = projetos[k].toObject();
        p["arquivado"] = !p["arquivado"].toBool();
        projetos[k] = p;
        gravar(dados + "projetos.json", projetos);
        recarregar();
        assentar();
        recargas.push_back(relogio.nsecsElapsed() / 1e6);
    }

    std::vector<double> trocas;
    for (int k = 0; k < voltas; ++k) {
        const ModoVisualizacao modo = ModeloProjetos::modos()[(k + 1) % 3];
        relogio.start();
        tab.acoes()->setModo(modo);
        assentar();
        trocas.push_back(relogio.nsecsElapsed() / 1e6);
    }

    std::printf("escopo: %d projects, 50 producers, 100 núcleos; %d rows; first build and paint: %.1f ms\n", n,
                tab.acoes()->modelo()->rowCount(), msPrimeira);
    std::printf("rebuild after a scope reload (model + layout + visible repaint): median %.2f ms, worst %.2f ms over "
                "%d reloads (target < 100 ms)\n",
                mediana(recargas), pior(recargas), voltas);
    std::printf("\"Ver por\" switch (model + layout + visible repaint): median %.2f ms, worst %.2f ms over %d switches "
                "(target < 50 ms)\n",
                mediana(trocas), pior(trocas), voltas);

    // Ten Quilvos, answering after 100, 200, ..., 1,000 ms.
    QJsonArray irmaos;
    double soma = 0;
    for (int i = 1; i <= 10; ++i) {
        irmaos << QJsonObject{{"nodeId", QStringLiteral("q%1").arg(i)}, {"atrasoMs", i * 100}};
        soma += i * 100;
    }
    s.controle(QStringLiteral("irmaos"), {{"irmaos", irmaos}});
    // This server itself answers at once: only the siblings count.
    {
        QSignalSpy polls(&e, &AppState::pollConcluido);
        e.atualizarStatus();
        polls.wait(10000);
    }
    AcoesDaRede medicao(&e);
    std::vector<double> fanout;
    for (int k = 0; k < 3; ++k) {
        QElapsedTimer r;
        r.start();
        esperar(medicao.medir());
        fanout.push_back(r.nsecsElapsed() / 1e6);
    }
    int respondidos = 0;
    for (const auto &v : medicao.pings())
        respondidos += v.has_value();
    std::printf("latency of %lld Quilvos measured at once: median %.0f ms, worst %.0f ms (slowest answers after 1000 "
                "ms; one after another would take %.0f ms); %d answered\n",
                qlonglong(medicao.rede().size()), mediana(fanout), pior(fanout), soma, respondidos);
    return 0;
}
