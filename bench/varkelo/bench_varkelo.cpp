// Prints: launch to opening screen painted and to page loaded (median of
// runs, against the stand-in web app), the share of one core the whole
// process tree uses for 10 s while the ring glows and while idle, and what
// the file bridge costs: time and peak memory of the app for a 30 MiB copy
// and for a 500 MiB request it refuses. `bench_varkelo ponte` runs only the
// last part.
#include "MemoriaDoProcesso.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <unistd.h>

namespace {

// Static files of the web app on 127.0.0.1.
class Servidor : public QTcpServer {
public:
    Servidor()
    {
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *s = nextPendingConnection()) {
                connect(s, &QTcpSocket::readyRead, s, [s] {
                    const QByteArray req = s->readAll();
                    QByteArray caminho = req.split(' ').value(1).split('?').first();
                    if (caminho == "/")
                        caminho = "/index.html";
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

QProcessEnvironment ambiente(const QString &raiz, quint16 porta, const QString &js = {})
{
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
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

double cpu(quint16 porta, const QString &js)
{
    QTemporaryDir d;
    QProcess p;
    p.setProcessEnvironment(ambiente(d.path(), porta, js));
    p.start(QStringLiteral(QV_VARKELO_EXE));
    medir(p, "pagina-carregada", 30000);
    for (int i = 0; i < 125; ++i) { // the follow-up script runs; the glow lights up
        QCoreApplication::processEvents();
        QThread::msleep(20);
    }
    return cpuAteOFim(p, 100);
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

Lado lado(const QString &programa, const QStringList &args, const QProcessEnvironment &env)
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
    r.pssKiB = pssDaArvore(p.processId());
    r.cpu = cpuAteOFim(p, 100);
    return r;
}

void ladoALado()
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
             ev);
    QProcessEnvironment ec = ambiente(dc.path(), 0);
    const Lado c = lado(chromium,
             {QStringLiteral("--app=http://127.0.0.1:@PORTA@/"), QStringLiteral("--user-data-dir=") + dc.path() + "/perfil",
              QStringLiteral("--no-first-run"), QStringLiteral("--no-default-browser-check"),
              QStringLiteral("--no-sandbox"), QStringLiteral("--window-size=1280,820"),
              QStringLiteral("--disable-gpu")},
             ec);
    std::printf("lado a lado        varkelo   chromium --app   razao\n");
    std::printf("pagina carregada   %6.0f ms  %6.0f ms        %.2f\n", v.carregadaMs, c.carregadaMs,
                c.carregadaMs > 0 ? v.carregadaMs / c.carregadaMs : -1);
    std::printf("PSS parado         %6lld MiB %6lld MiB       %.2f\n", v.pssKiB / 1024, c.pssKiB / 1024,
                c.pssKiB > 0 ? double(v.pssKiB) / c.pssKiB : -1);
    std::printf("CPU parado         %6.1f %%   %6.1f %%         \n", v.cpu, c.cpu);
}

// The share of one core while the opening screen pulses: a page address
// that accepts and never answers keeps it up.
double cpuDoPulso()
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
    return cpuAteOFim(p, 50);
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    Servidor s;
    if (argc > 1 && QByteArray(argv[1]) == "ponte") {
        ponte(s.serverPort());
        return 0;
    }
    // `bench_varkelo anel`: the ring on air in the default window and in
    // full screen (run it on a screen of the size to measure), the opening
    // pulse, and idle.
    if (argc > 1 && QByteArray(argv[1]) == "anel") {
        const QString aceso = QStringLiteral("window.webkit.messageHandlers.varkelo.postMessage({rec:true}); 1");
        std::printf("varkelo: CPU com o anel aceso, janela padrao, 10 s: %.1f%% de um nucleo\n",
                    cpu(s.serverPort(), aceso));
        std::printf("varkelo: CPU com o anel aceso, tela cheia, 10 s: %.1f%% de um nucleo\n",
                    cpu(s.serverPort(),
                        QStringLiteral("window.webkit.messageHandlers.varkelo.postMessage({janela:'telaCheia'}); ")
                            + aceso));
        std::printf("varkelo: CPU do pulso da abertura 5 s: %.1f%% de um nucleo\n", cpuDoPulso());
        std::printf("varkelo: CPU parado 10 s: %.1f%% de um nucleo\n", cpu(s.serverPort(), {}));
        return 0;
    }
    if (argc > 1 && QByteArray(argv[1]) == "lado") {
        ladoALado();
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
