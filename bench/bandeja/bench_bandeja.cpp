// Figures of Quilvo's tray, printed:
//  - one glow of the activity light: every icon picture it draws, at the
//    sizes an XEmbed tray (22) and a StatusNotifierItem host (16 to 48) ask
//    for, in total (target < 2 ms);
//  - the icon updates one poll's glow hands the tray (each is a NewIcon
//    signal and a picture fetched over the bus; at most what the glow's
//    steps need: 2 × IconeDaBandeja::passosDoBrilho);
//  - Bandeja::abrir to the panel's first painted frame (< 100 ms);
//  - the main window's memory: RSS before it opens, open on every section,
//    closed (hidden), and released after its wait with the heap trimmed
//    (back within 5 MB of before), and the mappings that grew;
//  - with --ocioso S (needs an X display; starts trayer when installed): the
//    real quilvo supervising the stand-in server for S seconds with the icon
//    installed and the panel closed (RSS ≤ 32 MB, CPU ≤ 0.1 % of a core;
//    node's own figures apart), then S/2 seconds with the panel open
//    (2-second polls; CPU ≤ 1 %).
//
//   bench_bandeja [--url URL --token TOKEN] [--ocioso S]
#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QHash>
#include <QThread>
#include <QTcpServer>

#include "core/supervisao/AppState.h"
#include "quilvo/ui/bandeja/Bandeja.h"
#include "quilvo/ui/bandeja/IconeDaBandeja.h"
#include "quilvo/ui/bandeja/IndicadorDaBandeja.h"
#include "quilvo/ui/janela/GerenciadorJanelas.h"
#include "quilvo/ui/janela/PainelPrincipal.h"
#include "core/bandeja/LuzAtividade.h"
#include "plataforma/Plataforma.h"
#include "MemoriaDoProcesso.h"
#include "ondrel/OndrelFontes.h"
#include "core/supervisao/ServerProcess.h"

#include <cstdio>
#include <unistd.h>

namespace {

// CPU seconds (user + system) of a process so far, from /proc.
double cpuSegundos(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray s = f.readAll();
    const QList<QByteArray> campos = s.mid(s.lastIndexOf(')') + 2).split(' ');
    // after the name: state is field 3, utime 14, stime 15 (1-based overall)
    return (campos.value(11).toDouble() + campos.value(12).toDouble()) / double(sysconf(_SC_CLK_TCK));
}

// One glow through the icons the tray is handed, as the host asks for its
// sizes: the first glow of a state draws, later ones come from the pictures
// already drawn.
void brilhoPeloIcone(AppState *estado)
{
    IconeDaBandeja icone(estado);
    QList<qreal> passos;
    for (int i = 1; i <= 8; ++i)
        passos << i / 8.0;
    for (int i = 7; i >= 0; --i)
        passos << i / 8.0;
    const QList<int> tamanhos{16, 22, 24, 32, 48};
    for (const char *qual : {"first glow", "a later glow"}) {
        const qint64 antes = IconeDaBandeja::desenhos();
        QElapsedTimer t;
        t.start();
        for (qreal b : passos) {
            icone.definirBrilhoParaMedir(b);
            const QIcon i = icone.icone();
            for (int lado : tamanhos)
                i.pixmap(QSize(lado, lado)).toImage();
        }
        std::printf("%s through the tray icon (SNI sizes): %.3f ms, %lld pictures drawn\n", qual,
                    t.nsecsElapsed() / 1e6, IconeDaBandeja::desenhos() - antes);
    }
}

void brilho()
{
    IndicadorDaBandeja::Aspecto a;
    a.luz = LuzAtividade::aparencia(EstadoIcone::funcionando);
    // Eight steps in and eight out, as IconeDaBandeja quantises the glow.
    QList<qreal> passos;
    for (int i = 1; i <= 8; ++i)
        passos << i / 8.0;
    for (int i = 7; i >= 0; --i)
        passos << i / 8.0;
    for (const auto &[nome, tamanhos] : std::initializer_list<std::pair<const char *, QList<int>>>{
             {"XEmbed (22)", {22}}, {"SNI (16,22,24,32,48)", {16, 22, 24, 32, 48}}}) {
        QElapsedTimer t;
        double melhor = 1e9;
        for (int vez = 0; vez < 20; ++vez) {
            t.start();
            for (qreal b : passos) {
                a.brilho = b;
                for (int lado : tamanhos)
                    IndicadorDaBandeja::desenhar(lado, 1, a).toImage();
            }
            melhor = std::min(melhor, t.nsecsElapsed() / 1e6);
        }
        std::printf("one glow, %d pictures, %s: %.3f ms in total\n", int(passos.size() * tamanhos.size()), nome,
                    melhor);
    }
}

// One poll's glow as the tray sees it: every change of the icon is a new
// picture handed to the tray (QSystemTrayIcon::setIcon, a NewIcon signal).
void atualizacoesPorBrilho(AppState *estado)
{
    IconeDaBandeja icone(estado);
    for (int conexoes : {0, 8}) {
        StatusResposta s;
        s.conexoes = conexoes;
        int vezes = 0;
        QObject::connect(&icone, &IconeDaBandeja::mudou, &icone, [&] { ++vezes; });
        icone.luz()->piscar(EstadoIcone::funcionando, s);
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 2000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QObject::disconnect(&icone, &IconeDaBandeja::mudou, &icone, nullptr);
        std::printf("icon updates for one poll's glow (%d connections): %d (the glow's steps: %d)\n", conexoes, vezes,
                    2 * IconeDaBandeja::passosDoBrilho);
    }
}

// Resident KiB of each mapping of this process by name ("[heap]", "[anon]"
// for the nameless ones): the resident size and its anonymous part.
using Mapas = QHash<QString, std::pair<qint64, qint64>>;
Mapas mapas()
{
    Mapas m;
    const auto porNome = mapasPorNome();
    for (auto i = porNome.cbegin(); i != porNome.cend(); ++i)
        m[i.key()] = {i.value().value("Rss"), i.value().value("Anonymous")};
    return m;
}

// Where RSS grew between two moments: the mappings that gained 64 KiB or more.
void ondeCresceu(const Mapas &antes, const Mapas &depois)
{
    QList<std::tuple<qint64, qint64, QString>> d;
    for (auto i = depois.cbegin(); i != depois.cend(); ++i) {
        const auto a = antes.value(i.key());
        if (i.value().first - a.first >= 64)
            d.append({i.value().first - a.first, i.value().second - a.second, i.key()});
    }
    std::sort(d.begin(), d.end(), [](const auto &x, const auto &y) { return std::get<0>(x) > std::get<0>(y); });
    for (const auto &[rss, anonima, nome] : d)
        std::printf("  %+6lld KiB (anonymous %+lld)  %s\n", rss, anonima, qPrintable(nome));
}

void esperar(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// The main window's memory over its life: opened on every section, closed,
// then released (the wait shortened to a second).
void memoriaDaJanela(AppState *estado)
{
    GerenciadorJanelas *g = GerenciadorJanelas::instancia();
    g->definirEsperaParaLiberar(1000);
    esperar(500);
    const double antes = statusKiB("VmRSS") / 1024.0;
    const Mapas m0 = mapas();
    std::printf("before: anonymous %.1f MB, file-backed %.1f MB\n", statusKiB("RssAnon") / 1024.0,
                statusKiB("RssFile") / 1024.0);
    g->abrirConfiguracoes(estado, SecaoPainel::geral);
    for (SecaoPainel s : PainelPrincipal::todasAsSecoes()) {
        estado->setSecaoPainel(s);
        esperar(400);
    }
    const double aberta = statusKiB("VmRSS") / 1024.0;
    g->janela()->close();
    esperar(200);
    const double fechada = statusKiB("VmRSS") / 1024.0;
    esperar(1500);
    const double liberada = statusKiB("VmRSS") / 1024.0;
    esperar(20000);
    Plataforma::devolverMemoriaLivre();
    std::printf("where RSS grew from before (mappings gaining 64 KiB or more):\n");
    ondeCresceu(m0, mapas());
    std::printf("20 s later, trimmed: %.1f MB (anonymous %.1f MB, file-backed %.1f MB)\n", statusKiB("VmRSS") / 1024.0,
                statusKiB("RssAnon") / 1024.0, statusKiB("RssFile") / 1024.0);
    std::printf("main window RSS: before %.1f MB, open on every section %.1f MB, closed %.1f MB, "
                "released %.1f MB (%+.1f MB from before; target within 5 MB)\n",
                antes, aberta, fechada, liberada, liberada - antes);
}

struct EsperaPintura : QObject {
    bool pintou = false;
    bool eventFilter(QObject *, QEvent *e) override
    {
        pintou |= e->type() == QEvent::Paint;
        return false;
    }
};

void abertura(AppState *estado)
{
    Bandeja *b = Bandeja::compartilhado();
    b->definirAoFechar([] {});
    b->instalar(estado);
    QList<double> tempos;
    for (int vez = 0; vez < 6; ++vez) {
        EsperaPintura espera;
        QElapsedTimer t;
        t.start();
        b->abrir();
        b->painel()->installEventFilter(&espera);
        while (!espera.pintou && t.elapsed() < 3000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        tempos << t.nsecsElapsed() / 1e6;
        b->painel()->removeEventFilter(&espera);
        b->fechar();
        QElapsedTimer f;
        f.start();
        while (b->painel()->isVisible() && f.elapsed() < 2000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    std::printf("panel open to first frame: first %.1f ms, then median %.1f ms\n", tempos.first(), [&] {
        QList<double> r = tempos.mid(1);
        std::sort(r.begin(), r.end());
        return r.value(r.size() / 2);
    }());
}

#ifdef QV_QUILVO
quint16 portaLivre()
{
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    return s.serverPort();
}

int ocioso(int segundos)
{
    QTemporaryDir raiz;
    for (const char *sub : {"home", "data/VarkeloLocal", "config/Quilvo", "cache", "runtime", "recursos/runtime"})
        QDir(raiz.path()).mkpath(QString::fromLatin1(sub));
    QFile::setPermissions(raiz.filePath("runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QFile::link(QStandardPaths::findExecutable(QStringLiteral("node")), raiz.filePath("recursos/runtime/node"));
    QFile::link(QStringLiteral(QV_FONTE_DIR "/recursos/Fontes"), raiz.filePath("recursos/Fontes"));
    QFile::link(QStringLiteral(QV_FONTE_DIR "/recursos/icones"), raiz.filePath("recursos/icones"));
    const QString pasta = raiz.filePath("servidor");
    QProcess::execute(QStringLiteral("cp"), {"-R", QStringLiteral(QV_FONTE_DIR "/servicos/servidor-local"), pasta});
    const quint16 porta = portaLivre();
    QFile token(raiz.filePath("data/VarkeloLocal/token"));
    token.open(QIODevice::WriteOnly);
    token.write("token-demo-gestao");
    token.close();
    token.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    QFile conf(raiz.filePath("config/Quilvo/Quilvo.conf"));
    conf.open(QIODevice::WriteOnly);
    conf.write(QStringLiteral("[General]\nbaseURL=http://127.0.0.1:%1\npastaRepo=%2\n").arg(porta).arg(pasta).toUtf8());
    conf.close();

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", raiz.filePath("home"));
    env.insert("XDG_DATA_HOME", raiz.filePath("data"));
    env.insert("XDG_CONFIG_HOME", raiz.filePath("config"));
    env.insert("XDG_CACHE_HOME", raiz.filePath("cache"));
    env.insert("XDG_RUNTIME_DIR", raiz.filePath("runtime"));
    env.insert("QUILVO_RECURSOS", raiz.filePath("recursos"));
    env.insert("QUILVO_NUVEM_URL", "http://127.0.0.1:9");
    env.insert("PORTA", QString::number(porta));
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.remove("QUILVO_BANCADA_TOKEN");
    env.remove("QUILVO_BANCADA_URL");

    QProcess trayer;
    if (!QStandardPaths::findExecutable(QStringLiteral("trayer")).isEmpty())
        trayer.start(QStringLiteral("trayer"), {"--edge", "top", "--align", "right", "--height", "24"});
    QProcess quilvo;
    quilvo.setProcessEnvironment(env);
    quilvo.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    quilvo.start(QStringLiteral(QV_QUILVO), QStringList{});
    quilvo.waitForStarted();
    std::optional<qint32> node;
    QElapsedTimer espera;
    espera.start();
    while (!(node = ServerProcess::pidEscutando(porta)) && espera.elapsed() < 30000)
        QThread::msleep(200);
    if (!node) {
        std::printf("the server did not come up\n");
        return 1;
    }
    // Let start-up settle (first contact, scope, first polls).
    QThread::sleep(10);

    auto medir = [&](const char *oque, int s) {
        const qint64 q = quilvo.processId();
        const double q0 = cpuSegundos(q), n0 = cpuSegundos(*node);
        qint64 picoRss = 0;
        for (int i = 0; i < s; ++i) {
            QThread::sleep(1);
            picoRss = std::max(picoRss, statusKiB("VmRSS", q));
        }
        const double q1 = cpuSegundos(q), n1 = cpuSegundos(*node);
        std::printf("%s, %d s: quilvo CPU %.3f %% of a core, RSS now %.1f MB (anonymous %.1f, file-backed %.1f; "
                    "highest %.1f MB); node CPU %.3f %%, RSS %.1f MB\n",
                    oque, s, 100 * (q1 - q0) / s, statusKiB("VmRSS", q) / 1024.0, statusKiB("RssAnon", q) / 1024.0,
                    statusKiB("RssFile", q) / 1024.0, picoRss / 1024.0, 100 * (n1 - n0) / s,
                    statusKiB("VmRSS", *node) / 1024.0);
    };
    medir("idle, icon installed, panel closed", segundos);
    // A bare second launch opens the running one's panel.
    QProcess segunda;
    segunda.setProcessEnvironment(env);
    segunda.start(QStringLiteral(QV_QUILVO), QStringList{});
    segunda.waitForFinished(10000);
    QThread::sleep(2);
    medir("panel open (2-second polls)", std::max(10, segundos / 2));

    quilvo.terminate();
    quilvo.waitForFinished(15000);
    trayer.terminate();
    trayer.waitForFinished(3000);
    return 0;
}
#endif

} // namespace

int main(int argc, char **argv)
{
    qputenv("ONDREL_REDUZIR_MOVIMENTO", "0");
    QApplication app(argc, argv);
    QCommandLineParser args;
    args.addOption({"url", "Servidor.", "url"});
    args.addOption({"token", "Token.", "token"});
    args.addOption({"ocioso", "Segundos ociosos do quilvo real.", "s"});
    args.process(app);
#ifdef QV_QUILVO
    if (args.isSet("ocioso"))
        return ocioso(args.value("ocioso").toInt());
#endif
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    OndrelFontes::registrar();
    qputenv("QUILVO_BANCADA_TOKEN", args.value("token").isEmpty() ? QByteArray("bench") : args.value("token").toUtf8());
    qputenv("QUILVO_BANCADA_URL",
            args.value("url").isEmpty() ? QByteArray("http://127.0.0.1:9") : args.value("url").toUtf8());
    // The remote panel section enters its service: a local address that does
    // not answer, as for every other service here (the real one is HTTPS, and
    // the first HTTPS request maps OpenSSL, about 4.5 MB that stay).
    if (qEnvironmentVariableIsEmpty("QUILVO_PAINEL_URL"))
        qputenv("QUILVO_PAINEL_URL", "http://127.0.0.1:9");
    AppState::recalcularBancadaParaTestes();
    AppState *estado = AppState::compartilhado();
    QElapsedTimer espera;
    espera.start();
    while (!args.value("url").isEmpty() && espera.elapsed() < 3000 && !(estado->status() && estado->escopo()))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);

    brilho();
    brilhoPeloIcone(estado);
    atualizacoesPorBrilho(estado);
    abertura(estado);
    memoriaDaJanela(estado);
    return 0;
}
