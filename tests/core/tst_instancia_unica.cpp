// One Quilvo per person: the lock and the socket between two launches, a
// lock left by a killed process, and the real executables' command lines
// (a second Quilvo hands over and ends; --help and --version answer at once).
#include "core/atualizacao/AssinaturaDoApp.h"
#include "Ambiente.h"
#include "plataforma/InstanciaUnica.h"

#include <QElapsedTimer>
#include <QLockFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Runs `programa` to its end (bounded); its exit code and standard output.
std::pair<int, QString> rodar(const QString &programa, const QStringList &args, const QProcessEnvironment &env,
                              int ms = 20000)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(programa, args);
    if (!p.waitForFinished(ms)) {
        p.kill();
        p.waitForFinished();
        return {-1, QString()};
    }
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput())};
}

} // namespace

class TesteInstanciaUnica : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { Ambiente::isolar(); }

    void segundaEntregaOsArgumentos()
    {
        InstanciaUnica primeira(QStringLiteral("QvTeste-a"));
        QCOMPARE(primeira.reivindicar(), InstanciaUnica::Papel::primeira);
        QVERIFY(QFileInfo(primeira.pasta()).permissions()
                == (QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadUser | QFile::WriteUser
                    | QFile::ExeUser));
        QSignalSpy recebidos(&primeira, &InstanciaUnica::argumentosRecebidos);

        // The later launch runs in another process (this executable again),
        // as in life: it blocks while handing over, and this one answers.
        QProcess segunda;
        segunda.start(QCoreApplication::applicationFilePath(),
                      {QStringLiteral("--segunda"), QStringLiteral("QvTeste-a")});
        QVERIFY(segunda.waitForStarted(5000));
        QTRY_COMPARE_WITH_TIMEOUT(recebidos.count(), 1, 10000);
        QCOMPARE(recebidos.first().first().toStringList(), (QStringList{"--painel=rede", "ação"}));
        QTRY_COMPARE_WITH_TIMEOUT(segunda.state(), QProcess::NotRunning, 10000);
        QCOMPARE(segunda.exitCode(), 0);
    }

    void travaDeUmMortoEhAssumida()
    {
        InstanciaUnica sonda(QStringLiteral("QvTeste-b"));
        // A holder that dies without letting go (as under SIGKILL).
        const pid_t filho = fork();
        if (filho == 0) {
            InstanciaUnica morta(QStringLiteral("QvTeste-b"));
            _exit(morta.reivindicar() == InstanciaUnica::Papel::primeira ? 0 : 2);
        }
        int estado = 0;
        QCOMPARE(waitpid(filho, &estado, 0), filho);
        QCOMPARE(WEXITSTATUS(estado), 0);
        QVERIFY(QFile::exists(sonda.pasta() + QStringLiteral("/instancia.lock")));
        QCOMPARE(sonda.reivindicar(), InstanciaUnica::Papel::primeira);
        // Nobody listens for a name no one holds: handing over fails quickly.
        InstanciaUnica outra(QStringLiteral("QvTeste-c"));
        QElapsedTimer t;
        t.start();
        QVERIFY(!outra.entregar({}, 300));
    }

    void executaveis()
    {
#if !defined(QV_QUILVO)
        QSKIP("the quilvo executable is not part of this build");
#else
        QTemporaryDir raiz;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *v : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
            const QString d = raiz.filePath(QString::fromLatin1(v));
            QDir().mkpath(d);
            QFile::setPermissions(d, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            env.insert(QString::fromLatin1(v), d);
        }
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // Workbench mode: Quilvo starts no server of its own.
        env.insert(QStringLiteral("QUILVO_BANCADA_TOKEN"), QStringLiteral("tok"));
        env.insert(QStringLiteral("QUILVO_BANCADA_URL"),
                   QStringLiteral("http://127.0.0.1:%1").arg(Ambiente::portaLivre()));

        // --help and --version: answer and end, no window, nothing started.
        auto [c1, ajuda] = rodar(QStringLiteral(QV_QUILVO), {QStringLiteral("--help")}, env);
        QCOMPARE(c1, 0);
        QVERIFY(ajuda.contains(QStringLiteral("--painel")));
        auto [c2, versao] = rodar(QStringLiteral(QV_QUILVO), {QStringLiteral("--version")}, env);
        QCOMPARE(c2, 0);
        QVERIFY(versao.startsWith(QStringLiteral("Quilvo ")) && versao.contains(QStringLiteral("build ")));
        // This build trusts the demo key, and says so.
        QVERIFY(versao.contains(QStringLiteral("chave de atualização ")
                                + AssinaturaDoApp::descricaoDaChave(AssinaturaDoApp::chaveEmbutida())));
        QCOMPARE(versao.contains(QString::fromUtf8("chave de demonstração")),
                 AssinaturaDoApp::ehChaveDemo(AssinaturaDoApp::chaveEmbutida()));
#ifdef QV_VARKELO
        auto [c3, ajudaV] = rodar(QStringLiteral(QV_VARKELO), {QStringLiteral("--help")}, env);
        QCOMPARE(c3, 0);
        QVERIFY(ajudaV.startsWith(QStringLiteral("uso: varkelo")));
        auto [c4, versaoV] = rodar(QStringLiteral(QV_VARKELO), {QStringLiteral("--version")}, env);
        QCOMPARE(c4, 0);
        QVERIFY(versaoV.startsWith(QStringLiteral("Varkelo ")) && versaoV.contains(QStringLiteral("build ")));
#endif

        // A second launch hands over and ends at once; the first goes on.
        QProcess primeira;
        primeira.setProcessEnvironment(env);
        primeira.start(QStringLiteral(QV_QUILVO), QStringList{});
        QVERIFY(primeira.waitForStarted(10000));
        QTRY_VERIFY_WITH_TIMEOUT(
            QDir(raiz.filePath("XDG_RUNTIME_DIR")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size() == 1, 20000);
        const QString pasta = raiz.filePath("XDG_RUNTIME_DIR") + QLatin1Char('/')
            + QDir(raiz.filePath("XDG_RUNTIME_DIR")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).first();
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(pasta + QStringLiteral("/instancia.sock")), 20000);
        QCOMPARE(rodar(QStringLiteral(QV_QUILVO), {QStringLiteral("--painel=rede")}, env).first, 0);
        QCOMPARE(rodar(QStringLiteral(QV_QUILVO), QStringList{}, env).first, 0);
        QCOMPARE(primeira.state(), QProcess::Running);

        // Killed, it leaves its lock: the next launch takes it over and is
        // the one later launches hand over to.
        ::kill(pid_t(primeira.processId()), SIGKILL);
        QVERIFY(primeira.waitForFinished(5000));
        QProcess terceira;
        terceira.setProcessEnvironment(env);
        terceira.start(QStringLiteral(QV_QUILVO), QStringList{});
        QVERIFY(terceira.waitForStarted(10000));
        QTest::qWait(1500);
        QCOMPARE(terceira.state(), QProcess::Running);
        QCOMPARE(rodar(QStringLiteral(QV_QUILVO), QStringList{}, env).first, 0);
        QCOMPARE(terceira.state(), QProcess::Running);
        terceira.terminate();
        QVERIFY(terceira.waitForFinished(15000));
#endif
    }
};

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // "--segunda NOME": a later launch that hands its arguments over.
    if (argc == 3 && QByteArray(argv[1]) == "--segunda") {
        InstanciaUnica segunda(QString::fromLocal8Bit(argv[2]));
        if (segunda.reivindicar() != InstanciaUnica::Papel::outraRodando)
            return 2;
        return segunda.entregar({QStringLiteral("--painel=rede"), QStringLiteral("ação")}) ? 0 : 3;
    }
    TesteInstanciaUnica t;
    return QTest::qExec(&t, argc, argv);
}
#include "tst_instancia_unica.moc"
