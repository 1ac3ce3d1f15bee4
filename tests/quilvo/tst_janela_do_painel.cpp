// The full panel window under X with the real engine: Quilvo's core starts
// Varkelo's helper mode, hands it the session cookie through its standard
// input, and the stand-in's dashboard shows who is signed in and the view
// asked for. One window while open, a new one after it closes; the cookie
// never shows in the helper's command line or environment.
#include "Ambiente.h"
#include "Esperar.h"
#include "core/painel/JanelaDoPainel.h"
#include "PainelDeTeste.h"
#include "core/painel/PainelRemoto.h"
#include "core/rede/Rede.h"

#include <QFile>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkCookieJar>
#include <QSignalSpy>

class TesteJanelaDoPainel : public QObject {
    Q_OBJECT
    PainelDeTeste servico;

    // The next "carregada" report (the engine is slow on a busy machine).
    static QJsonObject proximaCarga(QSignalSpy &relatos, int &visto)
    {
        for (;;) {
            while (visto < relatos.count()) {
                const QJsonObject r = relatos.at(visto++).at(0).toJsonObject();
                if (r.value(QStringLiteral("evento")).toString() == QLatin1String("carregada"))
                    return r;
            }
            if (!relatos.wait(90000))
                return {};
        }
    }
    static QByteArray lerProc(qint64 pid, const char *arquivo)
    {
        QFile f(QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(arquivo)));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private slots:
    void initTestCase() { QVERIFY2(servico.iniciar(), qPrintable(servico.saida())); }
    // The finished test's replies (its session's live streams) go now, while
    // the network thread still runs, never at the process's exit.
    void cleanup()
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QTest::qWait(100);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void abertaEntradaReusadaENovaDepoisDeFechar()
    {
        PainelRemoto painel(QUrl(servico.url() + QStringLiteral("/painel")));
        esperar(painel.entrar(PainelDeTeste::tokenAdmin()));
        QCOMPARE(painel.situacao().caso, Situacao::Caso::dentro);
        QVERIFY(!painel.cookies().isEmpty());
        const QByteArray segredo = painel.cookies().first().value();
        QVERIFY(segredo.size() > 16);

        JanelaDoPainel janela(&painel, QStringLiteral(QV_VARKELO));
        QSignalSpy relatos(&janela, &JanelaDoPainel::relato);
        int visto = 0;
        janela.abrir();
        QJsonObject r = proximaCarga(relatos, visto);
        QVERIFY2(!r.isEmpty(), "the panel window reported no load");
        QVERIFY2(r.value(QStringLiteral("texto")).toString().contains(QStringLiteral("Ana Demo")),
                 qPrintable(r.value(QStringLiteral("texto")).toString()));
        QCOMPARE(r.value(QStringLiteral("titulo")).toString(), QStringLiteral("Painel do Varkelo"));
        QCOMPARE(r.value(QStringLiteral("largura")).toInt(), 1280);
        QCOMPARE(r.value(QStringLiteral("altura")).toInt(), 860);
        QCOMPARE(r.value(QStringLiteral("janela")).toInt(), 1);
        const qint64 pid = janela.pid();
        QVERIFY(pid > 0);
        for (const char *arquivo : {"cmdline", "environ"}) {
            const QByteArray conteudo = lerProc(pid, arquivo);
            QVERIFY2(!conteudo.isEmpty(), arquivo);
            QVERIFY2(!conteudo.contains(segredo), arquivo);
            QVERIFY2(!conteudo.contains(PainelDeTeste::tokenAdmin().toUtf8()), arquivo);
        }

        // Open again on the conversation: the same window, re-navigated.
        janela.abrir(QStringLiteral("cv:"));
        r = proximaCarga(relatos, visto);
        QVERIFY(r.value(QStringLiteral("endereco")).toString().endsWith(QStringLiteral("/painel?j=cv:")));
        QVERIFY(r.value(QStringLiteral("texto")).toString().contains(QStringLiteral("cv:")));
        QCOMPARE(r.value(QStringLiteral("janela")).toInt(), 1);
        QCOMPARE(janela.pid(), pid);

        // Closed by the person: the next opening makes a new window, and a
        // view with blanks arrives as one value.
        QSignalSpy fechou(&janela, &JanelaDoPainel::fechou);
        janela.fechar();
        QVERIFY(fechou.wait(30000));
        QVERIFY(!janela.aberta());
        janela.abrir(QStringLiteral("pd: a b"));
        r = proximaCarga(relatos, visto);
        QVERIFY(janela.pid() != pid);
        QVERIFY2(r.value(QStringLiteral("texto")).toString().contains(QStringLiteral("pd: a b")),
                 QJsonDocument(r).toJson().constData());
        QVERIFY(r.value(QStringLiteral("texto")).toString().contains(QStringLiteral("Ana Demo")));
        janela.fechar();
        QVERIFY(fechou.wait(30000));
    }

    void semCookiesAbreMesmoAssim()
    {
        Rede::gerenciador()->setCookieJar(new QNetworkCookieJar);
        // The window's profile keeps what it was given before: the service
        // forgets those sessions.
        servico.controlar(QStringLiteral("esquecer-sessoes"));
        PainelRemoto painel(QUrl(servico.url()));
        JanelaDoPainel janela(&painel, QStringLiteral(QV_VARKELO));
        QSignalSpy relatos(&janela, &JanelaDoPainel::relato);
        int visto = 0;
        janela.abrir();
        const QJsonObject r = proximaCarga(relatos, visto);
        QVERIFY(r.value(QStringLiteral("texto")).toString().contains(QString::fromUtf8("ninguém")));
    }
};

QV_TESTE_SEM_GUI(TesteJanelaDoPainel)
#include "tst_janela_do_painel.moc"
