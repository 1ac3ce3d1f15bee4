// The real Quilvo on an X server of its own with no tray host at all (no
// XEmbed tray, no StatusNotifierWatcher on its session bus), as on stock
// GNOME without the AppIndicator extension: the main window opens by itself,
// and the first launch says how to get the icon; the next one does not again.
#include "Ambiente.h"
#include "quilvo/ui/bandeja/SemBandeja.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTest>

namespace {
// The visible windows whose title matches `padrao` (xdotool needs no window
// manager for this).
int janelas(const QString &padrao)
{
    QProcess p;
    p.start(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                        QStringLiteral("--name"), padrao});
    p.waitForFinished(5000);
    return int(QString::fromLatin1(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts).size());
}

struct Quilvo {
    QProcess p;
    Quilvo()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // A bench run: no server of its own, an address where nobody answers.
        env.insert(QStringLiteral("QUILVO_BANCADA_TOKEN"), QStringLiteral("tok"));
        env.insert(QStringLiteral("QUILVO_BANCADA_URL"), QStringLiteral("http://127.0.0.1:%1").arg(Ambiente::portaLivre()));
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(QV_QUILVO), {});
    }
    ~Quilvo()
    {
        p.terminate();
        if (!p.waitForFinished(10000)) {
            p.kill();
            p.waitForFinished();
        }
    }
};
} // namespace

class TesteSemBandeja : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
            QSKIP("xdotool is not installed (scripts/setup installs it)");
    }

    void abreAJanelaEDizUmaVez()
    {
        // the note's title up to its first letter outside ASCII (xdotool's
        // expressions are bytes)
        const QString nota = QLatin1Char('^') + SemBandeja::titulo().left(SemBandeja::titulo().indexOf(QChar(0xE1)));
        QCOMPARE(nota, QStringLiteral("^Onde est"));
        {
            Quilvo q;
            QVERIFY(q.p.waitForStarted(5000));
            QTRY_VERIFY_WITH_TIMEOUT(janelas(nota) == 1, 30000);
            QVERIFY(janelas(QStringLiteral("Quilvo")) >= 2); // the note over the main window
            QCOMPARE(q.p.state(), QProcess::Running);
        }
        QTRY_COMPARE(janelas(QStringLiteral("Quilvo")), 0);
        {
            Quilvo q;
            QVERIFY(q.p.waitForStarted(5000));
            QTRY_VERIFY_WITH_TIMEOUT(janelas(QStringLiteral("Quilvo")) >= 1, 30000);
            QTest::qWait(1500);
            QCOMPARE(janelas(nota), 0);
        }
    }
};

QV_TESTE_SEM_GUI(TesteSemBandeja)
#include "tst_sem_bandeja.moc"
