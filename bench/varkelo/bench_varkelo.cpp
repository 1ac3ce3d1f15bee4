// Prints: launch to opening screen painted and to page loaded (median of
// runs, against the stand-in web app), the share of one core the whole
// process tree uses for 10 s while the ring glows and while idle, and what
// the file bridge costs: time and peak memory of the app for a 30 MiB copy
// and for a 500 MiB request it refuses. `bench_varkelo ponte` runs only the
// last part; `bench_varkelo anel` the CPU figures on screens of their own
// (the ring in the default window and in full screen at 3840 x 2160, the
// opening pulse, idle with ten iframes), each the median of three 20 s runs.
// `bench_varkelo lado` puts the app beside `chromium --app` on the same page
// (load time, idle PSS and CPU) and, for the floor under the memory figure,
// the engine alone in a bare window; `bench_varkelo memoria` adds where each
// side's memory is.
#include "MemoriaDoProcesso.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QSet>
#include <QProcess>
#include <QSize>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <functional>
#include <tuple>
#include <cstdio>
#include <unistd.h>

namespace {

// The web app with ten iframes: five of its own origin, five of another
// (the same server by another name).
QByteArray dezQuadros(quint16 porta)
{
    QByteArray html = "<!doctype html><html><head><meta charset=\"utf-8\"><title>Dez quadros</title>"
                      "<link rel=\"stylesheet\" href=\"/app.css\"></head><body><main><h1>Dez quadros</h1>";
    for (int i = 0; i < 10; ++i)
        html += (i % 2 ? "<iframe src=\"http://localhost:" + QByteArray::number(porta) + "/popup.html\"" : "<iframe src=\"/popup.html\"")
            + QByteArray(" width=\"200\" height=\"120\"></iframe>");
    return html + "</main></body></html>";
}

// Static files of the web app on 127.0.0.1.
class Servidor : public QTcpServer {
public:
    Servidor()
    {
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *s = nextPendingConnection()) {
                connect(s, &QTcpSocket::readyRead, s, [this, s] {
                    const QByteArray req = s->readAll();
                    QByteArray caminho = req.split(' ').value(1).split('?').first();
                    if (caminho == "/")
                        caminho = "/index.html";
                    if (caminho == "/dez-quadros.html") {
                        const QByteArray corpo = dezQuadros(serverPort());
                        s->write("HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: "
                                 + QByteArray::number(corpo.size()) + "\r\nConnection: close\r\n\r\n" + corpo);
                        s->disconnectFromHost();
                        return;
                    }
                    QFile f(QStringLiteral(QV_WEB_DIR) + QString::fromUtf8(caminho));
                    QByteArray corpo, tipo = "text/plain";
                    int status = 404;
                    if (!caminho.contains("..") && f.open(QIODevice::ReadOnly)) {
                        corpo = f.readAll();
                        status = 200;
                        tipo = caminho.endsWith(".html") ? "text/html; charset=utf-8"
                            : caminho.endsWith(".js")    ? "text/javascript"
                            : caminho.endsWith(".css")   ? "text/css"
                                                         : tipo;
                    }
                    s->write("HTTP/1.1 " + QByteArray::number(status) + " X\r\nContent-Type: " + tipo
                             + "\r\nContent-Length: " + QByteArray::number(corpo.size())
                             + "\r\nConnection: close\r\n\r\n" + corpo);
                    s->disconnectFromHost();
                });
                connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            }
        });
        listen(QHostAddress::LocalHost, 0);
    }
};

// The X display the app runs on (empty: this process's own).
QString telaDoApp;

QProcessEnvironment ambiente(const QString &raiz, quint16 porta, const QString &js = {})
{
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    if (!telaDoApp.isEmpty())
        e.insert("DISPLAY", telaDoApp);
    for (const char *sub : {"home", "config", "state", "data", "cache", "runtime"})
        QDir(raiz).mkpath(QString::fromLatin1(sub));
    QFile::setPermissions(raiz + "/runtime", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    e.insert("XDG_RUNTIME_DIR", raiz + "/runtime");
    e.insert("HOME", raiz + "/home");
    e.insert("XDG_CONFIG_HOME", raiz + "/config");
    e.insert("XDG_STATE_HOME", raiz + "/state");
    e.insert("XDG_DATA_HOME", raiz + "/data");
    e.insert("XDG_CACHE_HOME", raiz + "/cache");
    e.insert("QTWEBENGINE_DISABLE_SANDBOX", "1");
    e.insert("QT_QPA_PLATFORM", "xcb");
    e.insert("VARKELO_MEDIR", "1");
    e.insert("VARKELO_BANCADA_URL", QStringLiteral("http://127.0.0.1:%1/").arg(porta));
    e.insert("VARKELO_BANCADA_TOKEN", "bench");
    e.insert("VARKELO_ACESSIBILIDADE", "");
    if (!js.isEmpty()) {
        e.insert("VARKELO_BANCADA_ESPERA", "0.5");
        e.insert("VARKELO_BANCADA_JS", js);
    }
    return e;
}

// `pid` and all its descendants.
QList<qint64> arvore(qint64 pid)
{
    QList<qint64> todos, fila{pid};
    const QStringList procs = QDir("/proc").entryList(QDir::Dirs);
    while (!fila.isEmpty()) {
        const qint64 p = fila.takeFirst();
        todos << p;
        for (const QString &d : procs) {
            bool ok = false;
            const qint64 filho = d.toLongLong(&ok);
            if (!ok)
                continue;
            QFile st(QStringLiteral("/proc/%1/stat").arg(filho));
            if (!st.open(QIODevice::ReadOnly))
                continue;
            const QByteArray s = st.readAll();
            if (s.mid(s.lastIndexOf(')') + 2).split(' ').value(1).toLongLong() == p)
                fila << filho;
        }
    }
    return todos;
}

// Ticks of CPU used by `pid` and all its descendants.
long long ticksDaArvore(qint64 pid)
{
    long long total = 0;
    for (qint64 p : arvore(pid)) {
        QFile f(QStringLiteral("/proc/%1/stat").arg(p));
        if (f.open(QIODevice::ReadOnly)) {
            const QByteArray s = f.readAll();
            const QList<QByteArray> campos = s.mid(s.lastIndexOf(')') + 2).split(' ');
            total += campos.value(11).toLongLong() + campos.value(12).toLongLong();
        }
    }
    return total;
}

// The share of one core `p`'s process tree uses over `decimos` tenths of a
// second, this process's loop turning (it may serve the page); then `p` ends.
double cpuAteOFim(QProcess &p, int decimos)
{
    const long long antes = ticksDaArvore(p.processId());
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < decimos; ++i) {
        QCoreApplication::processEvents();
        QThread::msleep(100);
    }
    const long long depois = ticksDaArvore(p.processId());
    const double segundos = t.elapsed() / 1000.0;
    p.terminate();
    if (!p.waitForFinished(5000)) {
        p.kill();
        p.waitForFinished();
    }
    return 100.0 * double(depois - antes) / sysconf(_SC_CLK_TCK) / segundos;
}

// Proportional set size of `pid` and all its descendants, in KiB.
long long pssDaArvore(qint64 pid)
{
    long long total = 0;
    for (qint64 p : arvore(pid)) {
        QFile f(QStringLiteral("/proc/%1/smaps_rollup").arg(p));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray &l : f.readAll().split('\n'))
            if (l.startsWith("Pss:"))
                total += l.mid(4).trimmed().split(' ').value(0).toLongLong();
    }
    return total;
}

// Each physical page `pid` maps, once per mapping (root only: the kernel
// hides page frames from others).
QList<quint64> quadrosDe(qint64 pid)
{
    QList<quint64> quadros;
    QFile smaps(QStringLiteral("/proc/%1/smaps").arg(pid)), mapa(QStringLiteral("/proc/%1/pagemap").arg(pid));
    if (!smaps.open(QIODevice::ReadOnly) || !mapa.open(QIODevice::ReadOnly))
        return quadros;
    quint64 inicio = 0, fim = 0;
    for (const QByteArray &l : smaps.readAll().split('\n')) {
        const QList<QByteArray> c = l.simplified().split(' ');
        if (c.value(0).contains('-')) {
            const QList<QByteArray> r = c[0].split('-');
            inicio = r.value(0).toULongLong(nullptr, 16);
            fim = r.value(1).toULongLong(nullptr, 16);
        } else if (c.value(0) == "Rss:" && c.value(1) != "0" && mapa.seek(qint64(inicio / 4096 * 8))) {
            const QByteArray e = mapa.read(qint64((fim - inicio) / 4096 * 8));
            const auto *v = reinterpret_cast<const quint64 *>(e.constData());
            for (qsizetype i = 0; i < e.size() / 8; ++i)
                if (v[i] >> 63 && (v[i] & ((1ULL << 55) - 1)))
                    quadros << (v[i] & ((1ULL << 55) - 1));
        }
    }
    return quadros;
}

// The tree's memory measured apart from other programs running the engine
// on the machine (tests, another app), which share its library pages and
// lower its PSS: the distinct pages it maps, and its PSS as if those
// programs were not running. KiB, -1 when page frames are hidden (not root).
std::pair<long long, long long> paginasDaArvore(qint64 pid)
{
    QHash<quint64, int> daArvore, deFora;
    const QList<qint64> meus = arvore(pid);
    for (qint64 p : meus)
        for (quint64 q : quadrosDe(p))
            ++daArvore[q];
    for (const QString &d : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile mapas(QStringLiteral("/proc/%1/maps").arg(d));
        if (d.toLongLong() > 0 && !meus.contains(d.toLongLong()) && mapas.open(QIODevice::ReadOnly)
            && mapas.readAll().contains("libQt6WebEngineCore"))
            for (quint64 q : quadrosDe(d.toLongLong()))
                if (daArvore.contains(q))
                    ++deFora[q];
    }
    QFile contagem(QStringLiteral("/proc/kpagecount"));
    if (daArvore.isEmpty() || !contagem.open(QIODevice::ReadOnly))
        return {-1, -1};
    double pss = 0;
    for (auto i = daArvore.cbegin(); i != daArvore.cend(); ++i) {
        quint64 n = 0;
        if (contagem.seek(qint64(i.key() * 8)))
            contagem.read(reinterpret_cast<char *>(&n), 8);
        pss += double(i.value()) / double(std::max<qint64>(qint64(n) - deFora.value(i.key()), i.value()));
    }
    return {daArvore.size() * 4LL, qRound64(pss * 4)};
}

// Runs varkelo until `marco` appears on stderr; returns its time, or -1.
double medir(QProcess &p, const char *marco, int ms)
{
    QElapsedTimer t;
    t.start();
    QByteArray saida;
    while (t.elapsed() < ms) {
        QCoreApplication::processEvents();
        p.waitForReadyRead(20);
        saida += p.readAllStandardError();
        const int i = saida.indexOf(QByteArray("MEDIDA ") + marco + ' ');
        if (i >= 0) {
            const int fim = saida.indexOf('\n', i);
            if (fim > 0)
                return saida.mid(i, fim - i).split(' ').value(2).toDouble();
        }
    }
    return -1;
}

double mediana(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? -1 : v[v.size() / 2];
}

double cpu(quint16 porta, const QString &js, int decimos = 100, const QString &caminho = {})
{
    QTemporaryDir d;
    QProcess p;
    QProcessEnvironment e = ambiente(d.path(), porta, js);
    if (!caminho.isEmpty())
        e.insert("VARKELO_BANCADA_URL", QStringLiteral("http://127.0.0.1:%1/%2").arg(porta).arg(caminho));
    p.setProcessEnvironment(e);
    p.start(QStringLiteral(QV_VARKELO_EXE));
    medir(p, "pagina-carregada", 30000);
    for (int i = 0; i < 125; ++i) { // the follow-up script runs; the glow lights up
        QCoreApplication::processEvents();
        QThread::msleep(20);
    }
    return cpuAteOFim(p, decimos);
}

// The page copies a 30 MiB file through the file bridge, then (3 s after the
// answer) asks to copy 500 MiB of Base64; each answer comes back as a diary
// line "RESPOSTA <step> <ok> <ms>" on the app's standard error.
void ponte(quint16 porta)
{
    const QString js = QStringLiteral(R"JS((function () {
  var h = window.webkit.messageHandlers, passo = 0, t0 = 0;
  window.addEventListener('varkelo-arquivo', function (e) {
    h.varkelo.postMessage('RESPOSTA ' + passo + ' ' + e.detail.ok + ' ' + Math.round(performance.now() - t0));
    if (passo === 1) setTimeout(grande, 3000);
  });
  function grande() {
    var d = 'QUFB'.repeat(125 * 1024 * 1024);
    passo = 2; t0 = performance.now();
    h.varkeloArquivo.postMessage({ acao: 'copiar', nome: 'grande.bin', dados: d });
  }
  var d = btoa('x'.repeat(30 * 1024 * 1024));
  passo = 1; t0 = performance.now();
  h.varkeloArquivo.postMessage({ acao: 'copiar', nome: 'relatorio.pdf', dados: d });
  return 1;
})())JS");
    QTemporaryDir d;
    QProcess p;
    p.setProcessEnvironment(ambiente(d.path(), porta, js));
    p.start(QStringLiteral(QV_VARKELO_EXE));
    const qint64 pid = p.processId();
    medir(p, "pagina-carregada", 30000);
    long long base = statusKiB("VmRSS", pid);
    zerarPico(pid);
    QElapsedTimer t;
    t.start();
    QByteArray saida;
    int passo = 1;
    while (t.elapsed() < 120000 && passo <= 2) {
        QCoreApplication::processEvents();
        p.waitForReadyRead(20);
        saida += p.readAllStandardError();
        const QByteArray marco = "PAGINA RESPOSTA " + QByteArray::number(passo) + ' ';
        const int i = saida.indexOf(marco);
        const int fim = i < 0 ? -1 : saida.indexOf('\n', i);
        if (fim < 0)
            continue;
        const QList<QByteArray> campos = saida.mid(i + marco.size(), fim - i - marco.size()).split(' ');
        const long long pico = statusKiB("VmHWM", pid) - base;
        std::printf("varkelo: ponte de arquivo, %s: ok %s em %s ms, pico de memoria +%lld MiB (base %lld MiB)\n",
                    passo == 1 ? "copia de 30 MiB" : "pedido de 500 MiB recusado", campos.value(0).constData(),
                    campos.value(1).constData(), pico / 1024, base / 1024);
        std::fflush(stdout);
        saida = saida.mid(fim);
        base = statusKiB("VmRSS", pid);
        zerarPico(pid);
        ++passo;
    }
    if (passo <= 2)
        std::printf("varkelo: ponte de arquivo sem resposta ao passo %d\n", passo);
    p.terminate();
    p.waitForFinished(5000);
}

} // namespace

// One app side by side with the other on the same page: from launch until
// the page has asked for its last file (nothing new for 700 ms), then the
// share of one core and the PSS of its process tree over 10 idle seconds.
struct Lado {
    double carregadaMs = -1;
    double cpu = -1;
    long long pssKiB = -1;
    long long paginasKiB = -1;
    long long pssSozinhoKiB = -1;
};

class ServidorContado : public Servidor {
public:
    ServidorContado()
    {
        connect(this, &QTcpServer::newConnection, this, [this] { ultimo.restart(); });
        ultimo.start();
    }
    QElapsedTimer ultimo;
};

// Where an idle tree's memory is: each process by role with its PSS split
// into anonymous, file-backed and shared memory, then the main process's
// mappings by name, the largest first.
void memoriaDaArvore(qint64 raiz)
{
    const auto campos = [](const QString &arquivo) {
        QHash<QByteArray, long long> c;
        QFile f(arquivo);
        if (f.open(QIODevice::ReadOnly))
            for (const QByteArray &l : f.readAll().split('\n')) {
                const QList<QByteArray> p = l.simplified().split(' ');
                if (p.size() == 3 && p[0].endsWith(':'))
                    c[p[0].chopped(1)] += p[1].toLongLong();
            }
        return c;
    };
    std::printf("  %-8s %-28s %7s %7s %7s %7s  (MiB)\n", "pid", "papel", "PSS", "anonimo", "arquivo", "shmem");
    QHash<qint64, QByteArray> papeis;
    for (qint64 p : arvore(raiz)) {
        QFile cmd(QStringLiteral("/proc/%1/cmdline").arg(p)), st(QStringLiteral("/proc/%1/stat").arg(p));
        if (!cmd.open(QIODevice::ReadOnly) || !st.open(QIODevice::ReadOnly))
            continue;
        QByteArray papel = "principal";
        // Chromium rewrites its children's command lines as one string.
        for (const QByteArray &a : cmd.readAll().replace('\0', ' ').split(' ')) {
            if (a.startsWith("--type="))
                papel = a.mid(7);
            if (a.startsWith("--utility-sub-type="))
                papel += ' ' + a.mid(19).split('.').last();
        }
        // A page's process forked by the zygote keeps the zygote's command line.
        const QByteArray s = st.readAll();
        const qint64 pai = s.mid(s.lastIndexOf(')') + 2).split(' ').value(1).toLongLong();
        if (papel == "zygote" && papeis.value(pai) == "zygote")
            papel = "renderer (do zygote)";
        papeis[p] = papel;
        const auto c = campos(QStringLiteral("/proc/%1/smaps_rollup").arg(p));
        std::printf("  %-8lld %-28s %7.1f %7.1f %7.1f %7.1f\n", p, papel.constData(), c.value("Pss") / 1024.0,
                    c.value("Pss_Anon") / 1024.0, c.value("Pss_File") / 1024.0, c.value("Pss_Shmem") / 1024.0);
    }
    // The root is the main process (the launching shell and script exec it).
    const auto porNome = mapasPorNome(raiz);
    QList<std::pair<long long, QString>> maiores;
    for (auto i = porNome.cbegin(); i != porNome.cend(); ++i)
        maiores.append({i.value().value("Pss"), i.key()});
    std::sort(maiores.begin(), maiores.end(), std::greater<>());
    std::printf("  processo principal, PSS por mapeamento:\n");
    for (const auto &[kib, nome] : maiores.mid(0, 15))
        std::printf("    %7.1f MiB  %s\n", kib / 1024.0, qPrintable(nome));
    std::fflush(stdout);
}

Lado lado(const QString &programa, const QStringList &args, const QProcessEnvironment &env,
          const std::function<void(qint64)> &detalhar = {})
{
    ServidorContado s;
    QProcess p;
    p.setProcessEnvironment(env);
    QStringList a;
    for (const QString &x : args)
        a << QString(x).replace(QStringLiteral("@PORTA@"), QString::number(s.serverPort()));
    QElapsedTimer t;
    t.start();
    p.start(programa, a);
    Lado r;
    bool pediu = false;
    while (t.elapsed() < 30000) {
        QCoreApplication::processEvents();
        QThread::msleep(10);
        if (!pediu && s.ultimo.elapsed() < t.elapsed())
            pediu = true;
        if (pediu && s.ultimo.elapsed() > 700) {
            r.carregadaMs = double(t.elapsed() - s.ultimo.elapsed());
            break;
        }
    }
    QThread::msleep(3000);
    if (detalhar)
        detalhar(p.processId());
    r.pssKiB = pssDaArvore(p.processId());
    std::tie(r.paginasKiB, r.pssSozinhoKiB) = paginasDaArvore(p.processId());
    r.cpu = cpuAteOFim(p, 100);
    return r;
}

void ladoALado(bool detalhar)
{
    QTemporaryDir dv, dc;
    QProcessEnvironment ev = ambiente(dv.path(), 0);
    ev.remove("VARKELO_BANCADA_URL");
    ev.remove("VARKELO_BANCADA_TOKEN");
    // The cloud source, so both open the same page with no probe.
    QDir(dv.path() + "/config/Varkelo").mkpath(".");
    QFile conf(dv.path() + "/config/Varkelo/Varkelo.conf");
    if (conf.open(QIODevice::WriteOnly))
        conf.write("[General]\nfonte=nuvem\n");
    conf.close();
    const QString chromium = QStandardPaths::findExecutable(QStringLiteral("chromium"));
    if (chromium.isEmpty()) {
        std::printf("lado a lado: chromium ausente (apt install chromium)\n");
        return;
    }
    // Varkelo reads the page's address from the environment; a shell puts
    // the server's port in.
    const Lado v = lado(QStringLiteral("/bin/sh"),
             {QStringLiteral("-c"),
              QStringLiteral("VARKELO_NUVEM_URL=http://127.0.0.1:@PORTA@/ exec '%1'").arg(QStringLiteral(QV_VARKELO_EXE))},
             ev, detalhar ? [](qint64 p) { std::printf("varkelo:\n"); memoriaDaArvore(p); } : std::function<void(qint64)>());
    QProcessEnvironment ec = ambiente(dc.path(), 0);
    const Lado c = lado(chromium,
             {QStringLiteral("--app=http://127.0.0.1:@PORTA@/"), QStringLiteral("--user-data-dir=") + dc.path() + "/perfil",
              QStringLiteral("--no-first-run"), QStringLiteral("--no-default-browser-check"),
              QStringLiteral("--no-sandbox"), QStringLiteral("--window-size=1280,820"),
              QStringLiteral("--disable-gpu")},
             ec, detalhar ? [](qint64 p) { std::printf("chromium --app:\n"); memoriaDaArvore(p); } : std::function<void(qint64)>());
    std::printf("lado a lado        varkelo   chromium --app   razao\n");
    std::printf("pagina carregada   %6.0f ms  %6.0f ms        %.2f\n", v.carregadaMs, c.carregadaMs,
                c.carregadaMs > 0 ? v.carregadaMs / c.carregadaMs : -1);
    std::printf("PSS parado         %6lld MiB %6lld MiB       %.2f\n", v.pssKiB / 1024, c.pssKiB / 1024,
                c.pssKiB > 0 ? double(v.pssKiB) / c.pssKiB : -1);
    std::printf("PSS sem motores    %6lld MiB %6lld MiB       %.2f   (sem outros programas com o motor na maquina)\n",
                v.pssSozinhoKiB / 1024, c.pssSozinhoKiB / 1024,
                c.pssSozinhoKiB > 0 ? double(v.pssSozinhoKiB) / c.pssSozinhoKiB : -1);
    std::printf("paginas proprias   %6lld MiB %6lld MiB       %.2f\n", v.paginasKiB / 1024, c.paginasKiB / 1024,
                c.paginasKiB > 0 ? double(v.paginasKiB) / c.paginasKiB : -1);
    std::printf("CPU parado         %6.1f %%   %6.1f %%         \n", v.cpu, c.cpu);
    // The floor: the engine in a bare window, on the same page, same settings.
    QTemporaryDir dm;
    const Lado m = lado(QStringLiteral(QV_MOTOR_SOZINHO_EXE), {QStringLiteral("http://127.0.0.1:@PORTA@/")},
                        ambiente(dm.path(), 0),
                        detalhar ? [](qint64 p) { std::printf("motor sozinho:\n"); memoriaDaArvore(p); }
                                 : std::function<void(qint64)>());
    std::printf("motor sozinho      %6lld MiB (PSS parado, razao %.2f; uma QWebEngineView sem nada do app)\n",
                m.pssKiB / 1024, c.pssKiB > 0 ? double(m.pssKiB) / c.pssKiB : -1);
}

// The share of one core while the opening screen pulses: a page address
// that accepts and never answers keeps it up.
double cpuDoPulso(int decimos = 50)
{
    QTcpServer mudo;
    mudo.listen(QHostAddress::LocalHost, 0);
    QTemporaryDir d;
    QProcess p;
    QProcessEnvironment e = ambiente(d.path(), mudo.serverPort());
    p.setProcessEnvironment(e);
    p.start(QStringLiteral(QV_VARKELO_EXE));
    medir(p, "abrindo-pintado", 30000);
    QThread::msleep(2500);
    return cpuAteOFim(p, decimos);
}

// An X server of its own (Xvfb) at `tamanho`, with a window manager when
// asked (full screen needs one); ends with the object.
class Tela {
public:
    Tela(QSize tamanho, bool gerente)
    {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (xvfb.isEmpty())
            return;
        int n = 140;
        while (QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n)) || QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(n)))
            ++n;
        const QString nome = QStringLiteral(":%1").arg(n);
        x_.start(xvfb, {nome, QStringLiteral("-screen"), QStringLiteral("0"),
                        QStringLiteral("%1x%2x24").arg(tamanho.width()).arg(tamanho.height()), QStringLiteral("-nolisten"),
                        QStringLiteral("tcp")});
        for (int i = 0; i < 100 && !QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n)); ++i)
            QThread::msleep(50);
        if (!QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n)))
            return;
        nome_ = nome;
        if (gerente) {
            const QString xfwm = QStandardPaths::findExecutable(QStringLiteral("xfwm4"));
            if (xfwm.isEmpty()) {
                nome_.clear();
                return;
            }
            QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
            e.insert("DISPLAY", nome);
            wm_.setProcessEnvironment(e);
            wm_.start(xfwm, {QStringLiteral("--compositor=off")});
            QThread::msleep(1500);
        }
    }
    ~Tela()
    {
        for (QProcess *p : {&wm_, &x_}) {
            if (p->state() == QProcess::NotRunning)
                continue;
            p->terminate();
            if (!p->waitForFinished(3000)) {
                p->kill();
                p->waitForFinished();
            }
        }
    }
    QString nome() const { return nome_; }

private:
    QProcess x_, wm_;
    QString nome_;
};

// `medida` three times: "median (lowest–highest)".
QString tresVezes(const std::function<double()> &medida)
{
    QList<double> v;
    for (int i = 0; i < 3; ++i)
        v << medida();
    std::sort(v.begin(), v.end());
    return QStringLiteral("%1% de um nucleo (%2-%3, 3 x 20 s)")
        .arg(v[1], 0, 'f', 2)
        .arg(v.first(), 0, 'f', 2)
        .arg(v.last(), 0, 'f', 2);
}

void anel(Servidor &s)
{
    const QString aceso = QStringLiteral("window.webkit.messageHandlers.varkelo.postMessage({rec:true}); 1");
    const auto linha = [](const char *o, const QString &figura) {
        std::printf("varkelo: %s: %s\n", o, qPrintable(figura));
        std::fflush(stdout);
    };
    const auto emTela = [](QSize tamanho, bool gerente, const std::function<void()> &medir) {
        Tela t(tamanho, gerente);
        if (t.nome().isEmpty()) {
            std::printf("varkelo: sem Xvfb%s para a tela de %dx%d\n", gerente ? " ou xfwm4" : "", tamanho.width(),
                        tamanho.height());
            return;
        }
        telaDoApp = t.nome();
        medir();
        telaDoApp.clear();
    };
    const quint16 porta = s.serverPort();
    emTela(QSize(1920, 1080), false, [&] {
        linha("anel aceso, janela padrao 1280x820", tresVezes([&] { return cpu(porta, aceso, 200); }));
        linha("pulso da abertura", tresVezes([] { return cpuDoPulso(200); }));
        linha("parado com dez iframes", tresVezes([&] { return cpu(porta, {}, 200, QStringLiteral("dez-quadros.html")); }));
        linha("parado", tresVezes([&] { return cpu(porta, {}, 200); }));
    });
    emTela(QSize(3840, 2160), true, [&] {
        linha("anel aceso, tela cheia 3840x2160",
              tresVezes([&] {
                  return cpu(porta,
                             QStringLiteral("window.webkit.messageHandlers.varkelo.postMessage({janela:'telaCheia'}); ")
                                 + aceso,
                             200);
              }));
    });
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    Servidor s;
    if (argc > 1 && QByteArray(argv[1]) == "ponte") {
        ponte(s.serverPort());
        return 0;
    }
    // `bench_varkelo anel`: the CPU figures, each on an X server of its own
    // of the size it needs (a window manager for full screen).
    if (argc > 1 && QByteArray(argv[1]) == "anel") {
        anel(s);
        return 0;
    }
    // `bench_varkelo memoria`: the same, with where each side's memory is.
    if (argc > 1 && (QByteArray(argv[1]) == "lado" || QByteArray(argv[1]) == "memoria")) {
        ladoALado(QByteArray(argv[1]) == "memoria");
        return 0;
    }
    const int rodadas = argc > 1 ? QByteArray(argv[1]).toInt() : 5;
    QList<double> abrindo, pagina;
    for (int i = 0; i < rodadas; ++i) {
        QTemporaryDir d;
        QProcess p;
        p.setProcessEnvironment(ambiente(d.path(), s.serverPort()));
        p.start(QStringLiteral(QV_VARKELO_EXE));
        // The server answers from this thread: keep its loop running.
        QElapsedTimer t;
        t.start();
        double a = -1, b = -1;
        QByteArray saida;
        while (t.elapsed() < 30000 && b < 0) {
            QCoreApplication::processEvents();
            p.waitForReadyRead(20);
            saida += p.readAllStandardError();
            for (const QByteArray &l : saida.split('\n')) {
                if (l.startsWith("MEDIDA abrindo-pintado "))
                    a = l.split(' ').value(2).toDouble();
                if (l.startsWith("MEDIDA pagina-carregada "))
                    b = l.split(' ').value(2).toDouble();
            }
        }
        p.terminate();
        p.waitForFinished(5000);
        if (a >= 0)
            abrindo << a;
        if (b >= 0)
            pagina << b;
    }
    std::printf("varkelo: abertura pintada mediana %.0f ms (%lld rodadas)\n", mediana(abrindo),
                (long long)abrindo.size());
    std::printf("varkelo: pagina carregada mediana %.0f ms\n", mediana(pagina));
    std::printf(
        "varkelo: CPU com o anel aceso 10 s: %.1f%% de um nucleo\n",
        cpu(s.serverPort(), QStringLiteral("window.webkit.messageHandlers.varkelo.postMessage({rec:true}); 1")));
    std::printf("varkelo: CPU parado 10 s: %.1f%% de um nucleo\n", cpu(s.serverPort(), {}));
    ponte(s.serverPort());
    return 0;
}
