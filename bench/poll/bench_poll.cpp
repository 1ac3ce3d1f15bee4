// Cost of the status poll on the client side, against the stand-in server.
//  1. The local poll (status + presence), one after another: CPU time, wall
//     time and heap allocations per poll, beside the floor: a minimal Qt
//     client making the same two requests with a bare QNetworkAccessManager.
//  2. The same poll on a managed installation, whose cloud check ("/netinfo"
//     of the cloud stand-in, answering after 5 s) runs beside it: the poll's
//     own wall time, apart from the cloud's.
//  3. A server whose status hangs, then one that trickles a byte every
//     200 ms, then one that answers status after 2.5 s, polled every 2 s:
//     status requests held by the server (never more than one), latency of
//     an administrative request made every 500 ms meanwhile, and resident
//     memory (flat). The status request waits up to its 60 s deadline.
// Usage: bench_poll [polls] [seconds per faulty phase]
#include "core/rede/APIClient.h"
#include "Ambiente.h"
#include "core/supervisao/AjustesQuilvo.h"
#include "core/supervisao/AppState.h"
#include "core/atualizacao/AtualizadorServidor.h"
#include "Esperar.h"
#include "NuvemDeTeste.h"
#include "plataforma/Plataforma.h"
#include "ServidorLocal.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <functional>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <sys/resource.h>

static std::atomic<long long> alocacoes{0};
void *operator new(std::size_t n)
{
    ++alocacoes;
    if (void *p = std::malloc(n ? n : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void *p) noexcept { std::free(p); }
void operator delete(void *p, std::size_t) noexcept { std::free(p); }

static double cpuMs()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1000.0 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1000.0;
}

static long rssKb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &l : f.readAll().split('\n'))
        if (l.startsWith("VmRSS:"))
            return l.mid(6).trimmed().split(' ').first().toLong();
    return 0;
}

struct Medida {
    double cpuPorPoll = 0;
    double wallPorPoll = 0;
    double alocPorPoll = 0;
};

// The poll as the app runs it.
static bool umPoll(AppState &e, int limiteMs = 70000)
{
    QSignalSpy fim(&e, &AppState::pollConcluido);
    e.atualizarStatus();
    return fim.wait(limiteMs);
}

// Polls back to back on one event loop, the next one started when the
// previous one ends (the same harness as the floor's).
static Medida medirApp(AppState &e, int polls)
{
    QEventLoop laco;
    int feitos = 0;
    const QMetaObject::Connection c = QObject::connect(&e, &AppState::pollConcluido, &laco, [&] {
        if (++feitos == polls)
            laco.quit();
        else
            e.atualizarStatus();
    });
    const double cpu0 = cpuMs();
    const long long aloc0 = alocacoes;
    QElapsedTimer relogio;
    relogio.start();
    QTimer::singleShot(0, &laco, [&e] { e.atualizarStatus(); });
    laco.exec();
    const Medida m{(cpuMs() - cpu0) / polls, double(relogio.elapsed()) / polls, double(alocacoes - aloc0) / polls};
    QObject::disconnect(c);
    return m;
}

// The floor: a minimal Qt client making the same two GETs one after the
// other, driven by callbacks on one event loop, each body read whole.
static Medida medirPiso(const QUrl &base, const QString &token, int polls)
{
    QNetworkAccessManager rede;
    rede.setProxy(QNetworkProxy::NoProxy);
    const QNetworkRequest status(QUrl(base.toString() + QStringLiteral("/api/admin/status?token=") + token));
    const QNetworkRequest presenca(QUrl(base.toString() + QStringLiteral("/api/admin/presenca?token=") + token));
    const auto rodar = [&](int n) {
        QEventLoop laco;
        int feitos = 0;
        qint64 bytes = 0;
        std::function<void()> proximo = [&] {
            if (feitos == n) {
                laco.quit();
                return;
            }
            QNetworkReply *r1 = rede.get(status);
            QObject::connect(r1, &QNetworkReply::finished, &laco, [&, r1] {
                bytes += r1->readAll().size();
                r1->deleteLater();
                QNetworkReply *r2 = rede.get(presenca);
                QObject::connect(r2, &QNetworkReply::finished, &laco, [&, r2] {
                    bytes += r2->readAll().size();
                    r2->deleteLater();
                    ++feitos;
                    proximo();
                });
            });
        };
        QTimer::singleShot(0, &laco, proximo);
        laco.exec();
        return bytes;
    };
    rodar(20);
    const double cpu0 = cpuMs();
    const long long aloc0 = alocacoes;
    QElapsedTimer relogio;
    relogio.start();
    rodar(polls);
    return {(cpuMs() - cpu0) / polls, double(relogio.elapsed()) / polls, double(alocacoes - aloc0) / polls};
}

// Phase 3: polls every 2 s against a faulty status while an administrative
// POST goes out every 500 ms.
static void faseComFalha(QCoreApplication &app, ServidorLocal &s, AppState &e, const char *nome, int segundos)
{
    s.controle(QStringLiteral("requisicoes/limpar"));
    e.iniciarPolling(2);
    int maxPendentes = 0;
    QList<qint64> latencias;
    int acoesFalhas = 0;
    const long rss0 = rssKb();
    long rssMax = rss0;

    int maxEmVoo = 0;
    QTimer amostra;
    QObject::connect(&amostra, &QTimer::timeout, &app, [&] {
        rssMax = std::max(rssMax, rssKb());
        maxEmVoo = std::max(maxEmVoo, e.pollEmVoo() ? 1 : 0);
        // requests the server holds unanswered (hang) or is still sending
        const QJsonObject estado = s.controleGet(QStringLiteral("estado"));
        maxPendentes = std::max(maxPendentes,
                                estado.value(QStringLiteral("pendentes")).toInt()
                                    + estado.value(QStringLiteral("gotejando")).toInt());
    });
    amostra.start(250);

    bool acaoEmVoo = false;
    QTimer acoes;
    QObject::connect(&acoes, &QTimer::timeout, &app, [&] {
        if (acaoEmVoo)
            return;
        acaoEmVoo = true;
        const QString caminho = QStringLiteral("/api/local/tema");
        const QJsonObject corpo{{QStringLiteral("tema"), QStringLiteral("theme-ocean")}};
        [](QUrl base, QString caminho, QJsonObject corpo, QList<qint64> *lat, int *falhas,
           bool *emVoo) -> QCoro::Task<> {
            const APIClient api{base};
            const QString token = ServidorLocal::tokenDemo();
            QElapsedTimer t;
            t.start();
            const ResultadoVazio r = co_await api.postar(caminho, token, corpo);
            lat->append(t.elapsed());
            if (!r.ok())
                ++*falhas;
            *emVoo = false;
        }(s.url(), caminho, corpo, &latencias, &acoesFalhas, &acaoEmVoo);
    });
    acoes.start(500);

    QEventLoop laco;
    QTimer::singleShot(segundos * 1000, &laco, &QEventLoop::quit);
    laco.exec();
    acoes.stop();
    amostra.stop();
    // the last action still writes into this frame: let it land
    QElapsedTimer fim;
    fim.start();
    while (acaoEmVoo && fim.elapsed() < 70000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);

    // status requests the server saw: one per poll at most, never piled up
    int pedidosStatus = 0;
    for (const QJsonValue &v : s.controleGet(QStringLiteral("requisicoes")).value("requisicoes").toArray())
        pedidosStatus += v.toObject().value("caminho").toString() == QLatin1String("/api/admin/status") ? 1 : 0;
    std::sort(latencias.begin(), latencias.end());
    const qint64 mediana = latencias.isEmpty() ? -1 : latencias.at(latencias.size() / 2);
    const qint64 pior = latencias.isEmpty() ? -1 : latencias.last();
    printf("%s status, poll every 2 s, %d s:\n", nome, segundos);
    printf("  polls in flight at most: %d; status requests sent: %d (%.2f per 2 s interval)\n", maxEmVoo, pedidosStatus,
           pedidosStatus / (segundos / 2.0));
    printf("  status requests the server held at once, sampled every 250 ms: at most %d (a request just\n"
           "  dropped by the client counts until the server reads the connection's close)\n",
           maxPendentes);
    printf("  administrative POST every 500 ms: %lld done, %d failed, latency median %lld ms, worst %lld ms\n",
           qint64(latencias.size()), acoesFalhas, mediana, pior);
    printf("  RSS: start %ld KiB, peak %ld KiB, growth %ld KiB\n", rss0, rssMax, rssMax - rss0);
}

int main(int argc, char **argv)
{
    Ambiente::isolar();
    QCoreApplication app(argc, argv);
    const int polls = argc > 1 ? atoi(argv[1]) : 1000;
    const int segundosFalha = argc > 2 ? atoi(argv[2]) : 20;

    ServidorLocal s;
    if (!s.iniciar()) {
        fprintf(stderr, "stand-in server did not start\n");
        return 1;
    }
    AjustesQuilvo().clear();
    AppState e;
    e.setIniciarServidorAutomaticamente(false);
    e.setPastaRepo(Ambiente::raiz() + QStringLiteral("/escolhida-a-mao"));
    e.setBaseURLTexto(s.urlTexto());
    e.setToken(ServidorLocal::tokenDemo());

    // 1. the local poll beside the floor, interleaved in rounds so that a
    // busy machine weighs on both alike
    for (int i = 0; i < 20; ++i)
        umPoll(e);
    const int rodadas = 5;
    Medida app1, piso;
    for (int r = 0; r < rodadas; ++r) {
        const Medida a = medirApp(e, polls / rodadas);
        const Medida p = medirPiso(s.url(), ServidorLocal::tokenDemo(), polls / rodadas);
        app1.cpuPorPoll += a.cpuPorPoll / rodadas;
        app1.wallPorPoll += a.wallPorPoll / rodadas;
        app1.alocPorPoll += a.alocPorPoll / rodadas;
        piso.cpuPorPoll += p.cpuPorPoll / rodadas;
        piso.wallPorPoll += p.wallPorPoll / rodadas;
        piso.alocPorPoll += p.alocPorPoll / rodadas;
    }
    printf("local poll (status + presence), %d polls, hand-picked folder (no cloud):\n", polls);
    printf("  Quilvo's poll: CPU %.3f ms, wall %.3f ms, %.0f allocations per poll\n", app1.cpuPorPoll, app1.wallPorPoll,
           app1.alocPorPoll);
    printf("  floor (bare QNetworkAccessManager, same two GETs): CPU %.3f ms, wall %.3f ms, %.0f allocations\n",
           piso.cpuPorPoll, piso.wallPorPoll, piso.alocPorPoll);
    printf("  ratio to the floor: CPU %.2fx, wall %.2fx\n", app1.cpuPorPoll / piso.cpuPorPoll,
           app1.wallPorPoll / piso.wallPorPoll);

    // 2. managed installation: the cloud check runs beside the poll
    NuvemDeTeste nuvem;
    if (nuvem.iniciar()) {
        nuvem.apontarAmbiente();
        e.atualizadorServidor().sincronizarEditorEmSegundoPlano(); // its 600 s turn, out of the way
        nuvem.controlar(QStringLiteral("lento"), {{"ms", 5000}});
        e.setPastaRepo(Plataforma::pastaServidorGerenciada());
        QElapsedTimer relogio;
        qint64 pior = 0;
        relogio.start();
        const int n = 50;
        for (int i = 0; i < n; ++i) {
            QElapsedTimer um;
            um.start();
            umPoll(e);
            pior = std::max(pior, um.elapsed());
        }
        const double porPoll = double(relogio.elapsed()) / n;
        // one check of the editor sync, one beside the first poll
        const int pedidosNuvem = nuvem.contagem(QStringLiteral("/netinfo"));
        QElapsedTimer nuvemSo;
        nuvemSo.start();
        [[maybe_unused]] const Resultado<NetinfoVPS> r = esperar(ClienteDaNuvem::buscarNetinfoVPS());
        printf("managed installation, cloud answering after 5 s, %d polls:\n", n);
        printf("  poll wall %.3f ms on average, worst %lld ms; the cloud check alone takes %lld ms, beside it\n",
               porPoll, pior, nuvemSo.elapsed());
        printf("  cloud \"/netinfo\" requests during those polls: %d (the editor sync's and one check)\n",
               pedidosNuvem);
        e.setPastaRepo(Ambiente::raiz() + QStringLiteral("/escolhida-a-mao"));
        qunsetenv("QUILVO_NUVEM_URL");
    } else {
        fprintf(stderr, "cloud stand-in did not start; phase 2 skipped\n");
    }

    // 3. faulty servers
    s.controle(QStringLiteral("travar"), {{"ativo", true}, {"caminho", "/api/admin/status"}});
    faseComFalha(app, s, e, "hanging", segundosFalha);
    s.controle(QStringLiteral("travar"), {{"ativo", false}, {"caminho", "/api/admin/status"}});
    s.controle(QStringLiteral("gotejar"), {{"intervaloMs", 200}});
    faseComFalha(app, s, e, "trickling (1 byte / 200 ms)", segundosFalha);
    s.controle(QStringLiteral("gotejar"), {{"intervaloMs", 0}});
    // a slow server: every status answer takes 2.5 s, longer than the 2 s
    // interval; the poll waits for it (one in flight) and nothing else waits
    s.controle(QStringLiteral("atraso"), {{"ms", 2500}, {"caminho", "/api/admin/status"}});
    // the trickled poll holds its request up to the 60 s deadline: let it end
    QElapsedTimer espera;
    espera.start();
    while (e.pollEmVoo() && espera.elapsed() < 70000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    printf("(the trickled poll ended %lld ms after its phase)\n", espera.elapsed());
    QSignalSpy concluidos(&e, &AppState::pollConcluido);
    faseComFalha(app, s, e, "slow (2.5 s)", segundosFalha);
    int ok = 0;
    for (const auto &c : concluidos)
        ok += c.at(0).toBool() ? 1 : 0;
    printf("  polls ended: %lld, of which answered: %d; error shown at the end: %s\n", qint64(concluidos.count()), ok,
           e.erro() ? qPrintable(*e.erro()) : "none");
    return 0;
}
