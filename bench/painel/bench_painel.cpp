// The remote panel against the panel stand-in.
//
//   bench_painel terminal [--linhas N] [--lote L]   live terminal stream into the shown section:
//                                                    lines kept, CPU of this process per batch,
//                                                    RSS along the run, repaints of the list
//   bench_painel memoria                             RSS of the idle main window, then with the
//                                                    panel session entered and both feeds open
//   bench_painel hostil                              15 s of a hostile terminal stream with the section
//                                                    shown (lines just under the 1 MiB cap among them):
//                                                    event-loop lateness p50/p99, RSS, lines kept
//   bench_painel janela [--vezes N]                  the full panel window (needs a display):
//                                                    from `abrir` to the signed-in page loaded
#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QListView>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <vector>
#include <cstdio>
#include <ctime>

#include "Ambiente.h"
#include "core/supervisao/AppState.h"
#include "EstadoDeTeste.h"
#include "Esperar.h"
#include "core/painel/JanelaDoPainel.h"
#include "MemoriaDoProcesso.h"
#include "ondrel/OndrelFontes.h"
#include "PainelDeTeste.h"
#include "quilvo/ui/janela/PainelPrincipal.h"
#include "core/painel/PainelRemoto.h"
#include "quilvo/ui/secoes/SecaoDesenvolvimento.h"

namespace {

// CPU time used so far by all threads of this process, in milliseconds; figures below are
// differences of two readings.
double cpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// Turns the event loop in slices of at most 20 ms until the predicate holds or `ms` pass; the
// caller cannot tell which ended it and checks the outcome itself.
void esperarAte(const std::function<bool()> &pronto, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!pronto() && t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// A predicate that never holds, so the event loop simply runs for `ms`, letting replies, layouts
// and paints land.
void ocioso(int ms)
{
    esperarAte([] { return false; }, ms);
}

// Counts paint events reaching the filtered object and lets each one through, so counting changes
// nothing drawn.
class ContaPinturas : public QObject {
public:
    int n = 0;
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Paint)
            ++n;
        return false;
    }
};

// The Desenvolvimento section shown in a scroll area, once the panel is
// entered and its terminal stream open; none when the entry failed.
SecaoDesenvolvimento *mostrarSecao(PainelDeTeste &servico, AppState *estado, PainelRemoto &painel, QScrollArea &area)
{
    // Created without a parent: setWidget hands ownership to the scroll area, which deletes the
    // section with itself.
    auto *secao = new SecaoDesenvolvimento(estado, &painel, nullptr);
    area.setWidget(secao);
    area.setWidgetResizable(true);
    area.resize(1040, 900);
    area.show();
    esperarAte(
        [&] { return servico.controlar(QStringLiteral("estado")).value(QStringLiteral("terminais")).toInt() == 1; },
        15000);
    // A timed-out wait is judged here: the entry state, not the stream count, decides whether the
    // run goes on.
    if (painel.situacao().caso != Situacao::Caso::dentro) {
        std::fprintf(stderr, "bench_painel: the panel was not entered\n");
        return nullptr;
    }
    return secao;
}

int terminal(PainelDeTeste &servico, int total, int lote)
{
    qputenv("QUILVO_BANCADA_TOKEN", PainelDeTeste::tokenAdmin().toUtf8());
    AppState::recalcularBancadaParaTestes();
    auto estado = estadoPara(QStringLiteral("http://127.0.0.1:1"), QString());
    PainelRemoto painel(QUrl(servico.url()));
    QScrollArea area;
    SecaoDesenvolvimento *secao = mostrarSecao(servico, estado.get(), painel, area);
    if (!secao)
        return 1;
    auto *lista = secao->findChild<QListView *>(QStringLiteral("terminal"));
    area.ensureWidgetVisible(lista);
    ContaPinturas pinturas;
    lista->viewport()->installEventFilter(&pinturas);
    int lotes = 0;
    // Each linhasMudaram emission counts as one batch received; the CPU-per-batch figure divides
    // by this count.
    QObject::connect(&painel, &PainelRemoto::linhasMudaram, &painel, [&lotes] { ++lotes; });
    // Half a second of idling before the baseline RSS and CPU readings.
    ocioso(500);
    const qint64 rssAntes = statusKiB("VmRSS");
    qint64 rss10 = -1, rssMax = 0;
    const double cpu0 = cpuMs();
    QElapsedTimer relogio;
    relogio.start();
    servico.controlar(
        QStringLiteral("gerar"),
        {{QStringLiteral("intervaloMs"), 2}, {QStringLiteral("lote"), lote}, {QStringLiteral("total"), total}});
    const qint64 ultimo = total; // the stand-in numbers lines from 1
    QTimer amostra;
    QObject::connect(&amostra, &QTimer::timeout, [&] {
        // RSS is read once, when the newest line reaches a tenth of the run: with 100000 lines, at
        // id 10000; -1 is printed if that never happens.
        if (rss10 < 0 && !painel.linhas().isEmpty() && painel.linhas().last().id >= total / 10)
            rss10 = statusKiB("VmRSS");
        rssMax = std::max(rssMax, statusKiB("VmRSS"));
    });
    amostra.start(250);
    // Runs until the last kept line carries the final id or ten minutes pass; a short run shows as
    // fewer lines kept than requested.
    while (relogio.elapsed() < 600000 && (painel.linhas().isEmpty() || painel.linhas().last().id < ultimo))
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    // Taken before the 300 ms idle, so settling after the last line is not charged to the stream.
    const double cpu = cpuMs() - cpu0;
    const double duracao = relogio.elapsed();
    ocioso(300);
    std::printf("terminal: %d lines in batches of %d, %d batches received, %lld lines kept, %d rows listed\n", total,
                lote, lotes, qlonglong(painel.linhas().size()), lista->model()->rowCount());
    std::printf("terminal: %.0f ms wall, %.0f ms CPU of this process: %.3f ms CPU per batch\n", duracao, cpu,
                lotes ? cpu / lotes : 0.0);
    // The 60 Hz figure is wall time over 16.7 ms: a 30000 ms run gives 1800 frames, a ceiling to
    // compare with the repaint count.
    std::printf("terminal: list repainted %d times in %.0f ms (%.1f per second; frames at 60 Hz: %.0f)\n", pinturas.n,
                duracao, pinturas.n * 1000.0 / duracao, duracao / (1000.0 / 60));
    std::printf("terminal: RSS before %lld KiB, after 10%% %lld KiB, peak %lld KiB, end %lld KiB\n",
                qlonglong(rssAntes), qlonglong(rss10), qlonglong(rssMax), qlonglong(statusKiB("VmRSS")));
    // The client's own work per batch, without the transport: parse a
    // "data: " payload of `lote` lines, convert and merge them, the shown
    // list following (its layout and painting run as the event loop turns).
    {
        QList<QByteArray> cargas;
        // Ids start at ten million, above the 1 to `total` range the stream used, so these lines
        // follow every line already kept.
        qint64 id = 10'000'000;
        // All 2000 payloads are built before timing, so building JSON is not part of the measured
        // CPU.
        for (int b = 0; b < 2000; ++b) {
            QJsonArray a;
            for (int i = 0; i < lote; ++i, ++id)
                a.append(QJsonObject{{"id", id},
                                     {"em", "2026-03-01T14:05:09.120Z"},
                                     {"tipo", i % 3 ? "saida" : "cmd"},
                                     {"texto", QStringLiteral("ok %1 - contador do ensaio para no zero").arg(id)}});
            cargas.append(QJsonDocument(a).toJson(QJsonDocument::Compact));
        }
        {
            // The core alone (no event loop turn: the list does not follow).
            PainelRemoto so(QUrl(QStringLiteral("http://127.0.0.1:9")));
            // This client has no section attached and the loop never turns the event loop, so only
            // parsing, conversion and acrescentar are timed.
            const double c0 = cpuMs();
            for (const QByteArray &carga : cargas) {
                QList<LinhaDoTerminal> novas;
                for (const QJsonValue &v : QJsonDocument::fromJson(carga).array())
                    if (auto l = RegistrosDoPainel::linha(v))
                        novas.append(*l);
                so.acrescentar(novas);
            }
            std::printf("terminal: core alone (parse, convert, merge): %.3f ms CPU per batch\n",
                        (cpuMs() - c0) / cargas.size());
        }
        const double c0 = cpuMs();
        QElapsedTimer t;
        t.start();
        for (const QByteArray &carga : cargas) {
            QList<LinhaDoTerminal> novas;
            for (const QJsonValue &v : QJsonDocument::fromJson(carga).array())
                if (auto l = RegistrosDoPainel::linha(v))
                    novas.append(*l);
            // The same batches go into the panel the shown section follows, each with one
            // event-loop turn so the list keeps up.
            painel.acrescentar(novas);
            QCoreApplication::processEvents();
        }
        // The 100 ms idle lies inside the CPU window, so layout and painting still queued after
        // the last batch are counted.
        ocioso(100);
        std::printf("terminal: client work alone (parse, merge, list): %.3f ms CPU per batch over %lld batches\n",
                    (cpuMs() - c0) / cargas.size(), qlonglong(cargas.size()));
    }
    painel.sair();
    return 0;
}

// A hostile terminal stream for `segundos`, with the Desenvolvimento section
// shown: every 0.2 s a 1.1 MB line (over the cap), invalid JSON and wrong
// types, a good line just under the 1 MiB cap, then a good batch; the
// connection dropped every second. A 5 ms timer measures how late the event
// loop answers.
int hostil(PainelDeTeste &servico, int segundos)
{
    qputenv("QUILVO_BANCADA_TOKEN", PainelDeTeste::tokenAdmin().toUtf8());
    AppState::recalcularBancadaParaTestes();
    auto estado = estadoPara(QStringLiteral("http://127.0.0.1:1"), QString());
    PainelRemoto painel(QUrl(servico.url()), PainelRemoto::Ritmo{30000, 300, 90000});
    QScrollArea area;
    SecaoDesenvolvimento *secao = mostrarSecao(servico, estado.get(), painel, area);
    if (!secao)
        return 1;
    area.ensureWidgetVisible(secao->findChild<QListView *>(QStringLiteral("terminal")));
    ocioso(500);
    const qint64 antes = statusKiB("VmRSS");
    // Called after the section has settled and just before the load; the VmHWM read at the end is
    // the peak printed.
    zerarPico();

    std::vector<double> atrasos;
    QElapsedTimer desdeOUltimo;
    QTimer pulso;
    pulso.setTimerType(Qt::PreciseTimer);
    pulso.setInterval(5);
    QObject::connect(&pulso, &QTimer::timeout, [&] {
        // Lateness is the time since the previous tick minus the 5 ms interval, floored at 0: 12.3
        // ms between ticks records 7.3 ms.
        atrasos.push_back(std::max<double>(0, desdeOUltimo.nsecsElapsed() / 1e6 - 5));
        desdeOUltimo.restart();
    });
    desdeOUltimo.start();
    pulso.start();

    servico.controlar(QStringLiteral("derrubar"), {{QStringLiteral("intervaloMs"), 1000}});
    QElapsedTimer t;
    t.start();
    int boas = 0;
    qint64 id = 10000000;
    // Setting SEM_GRANDES, with any value, removes both the over-cap and the near-cap line,
    // leaving malformed JSON and good batches.
    const bool grandes = !qEnvironmentVariableIsSet("SEM_GRANDES");
    // One JSON line of `tamanho` bytes in all ("data: " included), built by
    // the stand-in from three small pieces.
    const int quaseMiB = int(PainelRemoto::maximoPorLinha) - 64;
    while (t.elapsed() < segundos * 1000) {
        // Opens an event the next call fills with 1100000 x's; without the big lines it stays a
        // bare, unparseable "data: [".
        servico.controlar(QStringLiteral("bruto"), {{QStringLiteral("texto"), QStringLiteral("data: [")}});
        if (grandes)
            servico.controlar(QStringLiteral("bruto"),
                              {{QStringLiteral("texto"), QStringLiteral("x")}, {QStringLiteral("repetir"), 1100000}});
        // The blank line ends the open event; then come one event of invalid JSON and one whose
        // array holds a string id and a bare number.
        servico.controlar(
            QStringLiteral("bruto"),
            {{QStringLiteral("texto"), QStringLiteral("\n\ndata: {nada\n\ndata: [{\"id\":\"1\"},3]\n\n")}});
        if (grandes) {
            // With id 10000000 and tipo saida the head is 46 characters; tipo alternates between
            // ia and saida by round.
            const QString cabeca = QStringLiteral("data: [{\"id\":%1,\"tipo\":\"%2\",\"texto\":\"")
                                       .arg(id++)
                                       .arg(boas % 2 ? QStringLiteral("ia") : QStringLiteral("saida"));
            const QString cauda = QStringLiteral("\"}]\n\n");
            servico.controlar(QStringLiteral("bruto"), {{QStringLiteral("texto"), cabeca}});
            // Each repetition adds two characters; the 4 taken off cover the tail's three closing
            // characters and its newline, so head, body and tail come to about quaseMiB: with a
            // 46-character head, (quaseMiB − 50) / 2 repetitions.
            servico.controlar(QStringLiteral("bruto"),
                              {{QStringLiteral("texto"), QStringLiteral("y ")},
                               {QStringLiteral("repetir"), (quaseMiB - int(cabeca.size()) - 4) / 2}});
            servico.controlar(QStringLiteral("bruto"), {{QStringLiteral("texto"), cauda}});
        }
        servico.controlar(QStringLiteral("terminal"), {{QStringLiteral("n"), 5}});
        ++boas;
        ocioso(200);
    }
    // Drops go to interval 0 before the final 1.5 s of idling, after which the ticks stop and the
    // results are read.
    servico.controlar(QStringLiteral("derrubar"), {{QStringLiteral("intervaloMs"), 0}});
    ocioso(1500);
    pulso.stop();
    std::sort(atrasos.begin(), atrasos.end());
    // Nearest rank on the sorted lateness, index rounded down: with 3000 ticks, p99 is entry 2969.
    const auto quantil = [&](double q) { return atrasos.empty() ? 0.0 : atrasos[size_t(q * (atrasos.size() - 1))]; };
    qsizetype quaseNoTeto = 0;
    for (const LinhaDoTerminal &l : painel.linhas())
        quaseNoTeto += l.texto.size() > 500000;
    std::printf(
        "hostil: %d s of 1.1 MB lines, bad JSON, a line just under 1 MiB and a drop every second, section shown: "
        "%d rounds, %lld lines kept (%lld near the cap; last id %lld), stream opened %d times\n",
        segundos, boas, qlonglong(painel.linhas().size()), qlonglong(quaseNoTeto),
        qlonglong(painel.linhas().isEmpty() ? 0 : painel.linhas().last().id),
        servico.contagem(QStringLiteral("GET"), QStringLiteral("/api/terminal/ao-vivo")));
    std::printf("hostil: event loop late by p50 %.1f ms, p99 %.1f ms, max %.1f ms over %zu ticks of 5 ms\n",
                quantil(0.5), quantil(0.99), atrasos.empty() ? 0.0 : atrasos.back(), atrasos.size());
    std::printf("hostil: RSS before %lld KiB, peak %lld KiB, end %lld KiB\n", qlonglong(antes),
                qlonglong(statusKiB("VmHWM")), qlonglong(statusKiB("VmRSS")));
    painel.sair();
    return 0;
}

int memoria(PainelDeTeste &servico)
{
    qputenv("QUILVO_BANCADA_TOKEN", PainelDeTeste::tokenAdmin().toUtf8());
    qputenv("QUILVO_PAINEL_URL", servico.url().toUtf8());
    AppState::recalcularBancadaParaTestes();
    auto estado = estadoPara(QStringLiteral("http://127.0.0.1:1"), QString());
    PainelPrincipal janela(estado.get());
    janela.resize(1040, 700);
    janela.show();
    // Four idle seconds before the baseline let the window finish its start-up work.
    ocioso(4000);
    const qint64 sem = statusKiB("VmRSS");
    PainelRemoto *painel = PainelRemoto::compartilhado();
    esperar(painel->entrar(PainelDeTeste::tokenAdmin()));
    esperarAte(
        [&] {
            const QJsonObject e = servico.controlar(QStringLiteral("estado"));
            return e.value(QStringLiteral("terminais")).toInt() == 1 && e.value(QStringLiteral("paineis")).toInt() == 1;
        },
        15000);
    servico.controlar(QStringLiteral("terminal"), {{QStringLiteral("n"), 400}});
    ocioso(4000);
    const qint64 com = statusKiB("VmRSS");
    std::printf("memoria: main window idle %lld KiB; with the panel entered, both feeds open and 400 lines %lld KiB: "
                "+%.2f MiB\n",
                qlonglong(sem), qlonglong(com), (com - sem) / 1024.0);
    return 0;
}

int janela(PainelDeTeste &servico, int vezes)
{
#ifdef QV_VARKELO
    PainelRemoto painel(QUrl(servico.url()));
    esperar(painel.entrar(PainelDeTeste::tokenAdmin()));
    std::vector<double> frias, quentes;
    for (int i = 0; i < vezes; ++i) {
        // A new window each round, so each round's first opening starts from nothing.
        JanelaDoPainel j(&painel, QStringLiteral(QV_VARKELO));
        QSignalSpy relatos(&j, &JanelaDoPainel::relato);
        // Counts relato signals before abrir, then waits in 100 ms steps, up to 60 s, for a new
        // one; the time counts only if the latest relato's text holds the expected signed-in name,
        // otherwise -1.
        const auto medir = [&](const std::optional<QString> &v) {
            const int antes = int(relatos.count());
            QElapsedTimer t;
            t.start();
            j.abrir(v);
            while (relatos.count() == antes && t.elapsed() < 60000)
                relatos.wait(100);
            const bool entrou = relatos.count() > antes
                && relatos.last()
                       .at(0)
                       .toJsonObject()
                       .value(QStringLiteral("texto"))
                       .toString()
                       .contains(QStringLiteral("Ana Demo"));
            return entrou ? double(t.elapsed()) : -1.0;
        };
        // The first opening passes no address; the second, on the same window, passes "cv:", which
        // the report calls re-navigating in place.
        frias.push_back(medir(std::nullopt));
        quentes.push_back(medir(QStringLiteral("cv:")));
        // Waits up to 10 s for fechou so the window has closed before it is destroyed at the end
        // of the round.
        QSignalSpy fechou(&j, &JanelaDoPainel::fechou);
        j.fechar();
        fechou.wait(10000);
    }
    for (size_t i = 0; i < frias.size(); ++i)
        std::printf("janela: open signed in (new helper process) %.0f ms; re-navigated in place %.0f ms\n", frias[i],
                    quentes[i]);
    // Failed openings are stored as -1 and sort first; the median is entry size/2, with 3 openings
    // the second smallest.
    std::sort(frias.begin(), frias.end());
    std::printf("janela: median first opening %.0f ms\n", frias[frias.size() / 2]);
    return 0;
#else
    Q_UNUSED(servico);
    Q_UNUSED(vezes);
    std::fprintf(stderr, "bench_painel: built without Varkelo\n");
    return 1;
#endif
}

} // namespace

int main(int argc, char **argv)
{
    Ambiente::isolar();
    qputenv("ONDREL_REDUZIR_MOVIMENTO", "1");
    QApplication app(argc, argv);
    OndrelFontes::registrar();
    QCommandLineParser args;
    args.addPositionalArgument("modo", "terminal | memoria | janela");
    args.addOption({"linhas", "Linhas do terminal.", "n", "100000"});
    args.addOption({"lote", "Linhas por lote.", "n", "50"});
    args.addOption({"vezes", "Aberturas da janela.", "n", "3"});
    args.process(app);
    // No mode means terminal, and any unrecognized word also ends in terminal through the
    // fallthrough below.
    const QString modo = args.positionalArguments().value(0, QStringLiteral("terminal"));
    PainelDeTeste servico;
    if (!servico.iniciar()) {
        std::fprintf(stderr, "bench_painel: the panel stand-in did not start\n");
        return 1;
    }
    if (modo == QLatin1String("memoria"))
        return memoria(servico);
    // The hostile mode always lasts 15 s; --linhas, --lote and --vezes do not apply to it.
    if (modo == QLatin1String("hostil"))
        return hostil(servico, 15);
    if (modo == QLatin1String("janela"))
        return janela(servico, args.value("vezes").toInt());
    return terminal(servico, args.value("linhas").toInt(), args.value("lote").toInt());
}
