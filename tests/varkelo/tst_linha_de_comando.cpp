// Varkelo's command line with the real executable on an X server of its own:
// "--help" documents the options and the shortcuts as the window's menu
// shows them, and "--inspetor" lets F12 open the engine's inspector on the
// page (without it, F12 opens nothing).
#include "Ambiente.h"
#include "ServidorDeTeste.h"
#include "plataforma/Idioma.h"
#include "varkelo/EstadoVarkelo.h"
#include "varkelo/ui/JanelaVarkelo.h"

#include <QMenu>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QStyleOptionMenuItem>

namespace {
constexpr int espera = 60000;

// The ids of the visible windows whose title matches `padrao` (xdotool
// needs no window manager for this).
QStringList janelas(const QString &padrao)
{
    QProcess p;
    p.start(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                        QStringLiteral("--name"), padrao});
    p.waitForFinished(5000);
    return QString::fromLatin1(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

int xdotool(const QStringList &args) { return QProcess::execute(QStringLiteral("xdotool"), args); }

// What a menu paints for an action: its name, a tab, its shortcut.
class MenuQueMostra : public QMenu {
public:
    QString linha(QAction *a)
    {
        QStyleOptionMenuItem o;
        initStyleOption(&o, a);
        return o.text;
    }
};

// Every action of `menu` and its submenus.
QList<QAction *> acoes(QMenu *menu)
{
    QList<QAction *> todas;
    for (QAction *a : menu->actions()) {
        todas << a;
        if (a->menu())
            todas << acoes(a->menu());
    }
    return todas;
}

struct Varkelo {
    QProcess p;
    Varkelo(const QString &nuvem, const QStringList &args)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VARKELO_NUVEM_URL"), nuvem);
        env.remove(QStringLiteral("VARKELO_BANCADA_URL"));
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.start(QStringLiteral(QV_VARKELO), args);
    }
    ~Varkelo()
    {
        p.terminate();
        if (!p.waitForFinished(espera)) {
            p.kill();
            p.waitForFinished();
        }
    }
};
} // namespace

class TesteLinhaDeComando : public QObject {
    Q_OBJECT

    ServidorDeTeste servidor;

    QString ajuda()
    {
        QProcess p;
        p.start(QStringLiteral(QV_VARKELO), {QStringLiteral("--help")});
        if (!p.waitForFinished(10000) || p.exitCode() != 0)
            return {};
        return QString::fromUtf8(p.readAllStandardOutput());
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
            QSKIP("xdotool is not installed (scripts/setup installs it)");
        QVERIFY(servidor.ouvir());
        servidor.definir("/", 200, "<!doctype html><html><body>pagina</body></html>", "text/html");
        // Straight to the cloud stand-in: no probe of this machine's ports.
        QSettings(QStringLiteral("Varkelo"), QStringLiteral("Varkelo")).setValue("fonte", "nuvem");
    }

    void ajudaDocumentaOInspetor()
    {
        const QString texto = ajuda();
        QVERIFY2(texto.contains(QStringLiteral("--inspetor")), qPrintable(texto));
        QVERIFY(texto.contains(QStringLiteral("F12")));
    }

    // The menu writes the logo key as a Linux desktop does (Super), and
    // every shortcut it shows is written the same way in "--help".
    void atalhosDoMenuComoNaAjuda()
    {
        Idioma::portugues();
        const QString texto = ajuda();
        QVERIFY(!texto.isEmpty());
        EstadoVarkelo e(EstadoVarkelo::Enderecos{}, std::nullopt);
        JanelaVarkelo j(&e);
        MenuQueMostra menu;
        QCOMPARE(menu.linha(j.acaoTelaCheia()), QStringLiteral("Tela cheia\tCtrl+Super+F"));
        int comAtalho = 0;
        for (QAction *a : acoes(j.menu())) {
            if (a->shortcut().isEmpty())
                continue;
            ++comAtalho;
            const QString atalho = menu.linha(a).section(QLatin1Char('\t'), 1);
            QVERIFY2(!atalho.isEmpty() && !atalho.contains(QStringLiteral("Meta")), qPrintable(menu.linha(a)));
            QVERIFY2(texto.contains(atalho), qPrintable(atalho));
        }
        QCOMPARE(comAtalho, 10);
        if (const QString saida = qEnvironmentVariable("VARKELO_PNG_DIR"); !saida.isEmpty()) {
            j.menu()->popup(QPoint(20, 20));
            QVERIFY(QTest::qWaitForWindowExposed(j.menu()));
            j.menu()->grab().save(saida + QStringLiteral("/menu-da-janela.png"));
            j.menu()->close();
        }
    }

    void inspetorSoComAOpcao_data()
    {
        QTest::addColumn<bool>("com");
        QTest::newRow("com --inspetor") << true;
        QTest::newRow("sem a opção") << false;
    }
    void inspetorSoComAOpcao()
    {
        QFETCH(bool, com);
        const int antes = servidor.contar("/");
        Varkelo v(servidor.base(), com ? QStringList{QStringLiteral("--inspetor")} : QStringList{});
        QVERIFY(v.p.waitForStarted(10000));
        QTRY_COMPARE_WITH_TIMEOUT(servidor.contar("/"), antes + 1, espera);
        QStringList principal;
        QTRY_VERIFY_WITH_TIMEOUT(!(principal = janelas(QStringLiteral("^Varkelo$"))).isEmpty(), espera);
        QCOMPARE(principal.size(), 1);
        QVERIFY(janelas(QStringLiteral("^Inspetor")).isEmpty());
        // The page takes keys once its first frame is on the screen.
        QTest::qWait(1000);
        QCOMPARE(xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), principal.first()}), 0);
        QCOMPARE(xdotool({QStringLiteral("key"), QStringLiteral("F12")}), 0);
        if (com) {
            QTRY_COMPARE_WITH_TIMEOUT(janelas(QStringLiteral("^Inspetor")).size(), 1, espera);
            return;
        }
        // Ctrl+R after F12: once the reload arrives, F12 has been handled.
        QCOMPARE(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+r")}), 0);
        QTRY_COMPARE_WITH_TIMEOUT(servidor.contar("/"), antes + 2, espera);
        QTest::qWait(500);
        QVERIFY(janelas(QStringLiteral("^Inspetor")).isEmpty());
    }
};

QV_TESTE_COM_GUI(TesteLinhaDeComando)
#include "tst_linha_de_comando.moc"
