// Applying the server package (download to a temporary file, unpack into a
// staging folder with the size bound, swap into the managed folder) against
// `curl URL | tar -xzf -` on the same package from the same loopback cloud,
// with the process's peak RSS. The package carries an incompressible padding
// file so that its size on the wire is what it says; downloads stream to
// disk, so the peak must stay near the idle size whatever the package's size.
//
//   bench_download [MB] [rounds]      (defaults 50 and 5; medians printed)
#include "Ambiente.h"
#include "core/atualizacao/AtualizadorServidor.h"
#include "MemoriaDoProcesso.h"
#include "NuvemDeTeste.h"
#include "plataforma/Plataforma.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>

namespace {

template <class T>
T esperar(QCoro::Task<T> &&tarefa)
{
    std::optional<T> valor;
    QEventLoop laco;
    auto aguardar = [&]() -> QCoro::Task<> {
        valor.emplace(co_await std::move(tarefa));
        laco.quit();
    };
    auto t = aguardar();
    if (!valor)
        laco.exec();
    return std::move(*valor);
}

qint64 tamanhoDaArvore(const QString &pasta)
{
    qint64 total = 0;
    QDir d(pasta);
    for (const QFileInfo &fi : d.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
        if (fi.isSymLink())
            continue;
        total += fi.isDir() ? tamanhoDaArvore(fi.filePath()) : fi.size();
    }
    return total;
}

double mediana(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : v[v.size() / 2];
}

// One `curl | tar` into a fresh folder on the same disk; seconds, or -1.
double curlTar(const QString &url)
{
    const QString pai = QFileInfo(Plataforma::pastaServidorGerenciada()).absolutePath();
    QDir().mkpath(pai);
    QTemporaryDir destino(pai + "/curl-tar-XXXXXX");
    QProcess sh;
    QElapsedTimer t;
    t.start();
    sh.start(QStringLiteral("bash"),
             {QStringLiteral("-o"), QStringLiteral("pipefail"), QStringLiteral("-c"),
              QStringLiteral("curl -sf \"$1\" | tar -xzf - -C \"$2\""), QStringLiteral("x"), url, destino.path()});
    if (!sh.waitForFinished(300000) || sh.exitCode() != 0)
        return -1;
    return t.elapsed() / 1000.0;
}

} // namespace

int main(int argc, char **argv)
{
    Ambiente::isolar();
    QCoreApplication app(argc, argv);
    const int mb = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 50;
    const int voltas = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 5;
    if (mb <= 0 || voltas <= 0) {
        std::fprintf(stderr, "uso: bench_download [MB] [voltas]\n");
        return 2;
    }

    NuvemDeTeste nuvem; // packs the project's stand-in local server
    if (!nuvem.iniciar()) {
        std::fprintf(stderr, "a nuvem de teste não subiu:\n%s\n", qPrintable(nuvem.saida()));
        return 1;
    }
    nuvem.apontarAmbiente();
    nuvem.controlar(QStringLiteral("pacote"), {{QStringLiteral("lastroMB"), mb}});
    std::printf("preparando um pacote de %d MB…\n", mb);
    std::fflush(stdout);
    const QJsonObject pronto = nuvem.controlar(QStringLiteral("preparar"));
    if (pronto.isEmpty()) {
        std::fprintf(stderr, "a nuvem não preparou o pacote\n");
        return 1;
    }
    const QString url = ClienteDaNuvem::url(QStringLiteral("/pacote-servidor-local.tar.gz")).toString();

    // Idle: the network stack warmed up by one small request.
    (void)esperar(ClienteDaNuvem::buscarNetinfoVPS());
    const qint64 ociosoKiB = statusKiB("VmRSS");
    const bool picoZerado = zerarPico();

    // Sample RSS too, in case clear_refs is not allowed here.
    qint64 amostraMaxKiB = ociosoKiB;
    QTimer amostrador;
    QObject::connect(&amostrador, &QTimer::timeout, [&] { amostraMaxKiB = qMax(amostraMaxKiB, statusKiB("VmRSS")); });
    amostrador.start(20);

    // Alternating rounds, so that both see the same page cache and load.
    AtualizadorServidor atualizador;
    QList<double> nossos, deles;
    for (int i = 0; i < voltas; ++i) {
        const double c = curlTar(url);
        if (c < 0) {
            std::fprintf(stderr, "curl | tar falhou\n");
            return 1;
        }
        deles << c;
        QElapsedTimer t;
        t.start();
        const ResultadoVazio r = esperar(atualizador.baixarEAplicar());
        nossos << t.elapsed() / 1000.0;
        if (!r.ok()) {
            std::fprintf(stderr, "falhou: %s\n", qPrintable(r.falha().descricao()));
            return 1;
        }
    }
    amostrador.stop();
    const qint64 picoKiB = picoZerado ? statusKiB("VmHWM") : amostraMaxKiB;

    const double extraidoMB = tamanhoDaArvore(Plataforma::pastaServidorGerenciada()) / 1048576.0;
    const double s = mediana(nossos);
    const double c = mediana(deles);
    std::printf("pacote: %d MB de lastro, %.1f MB extraídos; %d voltas (medianas)\n", mb, extraidoMB, voltas);
    std::printf("curl | tar:                    %.3f s, %.1f MB/s\n", c, extraidoMB / c);
    std::printf("baixar, preparar e trocar:     %.3f s, %.1f MB/s\n", s, extraidoMB / s);
    std::printf("vazão relativa a curl | tar:   %.0f %%\n", 100.0 * c / s);
    std::printf("RSS ocioso: %.1f MB; pico durante as aplicações: %.1f MB (%+.1f MB)%s\n", ociosoKiB / 1024.0,
                picoKiB / 1024.0, (picoKiB - ociosoKiB) / 1024.0, picoZerado ? "" : " [amostrado a cada 20 ms]");
    return 0;
}
