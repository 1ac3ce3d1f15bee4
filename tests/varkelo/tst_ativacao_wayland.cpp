// One Varkelo per person on Wayland, with the real executable under a
// headless compositor that offers xdg-activation (sway): a later launch
// started with an activation token hands it over and ends with 0, and the
// running one activates its main window with that very token (seen in its
// Wayland protocol log, WAYLAND_DEBUG=1).
#include "Ambiente.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QLibraryInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {
constexpr int espera = 60000;
// The compositor's user when the tests run as root (sway refuses root).
constexpr uid_t ninguem = 65534;

bool temWayland()
{
    return !QStandardPaths::findExecutable(QStringLiteral("sway")).isEmpty()
        && QFile::exists(QLibraryInfo::path(QLibraryInfo::PluginsPath)
                         + QStringLiteral("/platforms/libqwayland-generic.so"));
}

// The wl_surface of the toplevel titled `titulo` in a client's protocol log.
QString superficieDe(const QString &log, const QString &titulo)
{
    const QRegularExpression t(QStringLiteral(R"(xdg_toplevel@(\d+)\.set_title\("%1"\))")
                                   .arg(QRegularExpression::escape(titulo)));
    const QRegularExpressionMatch mt = t.match(log);
    if (!mt.hasMatch())
        return {};
    const QRegularExpression x(
        QStringLiteral(R"(xdg_surface@(\d+)\.get_toplevel\(new id xdg_toplevel@%1\))").arg(mt.captured(1)));
    const QRegularExpressionMatch mx = x.match(log);
    if (!mx.hasMatch())
        return {};
    const QRegularExpression s(
        QStringLiteral(R"(get_xdg_surface\(new id xdg_surface@%1, wl_surface@(\d+)\))").arg(mx.captured(1)));
    const QRegularExpressionMatch ms = s.match(log);
    return ms.hasMatch() ? QStringLiteral("wl_surface@") + ms.captured(1) : QString();
}
} // namespace

class TesteAtivacaoWayland : public QObject {
    Q_OBJECT

    QTemporaryDir tempo;
    QProcess sway;
    QString socket;

    QProcessEnvironment ambiente() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("VARKELO_BANCADA_URL"));
        env.remove(QStringLiteral("XDG_ACTIVATION_TOKEN"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), tempo.path());
        env.insert(QStringLiteral("WAYLAND_DISPLAY"), socket);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
        // Nobody answers there: the window shows its failure screen.
        env.insert(QStringLiteral("VARKELO_NUVEM_URL"),
                   QStringLiteral("http://127.0.0.1:%1/").arg(Ambiente::portaLivre()));
        return env;
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (!temWayland())
            QSKIP("sway and Qt's Wayland platform are not installed (scripts/setup installs them)");
        QVERIFY(tempo.isValid());
        const QString config = tempo.filePath(QStringLiteral("sway.conf"));
        QFile c(config);
        QVERIFY(c.open(QIODevice::WriteOnly));
        c.write("output HEADLESS-1 resolution 1280x800\n");
        c.close();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), tempo.path());
        env.insert(QStringLiteral("HOME"), tempo.path());
        env.insert(QStringLiteral("WLR_BACKENDS"), QStringLiteral("headless"));
        env.insert(QStringLiteral("WLR_LIBINPUT_NO_DEVICES"), QStringLiteral("1"));
        env.insert(QStringLiteral("WLR_RENDERER"), QStringLiteral("pixman"));
        sway.setProcessEnvironment(env);
        QStringList args{QStringLiteral("sway"), QStringLiteral("-c"), config};
        if (geteuid() == 0) {
            // The compositor's folders belong to its user; root reaches them anyway.
            QVERIFY(::chown(QFile::encodeName(tempo.path()).constData(), ninguem, ninguem) == 0);
            QVERIFY(::chmod(QFile::encodeName(config).constData(), 0644) == 0);
            args = QStringList{QStringLiteral("setpriv"), QStringLiteral("--reuid=%1").arg(ninguem),
                               QStringLiteral("--regid=%1").arg(ninguem), QStringLiteral("--clear-groups")}
                + args;
        }
        sway.start(args.takeFirst(), args);
        QVERIFY(sway.waitForStarted(10000));
        QTRY_VERIFY_WITH_TIMEOUT(
            !(socket = QDir(tempo.path()).entryList({QStringLiteral("wayland-*")}, QDir::System).filter(
                  QRegularExpression(QStringLiteral("^wayland-\\d+$"))).value(0)).isEmpty(),
            20000);
    }

    void cleanupTestCase()
    {
        if (sway.state() == QProcess::NotRunning)
            return;
        sway.terminate();
        if (!sway.waitForFinished(10000)) {
            sway.kill();
            sway.waitForFinished();
        }
    }

    void segundaAtivaAPrimeiraComOToken()
    {
        QProcess primeira;
        QByteArray log;
        connect(&primeira, &QProcess::readyReadStandardError, this, [&] { log += primeira.readAllStandardError(); });
        QProcessEnvironment env = ambiente();
        env.insert(QStringLiteral("WAYLAND_DEBUG"), QStringLiteral("1"));
        primeira.setProcessEnvironment(env);
        primeira.start(QStringLiteral(QV_VARKELO), QStringList{});
        QVERIFY(primeira.waitForStarted(10000));
        const auto terminar = qScopeGuard([&] {
            primeira.terminate();
            if (!primeira.waitForFinished(espera)) {
                primeira.kill();
                primeira.waitForFinished();
            }
        });
        QString superficie;
        QTRY_VERIFY_WITH_TIMEOUT(
            !(superficie = superficieDe(QString::fromUtf8(log), QStringLiteral("Varkelo"))).isEmpty(), espera);
        QVERIFY(!log.contains(".activate("));

        // A launch from the desktop carries its token; it hands it over and ends.
        const QString token = QStringLiteral("token-de-ativacao-42");
        QProcess segunda;
        QProcessEnvironment envSegunda = ambiente();
        envSegunda.insert(QStringLiteral("XDG_ACTIVATION_TOKEN"), token);
        segunda.setProcessEnvironment(envSegunda);
        segunda.start(QStringLiteral(QV_VARKELO), QStringList{});
        QVERIFY(segunda.waitForStarted(10000));
        QTRY_VERIFY_WITH_TIMEOUT(segunda.state() == QProcess::NotRunning, espera);
        QCOMPARE(segunda.exitStatus(), QProcess::NormalExit);
        QCOMPARE(segunda.exitCode(), 0);

        // The running one asks the compositor to activate its window with it.
        const QRegularExpression ativar(QStringLiteral(R"(xdg_activation_v1@\d+\.activate\("%1", %2\))")
                                            .arg(QRegularExpression::escape(token), superficie));
        QTRY_VERIFY_WITH_TIMEOUT(ativar.match(QString::fromUtf8(log)).hasMatch(), espera);
        QCOMPARE(primeira.state(), QProcess::Running);
    }
};

QV_TESTE_SEM_GUI(TesteAtivacaoWayland)
#include "tst_ativacao_wayland.moc"
