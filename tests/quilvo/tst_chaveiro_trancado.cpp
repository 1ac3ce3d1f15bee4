// Protected token mode while the desktop's keyring asks for its password.
// The test runs in a D-Bus session of its own (dbus-run-session) on an X
// server of its own, starts gnome-keyring there with a login collection it
// locks before each case, so every write brings up gcr's real prompter, and
// answers or cancels that prompt with xdotool as a person would. The keyring
// daemon and the prompter end with the session.
#include "Ambiente.h"
#include "core/supervisao/AppState.h"
#include "ondrel/BotaoOndrel.h"
#include "EstadoDeTeste.h"
#include "quilvo/ui/componentes/Interruptor.h"
#include "core/supervisao/KeychainStore.h"
#include "plataforma/Plataforma.h"
#include "quilvo/ui/secoes/SecaoAjustes.h"
#include "ondrel/TemaAtual.h"
#include "quilvo/ui/componentes/Texto.h"
#include "core/supervisao/TokenStore.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QFile>
#include <QProcess>
#include <QScrollArea>
#include <QStandardPaths>

namespace {

const QString senha = QStringLiteral("senha-do-chaveiro");
const QString token = QStringLiteral("token-precioso");
const QString nomeDoServico = QStringLiteral("org.freedesktop.secrets");
const QString colecao = QStringLiteral("/org/freedesktop/secrets/collection/login");

bool trancar()
{
    QDBusInterface s(nomeDoServico, QStringLiteral("/org/freedesktop/secrets"),
                     QStringLiteral("org.freedesktop.Secret.Service"));
    const QDBusMessage r =
        s.call(QStringLiteral("Lock"), QVariant::fromValue(QList<QDBusObjectPath>{QDBusObjectPath(colecao)}));
    QDBusInterface c(nomeDoServico, colecao, QStringLiteral("org.freedesktop.Secret.Collection"));
    return r.type() == QDBusMessage::ReplyMessage && c.property("Locked").toBool();
}

QByteArray conteudoDoArquivo()
{
    QFile f(Plataforma::arquivoToken());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool xdotool(const QStringList &args) { return QProcess::execute(QStringLiteral("xdotool"), args) == 0; }

// The prompter's window while it shows, else empty.
QString janelaDoPedido()
{
    QProcess p;
    p.start(QStringLiteral("xdotool"),
            {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--class"),
             QStringLiteral("gcr-prompter")});
    p.waitForFinished(5000);
    return QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts).value(0);
}

bool responderComSenha(const QString &janela)
{
    return xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), janela, QStringLiteral("type"),
                    QStringLiteral("--delay"), QStringLiteral("30"), senha})
        && xdotool({QStringLiteral("key"), QStringLiteral("Return")});
}

bool textoVisivel(QWidget *raiz, const QString &t)
{
    for (Texto *w : raiz->findChildren<Texto *>())
        if (w->isVisible() && w->texto() == t)
            return true;
    return false;
}

} // namespace

class TesteChaveiroTrancado : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        for (const char *p : {"gnome-keyring-daemon", "xdotool"})
            if (QStandardPaths::findExecutable(QString::fromLatin1(p)).isEmpty())
                QSKIP("gnome-keyring and xdotool are not installed (scripts/setup installs them)");
        if (!QFile::exists(QStringLiteral("/usr/libexec/gcr-prompter")))
            QSKIP("gcr's prompter is not installed (scripts/setup installs gcr)");
        // Locking the keyring of a session other tests share would stall them.
        QDBusConnectionInterface *bus = QDBusConnection::sessionBus().interface();
        if (!bus || bus->isServiceRegistered(nomeDoServico))
            QSKIP("needs a D-Bus session of its own without a keyring (ctest runs it under dbus-run-session)");

        // The login collection is made with this password, in this test's
        // own data folder; the daemon forks and its first process ends.
        // Nothing may lead it to the keyring of the session that runs ctest.
        QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
        ambiente.remove(QStringLiteral("GNOME_KEYRING_CONTROL"));
        ambiente.insert(QStringLiteral("XDG_RUNTIME_DIR"), Ambiente::raiz() + QStringLiteral("/runtime"));
        QProcess daemon;
        daemon.setProcessEnvironment(ambiente);
        daemon.start(QStringLiteral("gnome-keyring-daemon"),
                     {QStringLiteral("--unlock"), QStringLiteral("--components=secrets")});
        QVERIFY(daemon.waitForStarted());
        daemon.write(senha.toUtf8());
        daemon.closeWriteChannel();
        QVERIFY(daemon.waitForFinished(20000));
        QTRY_VERIFY_WITH_TIMEOUT(bus->isServiceRegistered(nomeDoServico), 20000);
    }

    void init()
    {
        KeychainStore::apagar();
        QVERIFY(trancar());
    }

    // The keyring's prompt answered with the password, cancelled, or left
    // open until the person gives up in the settings (then answered late).
    // Each answer comes after the old 4 s limit of the write.
    void pedidoDeSenha_data()
    {
        QTest::addColumn<QString>("resposta");
        QTest::addColumn<bool>("protegido");
        QTest::newRow("respondido") << QStringLiteral("senha") << true;
        QTest::newRow("cancelado") << QStringLiteral("cancelar") << false;
        QTest::newRow("sem resposta, desistiu") << QStringLiteral("desistir") << false;
    }

    void pedidoDeSenha()
    {
        QFETCH(QString, resposta);
        QFETCH(bool, protegido);

        auto e = estadoPara(QStringLiteral("http://127.0.0.1:%1").arg(Ambiente::portaLivre()), token);
        QCOMPARE(conteudoDoArquivo(), token.toUtf8());
        auto *secao = new SecaoAjustes(e.get());
        QScrollArea janela;
        janela.setWidgetResizable(true);
        janela.setWidget(secao);
        janela.setGeometry(0, 0, 640, 760);
        janela.show();
        QVERIFY(QTest::qWaitForWindowExposed(&janela));
        Interruptor *chave = secao->interruptorProtegido();
        janela.ensureWidgetVisible(chave, 0, 200);

        // The click returns at once while the keyring asks: waiting, the
        // switch on, nothing moved or stored yet.
        QTest::mouseClick(chave, Qt::LeftButton);
        QVERIFY(e->esperandoChaveiro());
        QString pedido;
        QTRY_VERIFY_WITH_TIMEOUT(!(pedido = janelaDoPedido()).isEmpty(), 30000);
        QTest::qWait(5000);
        QVERIFY(e->esperandoChaveiro());
        QVERIFY(chave->isChecked());
        QVERIFY(textoVisivel(secao, SecaoAjustes::textoEsperandoChaveiro()));
        QVERIFY(!textoVisivel(secao, SecaoAjustes::textoDoModo(true)));
        QVERIFY(secao->botaoDesistir()->isVisible());
        QVERIFY(!e->tokenProtegido() && !TokenStore::modoProtegido());
        QCOMPARE(conteudoDoArquivo(), token.toUtf8());

        if (resposta == QLatin1String("senha")) {
            QVERIFY(responderComSenha(pedido));
        } else if (resposta == QLatin1String("cancelar")) {
            QVERIFY(xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), pedido, QStringLiteral("key"),
                             QStringLiteral("Escape")}));
        } else {
            // A real click through the X server while the write still waits:
            // the window takes input. The prompter holds every input device
            // while it shows, as a desktop's password prompt does, so it is
            // hidden (which lets them go) and shown again afterwards.
            QVERIFY(xdotool({QStringLiteral("windowunmap"), QStringLiteral("--sync"), pedido}));
            BotaoOndrel *desistir = secao->botaoDesistir();
            janela.ensureWidgetVisible(desistir);
            QTRY_VERIFY(desistir->visibleRegion().contains(desistir->rect().center()));
            const QPoint ponto = desistir->mapToGlobal(desistir->rect().center());
            QVERIFY(xdotool({QStringLiteral("mousemove"), QString::number(ponto.x()), QString::number(ponto.y()),
                             QStringLiteral("click"), QStringLiteral("1")}));
            QTRY_VERIFY_WITH_TIMEOUT(!e->esperandoChaveiro(), 10000);
            QVERIFY(xdotool({QStringLiteral("windowmap"), QStringLiteral("--sync"), pedido}));
            QCOMPARE(janelaDoPedido(), pedido);
        }
        QTRY_VERIFY_WITH_TIMEOUT(!e->esperandoChaveiro(), 20000);

        QCOMPARE(e->tokenProtegido(), protegido);
        QCOMPARE(TokenStore::modoProtegido(), protegido);
        QCOMPARE(chave->isChecked(), protegido);
        QVERIFY(!secao->botaoDesistir()->isVisible());
        QVERIFY(textoVisivel(secao, SecaoAjustes::textoDoModo(protegido)));
        if (protegido) {
            QVERIFY(!QFile::exists(Plataforma::arquivoToken()));
            QCOMPARE(KeychainStore::ler(), std::optional<QString>(token));
            QVERIFY(!e->falhaDoChaveiro());
            QVERIFY(!secao->falhaDoChaveiro()->isVisible());
            return;
        }
        QCOMPARE(conteudoDoArquivo(), token.toUtf8());
        QVERIFY(e->falhaDoChaveiro());
        QVERIFY(e->falhaDoChaveiro()->endsWith(QStringLiteral("O token continua no arquivo.")));
        QVERIFY(textoVisivel(secao, *e->falhaDoChaveiro()));
        QCOMPARE(secao->falhaDoChaveiro()->corAtual(), TemaAtual::atual().laranja);

        if (resposta == QLatin1String("desistir")) {
            // The prompt answered after giving up: the late copy leaves the
            // keyring and the settings still tell the person's choice.
            QVERIFY(responderComSenha(pedido));
            QTRY_VERIFY_WITH_TIMEOUT(janelaDoPedido().isEmpty(), 20000);
            QTRY_VERIFY_WITH_TIMEOUT(KeychainStore::lerDetalhado().situacao == KeychainStore::Situacao::naoExiste,
                                     20000);
            QVERIFY(!TokenStore::modoProtegido());
            QCOMPARE(conteudoDoArquivo(), token.toUtf8());
            QVERIFY(textoVisivel(secao, *e->falhaDoChaveiro()));
        }
    }
};

QV_TESTE_COM_GUI(TesteChaveiroTrancado)
#include "tst_chaveiro_trancado.moc"
