// One Varkelo per person, with the real executable: a later launch hands
// over and ends with 0 while the running one comes forward, and the web
// app's stored values survive a restart (one engine per profile); idle, its
// process tree carries no OpenGL driver and no second, unused zygote.
#include "Ambiente.h"
#include "ServidorDeTeste.h"
#include "varkelo/ui/PortaDoVarkelo.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QSignalSpy>
#include <QWidget>

namespace {
constexpr int espera = 60000;

QProcessEnvironment ambiente(const QString &nuvem)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VARKELO_NUVEM_URL"), nuvem);
    env.remove(QStringLiteral("VARKELO_BANCADA_URL"));
    return env;
}

// Runs Varkelo to its end while this process's event loop keeps turning
// (it may be the running Varkelo the launch hands over to).
int rodarAteOFim(const QProcessEnvironment &env, const QStringList &args = {})
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(QV_VARKELO), args);
    if (!QTest::qWaitFor([&] { return p.state() == QProcess::NotRunning; }, espera)) {
        p.kill();
        p.waitForFinished();
        return -1;
    }
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}
} // namespace

class TesteUmVarkelo : public QObject {
    Q_OBJECT

    ServidorDeTeste servidor;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(servidor.ouvir());
        // The page keeps a value on its first visit and reports it later.
        servidor.definir("/", 200, R"(<!doctype html><html><body><script>
            var v = localStorage.getItem('guardado');
            if (v) fetch('/achei?v=' + encodeURIComponent(v));
            else { localStorage.setItem('guardado', 'valor-1'); fetch('/gravei'); }
            </script></body></html>)",
                         "text/html");
        servidor.definir("/gravei", 204);
        servidor.definir("/achei", 204);
        // Straight to the cloud stand-in: no probe of this machine's ports.
        QSettings(QStringLiteral("Varkelo"), QStringLiteral("Varkelo")).setValue("fonte", "nuvem");
    }

    void segundaTrazAPrimeiraParaFrente()
    {
        PortaDoVarkelo porta;
        QCOMPARE(porta.reivindicar({}), PortaDoVarkelo::Papel::primeira);
        QWidget janela;
        janela.resize(400, 300);
        porta.acompanhar(&janela);
        janela.show();
        QVERIFY(QTest::qWaitForWindowExposed(&janela));
        janela.setWindowState(Qt::WindowMinimized);
        QVERIFY(janela.isMinimized());
        QSignalSpy lancamentos(&porta, &PortaDoVarkelo::outroLancamento);

        QProcessEnvironment env = ambiente(servidor.base());
        env.insert(QStringLiteral("XDG_ACTIVATION_TOKEN"), QStringLiteral("token-de-ativacao"));
        QCOMPARE(rodarAteOFim(env, {QStringLiteral("--qualquer")}), 0);
        QCOMPARE(lancamentos.count(), 1);
        QCOMPARE(lancamentos.first().first().toStringList(),
                 (QStringList{QStringLiteral("--qualquer"), QStringLiteral("--ativacao=token-de-ativacao")}));
        QTRY_VERIFY(!janela.isMinimized() && janela.isVisible());
        QCOMPARE(qgetenv("XDG_ACTIVATION_TOKEN"), QByteArray("token-de-ativacao"));
    }

    void umMotorPorPerfil()
    {
        const QProcessEnvironment env = ambiente(servidor.base());
        QProcess primeira;
        primeira.setProcessEnvironment(env);
        primeira.start(QStringLiteral(QV_VARKELO), QStringList{});
        QVERIFY(primeira.waitForStarted(10000));
        QTRY_COMPARE_WITH_TIMEOUT(servidor.contar("/gravei"), 1, espera);

        // A second launch on the same home hands over and ends; no second
        // engine opens the page.
        QCOMPARE(rodarAteOFim(env), 0);
        QCOMPARE(primeira.state(), QProcess::Running);
        QCOMPARE(servidor.contar("/"), 1);

        // Ended as the desktop ends it, the next start finds the value.
        primeira.terminate();
        QVERIFY(primeira.waitForFinished(espera));
        QCOMPARE(primeira.exitCode(), 0);
        QProcess outra;
        outra.setProcessEnvironment(env);
        outra.start(QStringLiteral(QV_VARKELO), QStringList{});
        QVERIFY(outra.waitForStarted(10000));
        QTRY_COMPARE_WITH_TIMEOUT(servidor.contar("/achei"), 1, espera);
        QVERIFY(servidor.pedidos.contains("/achei?v=valor-1"));
        QCOMPARE(servidor.contar("/gravei"), 1);
        outra.terminate();
        QVERIFY(outra.waitForFinished(espera));
    }

    void arvoreEnxuta()
    {
        QProcess p;
        p.setProcessEnvironment(ambiente(servidor.base()));
        p.start(QStringLiteral(QV_VARKELO), QStringList{});
        QVERIFY(p.waitForStarted(10000));
        const int antes = servidor.contar("/");
        QTRY_VERIFY_WITH_TIMEOUT(servidor.contar("/") > antes, espera);
        QTest::qWait(1500);
        QFile mapas(QStringLiteral("/proc/%1/maps").arg(p.processId()));
        QVERIFY(mapas.open(QIODevice::ReadOnly));
        const QByteArray m = mapas.readAll();
        QVERIFY2(!m.contains("_dri.so") && !m.contains("libLLVM"), "um driver OpenGL no processo");
        QStringList zygotes;
        for (const QString &d : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
            QFile st(QStringLiteral("/proc/%1/stat").arg(d)), cmd(QStringLiteral("/proc/%1/cmdline").arg(d));
            if (!st.open(QIODevice::ReadOnly) || !cmd.open(QIODevice::ReadOnly))
                continue;
            const QByteArray s = st.readAll();
            if (s.mid(s.lastIndexOf(')') + 2).split(' ').value(1).toLongLong() == p.processId()
                && cmd.readAll().contains("--type=zygote"))
                zygotes << d;
        }
        QCOMPARE(zygotes.size(), 1);
        p.terminate();
        QVERIFY(p.waitForFinished(espera));
    }

    void painelNaoPassaPelaPorta()
    {
        // The full panel window (its own profile) runs beside a Varkelo.
        PortaDoVarkelo porta;
        QCOMPARE(porta.reivindicar({}), PortaDoVarkelo::Papel::primeira);
        QProcess painel;
        painel.setProcessEnvironment(ambiente(servidor.base()));
        painel.start(QStringLiteral(QV_VARKELO), {QStringLiteral("--janela-do-painel")});
        QVERIFY(painel.waitForStarted(10000));
        QTest::qWait(3000);
        QCOMPARE(painel.state(), QProcess::Running);
        painel.terminate();
        if (!painel.waitForFinished(espera)) {
            painel.kill();
            painel.waitForFinished();
        }
    }
};

QV_TESTE_COM_GUI(TesteUmVarkelo)
#include "tst_um_varkelo.moc"
