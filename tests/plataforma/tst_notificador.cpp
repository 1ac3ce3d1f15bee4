// The notification client against a notification server of the test's own,
// registered on the test's private session bus the way a desktop's is.
#include "plataforma/Notificador.h"

#include "ServidorDeNotificacoes.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QSignalSpy>
#include <QTest>

namespace {
using Recebida = ServidorDeNotificacoes::Recebida;
} // namespace

class TesteNotificador : public QObject {
    Q_OBJECT
private slots:
    void corpoComoTexto_data()
    {
        QTest::addColumn<QStringList>("capacidades");
        QTest::addColumn<QString>("esperado");
        const QString hostil = QStringLiteral("<b>x</b> & <a href=\"file:///etc\">y</a><img src=\"/tmp/z\">");
        QTest::newRow("servidor que lê marcas") << QStringList{QStringLiteral("body-markup")} << hostil.toHtmlEscaped();
        QTest::newRow("servidor só de texto") << QStringList{QStringLiteral("body")} << hostil;
    }
    void corpoComoTexto()
    {
        QFETCH(QStringList, capacidades);
        QFETCH(QString, esperado);
        ServidorDeNotificacoes servidor(capacidades);
        QVERIFY(servidor.registrado());
        Notificador n(QStringLiteral("Quilvo"), QStringLiteral("quilvo"));
        // Asked before the capabilities are known: it waits for them.
        n.mostrar({QStringLiteral("k"),
                   QStringLiteral("Título\nem duas linhas"),
                   QStringLiteral("<b>x</b> & <a href=\"file:///etc\">y</a><img src=\"/tmp/z\">"),
                   {},
                   {},
                   -1});
        QTRY_COMPARE(servidor.recebidas.size(), 1);
        QVERIFY(n.servidorPresente());
        QCOMPARE(servidor.recebidas[0].corpo, esperado);
        QCOMPARE(servidor.recebidas[0].titulo, QStringLiteral("Título em duas linhas"));
        QCOMPARE(servidor.recebidas[0].dicas.value(QStringLiteral("desktop-entry")).toString(),
                 QStringLiteral("quilvo"));
    }

    // A key has one notification on screen: a repeat replaces it, even when
    // sent before the first one's id came back; actions reach the key.
    void umaPorChaveEAcoes()
    {
        ServidorDeNotificacoes servidor({QStringLiteral("actions"), QStringLiteral("body")});
        QVERIFY(servidor.registrado());
        Notificador n(QStringLiteral("Quilvo"), {});
        QSignalSpy escolhas(&n, &Notificador::acaoEscolhida);
        QSignalSpy fechadas(&n, &Notificador::fechada);
        const QList<Notificador::Acao> acoes{{QStringLiteral("abrir"), QStringLiteral("Abrir o diário")}};
        QSignalSpy conhecido(&n, &Notificador::servidorConhecido);
        QTRY_COMPARE(conhecido.size(), 1);
        // "2" waits for the id of "1" and then gives way to "3".
        n.mostrar({QStringLiteral("parou"), QStringLiteral("1"), {}, acoes, {}, -1});
        n.mostrar({QStringLiteral("parou"), QStringLiteral("2"), {}, acoes, {}, -1});
        n.mostrar({QStringLiteral("parou"), QStringLiteral("3"), {}, acoes, {}, -1});
        n.mostrar({QStringLiteral("outra"), QStringLiteral("x"), {}, {}, {}, -1});
        QTRY_COMPARE(servidor.recebidas.size(), 3);
        QTest::qWait(100);
        QCOMPARE(servidor.recebidas.size(), 3);
        QStringList titulos;
        for (const Recebida &r : servidor.recebidas)
            titulos << r.titulo;
        QCOMPARE(titulos, (QStringList{QStringLiteral("1"), QStringLiteral("x"), QStringLiteral("3")}));
        const uint id = servidor.recebidas[0].id;
        QCOMPARE(servidor.recebidas[0].substitui, 0u);
        QCOMPARE(servidor.recebidas[2].substitui, id);
        QCOMPARE(servidor.recebidas[0].acoes, (QStringList{QStringLiteral("abrir"), QStringLiteral("Abrir o diário")}));

        servidor.emitir(QStringLiteral("ActionInvoked"), {9999u, QStringLiteral("abrir")}); // someone else's
        servidor.emitir(QStringLiteral("ActionInvoked"), {id, QStringLiteral("abrir")});
        QTRY_COMPARE(escolhas.size(), 1);
        QCOMPARE(escolhas[0][0].toString(), QStringLiteral("parou"));
        QCOMPARE(escolhas[0][1].toString(), QStringLiteral("abrir"));

        n.fechar(QStringLiteral("outra"));
        QTRY_COMPARE(servidor.fechadas.size(), 1);
        servidor.emitir(QStringLiteral("NotificationClosed"), {id, 2u});
        QTRY_COMPARE(fechadas.size(), 1);
        QCOMPARE(fechadas[0][0].toString(), QStringLiteral("parou"));
        // Gone: the next one for that key is a new notification.
        n.mostrar({QStringLiteral("parou"), QStringLiteral("4"), {}, {}, {}, -1});
        QTRY_COMPARE(servidor.recebidas.size(), 4);
        QCOMPARE(servidor.recebidas[3].substitui, 0u);
    }

    // XFCE's server draws "default" as a button: an action with the same
    // label is left out there, so one button opens; elsewhere both go.
    void acoesPorServidor()
    {
        const QList<Notificador::Acao> acoes{{QStringLiteral("default"), QStringLiteral("Abrir o Quilvo")},
                                             {QStringLiteral("abrir"), QStringLiteral("Abrir o Quilvo")},
                                             {QStringLiteral("outra"), QStringLiteral("Ver\ndepois")}};
        const QStringList todas{QStringLiteral("default"), QStringLiteral("Abrir o Quilvo"), QStringLiteral("abrir"),
                                QStringLiteral("Abrir o Quilvo"), QStringLiteral("outra"), QStringLiteral("Ver depois")};
        QCOMPARE(Notificador::acoesPara(acoes, QStringLiteral("gnome-shell")), todas);
        QCOMPARE(Notificador::acoesPara(acoes, QString()), todas);
        QCOMPARE(Notificador::acoesPara(acoes, QStringLiteral("Xfce Notify Daemon")),
                 (QStringList{QStringLiteral("default"), QStringLiteral("Abrir o Quilvo"), QStringLiteral("outra"),
                              QStringLiteral("Ver depois")}));

        // the server's name is asked before the first notification goes out
        ServidorDeNotificacoes servidor({QStringLiteral("actions"), QStringLiteral("body")});
        servidor.nome = QStringLiteral("Xfce Notify Daemon");
        QVERIFY(servidor.registrado());
        Notificador n(QStringLiteral("Quilvo"), {});
        n.mostrar({QStringLiteral("k"), QStringLiteral("t"), {}, acoes.mid(0, 2), {}, -1});
        QTRY_COMPARE(servidor.recebidas.size(), 1);
        QCOMPARE(servidor.recebidas[0].acoes,
                 (QStringList{QStringLiteral("default"), QStringLiteral("Abrir o Quilvo")}));
    }

    void semServidor()
    {
        const QString &nomeDoServico = ServidorDeNotificacoes::nomeDoServico;
        QVERIFY(!QDBusConnection::sessionBus().interface()->isServiceRegistered(nomeDoServico).value());
        Notificador n(QStringLiteral("Quilvo"), {});
        QSignalSpy conhecido(&n, &Notificador::servidorConhecido);
        QSignalSpy falhas(&n, &Notificador::falhou);
        n.mostrar({QStringLiteral("k"), QStringLiteral("t"), {}, {}, {}, -1});
        QTRY_COMPARE(falhas.size(), 1);
        QTRY_COMPARE(conhecido.size(), 1);
        QCOMPARE(conhecido[0][0].toBool(), false);
        QCOMPARE(falhas[0][1].toString(), QStringLiteral("Não há servidor de notificações nesta sessão."));
    }
};

QTEST_GUILESS_MAIN(TesteNotificador)
#include "tst_notificador.moc"
