// The sessions section with 1,000 sessions from the stand-in server, in a
// scroll area of the main window's size: milliseconds from the state's
// presence change to the section laid out and its visible part repainted
// (the network round trip is not counted), median and worst of N changes;
// and the first build of the section.
//
//   bench_sessoes [--sessoes N] [--mudancas M]
#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QLayout>
#include <QScrollArea>
#include <QSignalSpy>
#include <algorithm>
#include <cstdio>

#include "core/supervisao/AjustesQuilvo.h"
#include "Ambiente.h"
#include "core/supervisao/AppState.h"
#include "ondrel/OndrelFontes.h"
#include "quilvo/ui/secoes/SecaoSessoes.h"
#include "ServidorLocal.h"

namespace {
double mediana(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

QJsonObject sessao(int i)
{
    static const char *redes[] = {"lan-local", "lan-local", "lan-remota", "internet"};
    static const char *elementos[] = {"Cl", "Dr", "–", "Ca", "Hi", "Pr"};
    static const char *projetos[] = {"Produção Final", "Ensaio Geral", "Curta Noturno", "Série Açaí"};
    return QJsonObject{{"iniciais", QStringLiteral("P%1").arg(i)},
                       {"elemento", elementos[i % 6]},
                       {"projeto", projetos[i % 4]},
                       {"rede", redes[i % 4]}};
}
} // namespace

int main(int argc, char **argv)
{
    Ambiente::isolar();
    QApplication app(argc, argv);
    OndrelFontes::registrar();
    QCommandLineParser args;
    args.addOption({"sessoes", "Sessões.", "n", "1000"});
    args.addOption({"mudancas", "Mudanças de presença medidas.", "m", "40"});
    args.process(app);
    const int n = args.value("sessoes").toInt();
    const int mudancas = args.value("mudancas").toInt();

    ServidorLocal s;
    if (!s.iniciar()) {
        std::fprintf(stderr, "bench_sessoes: the stand-in server did not start\n");
        return 1;
    }
    AjustesQuilvo().clear();
    AppState e;
    e.setBaseURLTexto(s.urlTexto());
    e.setIniciarServidorAutomaticamente(false);
    e.setToken(ServidorLocal::tokenDemo());

    QJsonArray lista;
    for (int i = 0; i < n; ++i)
        lista.append(sessao(i));
    auto publicar = [&](const QJsonArray &l) {
        s.controle(QStringLiteral("presenca"), {{"sessoes", l}});
        QSignalSpy polls(&e, &AppState::pollConcluido);
        e.atualizarStatus();
        polls.wait(10000);
    };
    publicar(lista);

    // Timing starts when the state announces the new list, before any view
    // hears of it (this connection is made first).
    QElapsedTimer relogio;
    QObject::connect(&e, &AppState::sessoesChanged, &app, [&relogio] { relogio.start(); });

    QScrollArea janela;
    janela.setWidgetResizable(true);
    janela.resize(830, 700); // the detail column of a 1040 × 700 window
    // Connected after the section's own: the synchronous part of the update.
    std::vector<double> reacao;
    QElapsedTimer primeira;
    primeira.start();
    auto *secao = new SecaoSessoes(&e);
    janela.setWidget(secao);
    QObject::connect(&e, &AppState::sessoesChanged, &app,
                     [&relogio, &reacao] { reacao.push_back(relogio.nsecsElapsed() / 1e6); });
    janela.show();
    janela.repaint();
    QApplication::processEvents();
    const double msPrimeira = primeira.nsecsElapsed() / 1e6;

    std::vector<double> tempos, volta, layout;
    for (int k = 0; k < mudancas; ++k) {
        QJsonArray mudada = lista;
        if (k % 2 == 0)
            mudada.removeAt(n / 2); // someone leaves
        else
            mudada.insert(n / 3, sessao(n + k)); // someone arrives
        publicar(mudada);
        volta.push_back(relogio.nsecsElapsed() / 1e6);
        // The section reacted synchronously to the change; lay out and paint.
        secao->layout()->activate();
        QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        layout.push_back(relogio.nsecsElapsed() / 1e6);
        janela.viewport()->repaint();
        tempos.push_back(relogio.nsecsElapsed() / 1e6);
    }
    std::printf("sessoes: %d, first build and paint: %.1f ms\n", n, msPrimeira);
    std::printf("models and chip measures updated (synchronous part): median %.2f ms\n", mediana(reacao));
    std::printf("  (back from the poll: %.2f ms, laid out: %.2f ms)\n", mediana(volta), mediana(layout));
    std::printf("rebuild after a presence change (layout + visible repaint): median %.2f ms, worst %.2f ms over %d "
                "changes (target < 30 ms)\n",
                mediana(tempos), *std::max_element(tempos.begin(), tempos.end()), mudancas);
    return 0;
}
