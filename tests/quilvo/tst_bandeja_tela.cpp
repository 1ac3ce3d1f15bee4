// Quilvo's tray icon on an X server of its own with a real tray host, on a
// session bus of its own. Built twice: with QV_MODO_SNI against a small
// StatusNotifierWatcher (the host calls Activate and ContextMenu, as Plasma
// and GNOME's extension do); without it against trayer, an XEmbed tray, where
// xdotool clicks the icon.
#include "Ambiente.h"
#include "core/supervisao/AppState.h"
#include "quilvo/ui/bandeja/Bandeja.h"
#include "quilvo/ui/bandeja/JanelaFlutuanteDaBandeja.h"
#include "EstadoDeTeste.h"
#include "ondrel/OndrelFontes.h"
#include "ServidorLocal.h"

#include <QApplication>
#include <QMenu>
#include <QElapsedTimer>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

class TesteBandejaNaTela : public QObject {
    Q_OBJECT

    QTemporaryDir recursos;
    QProcess anfitriao;

    void parar(QProcess &p)
    {
        if (p.state() == QProcess::NotRunning)
            return;
        p.closeWriteChannel();
        p.terminate();
        if (!p.waitForFinished(3000))
            p.kill();
        p.waitForFinished(3000);
    }

private slots:
    void initTestCase()
    {
        OndrelFontes::registrar();
        QVERIFY(Ambiente::recursosComNodeDoSistema(recursos.path()));
    }
    void cleanupTestCase() { parar(anfitriao); }

#ifndef QV_MODO_SNI
    void xembedComTrayerEXdotool()
    {
        for (const char *f : {"trayer", "xdotool"})
            if (QStandardPaths::findExecutable(QString::fromLatin1(f)).isEmpty())
                QSKIP("trayer and xdotool are not installed (scripts/setup installs them)");
        ServidorLocal s;
        QVERIFY(s.iniciar());
        auto e = estadoPara(s.urlTexto(), ServidorLocal::tokenDemo());
        e->carregarEscopo(0);

        // No tray yet: the icon waits for one.
        Bandeja *b = Bandeja::compartilhado();
        b->definirAoFechar([]{});
        b->instalar(e.get());
        QVERIFY(!b->item());

        anfitriao.start(QStringLiteral("trayer"),
                        {"--edge", "top", "--align", "right", "--widthtype", "request", "--height", "24",
                         "--SetDockType", "true", "--expand", "true", "--transparent", "false"});
        QVERIFY(anfitriao.waitForStarted(5000));
        QTRY_VERIFY_WITH_TIMEOUT(b->item(), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(b->item()->geometry().isValid() && b->item()->geometry().width() > 4, 15000);
        // The tray lays its icons out more than once as it settles: click
        // where the icon has stayed for half a second.
        QRect icone = b->item()->geometry();
        QElapsedTimer prazo, parado;
        prazo.start();
        parado.start();
        while (prazo.elapsed() < 15000 && parado.elapsed() < 500) {
            QTest::qWait(50);
            if (b->item()->geometry() != icone) {
                icone = b->item()->geometry();
                parado.restart();
            }
        }
        const QRect tela = QGuiApplication::primaryScreen()->geometry();
        QVERIFY2(tela.contains(icone.center()), qPrintable(QStringLiteral("%1,%2").arg(icone.x()).arg(icone.y())));

        auto clicar = [&] {
            const QPoint c = icone.center();
            QCOMPARE(QProcess::execute(QStringLiteral("xdotool"),
                                       {"mousemove", QString::number(c.x()), QString::number(c.y()), "click", "1"}),
                     0);
        };

        // A click opens the panel next to the icon: 5 below it, inside the
        // screen with 8 points of margin on the right. On a loaded machine
        // the tray may still move the icon under the first click: one more
        // try where it is now.
        clicar();
        if (!QTest::qWaitFor([&] { return b->aberto(); }, 10000)) {
            icone = b->item()->geometry();
            clicar();
        }
        QTRY_VERIFY_WITH_TIMEOUT(b->aberto(), 10000);
        JanelaFlutuanteDaBandeja *p = b->painel();
        QVERIFY(QTest::qWaitForWindowExposed(p));
        QTRY_COMPARE(p->y(), icone.bottom() + 1 + 5);
        QVERIFY(p->geometry().right() <= tela.right() - 8);
        QVERIFY(p->x() >= tela.left() + 8);
        QVERIFY(std::abs(p->geometry().center().x() - icone.center().x()) <= p->width() / 2 + 8);
        // QV_FOTO_BANDEJA=file.png keeps a picture of the screen (the tray
        // with the icon and the open panel), to look at.
        if (qEnvironmentVariableIsSet("QV_FOTO_BANDEJA")) {
            QTRY_COMPARE(p->opacidade(), 1.0);
            QTest::qWait(300);
            QGuiApplication::primaryScreen()->grabWindow(0).save(qEnvironmentVariable("QV_FOTO_BANDEJA"));
        }

        // A mouse-down on the bare screen (no window takes activation from
        // the panel there) closes it.
        QCOMPARE(QProcess::execute(QStringLiteral("xdotool"), {"mousemove", "200", "600", "click", "1"}), 0);
        QTRY_VERIFY_WITH_TIMEOUT(!p->isVisible(), 10000);

        // A click on the icon opens it again, a second one closes it.
        QTest::qWait(Bandeja::mesmoCliqueMs);
        clicar();
        QTRY_VERIFY_WITH_TIMEOUT(b->aberto(), 10000);
        QTest::qWait(Bandeja::mesmoCliqueMs);
        clicar();
        QTRY_VERIFY_WITH_TIMEOUT(!p->isVisible(), 10000);
    }
#else
    void statusNotifierActivateEContextMenu()
    {
        anfitriao.setProcessChannelMode(QProcess::SeparateChannels);
        anfitriao.start(QStringLiteral(QV_VIGIA), QStringList{});
        QVERIFY(anfitriao.waitForStarted(5000));
        QTRY_VERIFY_WITH_TIMEOUT(anfitriao.canReadLine(), 10000);
        QCOMPARE(anfitriao.readLine().trimmed(), QByteArray("PRONTO"));

        auto e = estadoPara(QStringLiteral("http://127.0.0.1:%1").arg(Ambiente::portaLivre()), QString());
        Bandeja *b = Bandeja::compartilhado();
        b->definirAoFechar([] {});
        b->instalar(e.get());
        QTRY_VERIFY_WITH_TIMEOUT(b->instalado(), 15000);
        // Our own item, not Qt's: the click positions reach us.
        QVERIFY(b->itemSni());
        QVERIFY(!b->item());
        QTRY_VERIFY_WITH_TIMEOUT(anfitriao.canReadLine(), 10000);
        QVERIFY(anfitriao.readLine().startsWith("ITEM "));

        // The host's primary click at a point opens the panel there: 5 under
        // it (no bar on this screen: the point is the icon), centred on it.
        anfitriao.write("ativar 600 12\n");
        QTRY_VERIFY_WITH_TIMEOUT(b->aberto(), 10000);
        QVERIFY(b->conteudo()->login());
        JanelaFlutuanteDaBandeja *p = b->painel();
        QTRY_COMPARE(p->y(), 12 + 1 + 5);
        QVERIFY(std::abs(p->geometry().center().x() - 600) <= 1);
        QTest::qWait(Bandeja::mesmoCliqueMs);
        anfitriao.write("ativar 600 12\n");
        QTRY_VERIFY_WITH_TIMEOUT(!b->aberto(), 10000);
        QTRY_VERIFY(!p->isVisible());

        // Opened later without a click (the menu, a second launch): at the
        // icon's last place.
        b->abrir();
        QTRY_VERIFY(b->aberto());
        QTRY_COMPARE(p->y(), 12 + 1 + 5);
        b->fechar();
        QTRY_VERIFY(!p->isVisible());

        // A secondary click: our menu at that point.
        QTest::qWait(Bandeja::mesmoCliqueMs);
        anfitriao.write("contexto 300 40\n");
        QTRY_VERIFY_WITH_TIMEOUT(b->menu()->isVisible(), 10000);
        QVERIFY(!b->aberto());
        QCOMPARE(b->menu()->y(), 40 + 1 + 5);
        QVERIFY(std::abs(b->menu()->geometry().center().x() - 300) <= 1);
        b->menu()->hide();
    }
#endif
};

int main(int argc, char **argv)
{
    // A session bus of its own: the tray host registered here must not be
    // seen by tests running beside this one.
    if (!qEnvironmentVariableIsSet("QV_BARRAMENTO_PROPRIO")) {
        qputenv("QV_BARRAMENTO_PROPRIO", "1");
        std::vector<char *> a{const_cast<char *>("dbus-run-session"), const_cast<char *>("--")};
        for (int i = 0; i < argc; ++i)
            a.push_back(argv[i]);
        a.push_back(nullptr);
        execvp("dbus-run-session", a.data());
        std::perror("dbus-run-session");
        return 1;
    }
    QApplication app(argc, argv);
    TesteBandejaNaTela t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_bandeja_tela.moc"
