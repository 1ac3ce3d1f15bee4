// What Quilvo tells the desktop about the set, end to end: the real
// supervision restarts the stand-in server it runs as its child, the real
// updater reaches its stages, and a notification server of the test's own
// receives what goes out.
#include "core/atualizacao/AtualizadorApp.h"
#include "core/comum/Relogio.h"
#include "core/notificacoes/NotificacoesDoSet.h"
#include "core/supervisao/ServerProcess.h"
#include "plataforma/Notificador.h"
#include "quilvo/ui/componentes/TextoDeFora.h"

#include "Ambiente.h"
#include "EstadoDeTeste.h"
#include "ParadaGarantida.h"
#include "ServidorDeNotificacoes.h"
#include "ServidorLocal.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace std::chrono_literals;

namespace {
NotificacoesDoSet::UmaLinha umaLinha()
{
    return [](const QString &t, int n) { return TextoDeFora::nome(t, n); };
}

// The notification client, its stand-in server and the policy for `e`,
// with the client's first answer already in.
struct Montagem {
    explicit Montagem(AppState *e)
        : servidor({QStringLiteral("actions"), QStringLiteral("body")}),
          notificador(QStringLiteral("Quilvo"), QStringLiteral("quilvo")),
          notificacoes(e, &notificador, umaLinha())
    {
        QSignalSpy conhecido(&notificador, &Notificador::servidorConhecido);
        notificador.mostrar({QStringLiteral("aquecer"), QStringLiteral("-"), {}, {}, {}, -1});
        conhecido.wait(5000);
        QTest::qWaitFor([this] { return servidor.recebidas.size() == 1; }, 5000);
        servidor.recebidas.clear();
    }
    ServidorDeNotificacoes servidor;
    Notificador notificador;
    NotificacoesDoSet notificacoes;
};

// The stand-in server exits; the supervision brings it back.
void derrubar(AppState *e, quint16 porta)
{
    QVERIFY(e->status());
    const qint64 antes = e->processo()->pidAtual();
    ServidorLocal::controlarNaPorta(porta, QStringLiteral("cair"));
    QTRY_VERIFY_WITH_TIMEOUT(e->processo()->rodando() && e->processo()->pidAtual() != antes, 20000);
    QTRY_VERIFY_WITH_TIMEOUT(e->status(), 15000);
}
} // namespace

class TesteNotificacoes : public QObject {
    Q_OBJECT
    QTemporaryDir recursos;

private slots:
    void initTestCase() { QVERIFY(Ambiente::recursosComNodeDoSistema(recursos.path())); }
    void init() { Relogio::zerar(); }
    void cleanup() { Relogio::zerar(); }

    // Each restart counts for the day; a repeat within ten minutes updates
    // the notification on screen, or nothing when the person closed it;
    // after ten minutes a new one pops up. Its action opens the diary.
    void religadoContaEDobra()
    {
        const auto filho = ServidorLocal::prepararFilho();
        QVERIFY(filho->pronto);
        auto e = estadoPara(filho->url(), ServidorLocal::tokenDemo(), true);
        ParadaGarantida parada{e.get()};
        e->setPastaRepo(filho->pasta.path());
        Montagem m(e.get());
        QVERIFY(m.servidor.registrado());
        QSignalSpy secoes(&m.notificacoes, &NotificacoesDoSet::abrirSecao);
        e->iniciarServidor();
        e->iniciarPolling(1);
        QTRY_VERIFY_WITH_TIMEOUT(e->status(), 15000);
        QVERIFY(m.servidor.recebidas.isEmpty()); // the first start is no restart

        derrubar(e.get(), filho->porta);
        QTRY_COMPARE(m.servidor.recebidas.size(), 1);
        const auto primeira = m.servidor.recebidas[0];
        QCOMPARE(primeira.substitui, 0u);
        QCOMPARE(primeira.titulo, QStringLiteral("O servidor local voltou"));
        QVERIFY2(primeira.corpo.endsWith(QStringLiteral("Hoje: 1 vez.")), qPrintable(primeira.corpo));
        QVERIFY(primeira.acoes.contains(QStringLiteral("abrir")));

        // five minutes later: the same notification, now with two
        Relogio::avancar(5min);
        derrubar(e.get(), filho->porta);
        QTRY_COMPARE(m.servidor.recebidas.size(), 2);
        QCOMPARE(m.servidor.recebidas[1].substitui, primeira.id);
        QVERIFY(m.servidor.recebidas[1].corpo.endsWith(QStringLiteral("Hoje: 2 vezes.")));

        // closed by the person, a third within the ten minutes stays quiet
        QSignalSpy fechadas(&m.notificador, &Notificador::fechada);
        m.servidor.emitir(QStringLiteral("NotificationClosed"), {primeira.id, 2u});
        QTRY_COMPARE(fechadas.size(), 1);
        Relogio::avancar(1min);
        derrubar(e.get(), filho->porta);
        QCOMPARE(m.notificacoes.religadasHoje(), 3);
        QTest::qWait(300);
        QCOMPARE(m.servidor.recebidas.size(), 2);

        // past the ten minutes: a new one
        Relogio::avancar(5min);
        derrubar(e.get(), filho->porta);
        QTRY_COMPARE(m.servidor.recebidas.size(), 3);
        QCOMPARE(m.servidor.recebidas[2].substitui, 0u);
        QVERIFY(m.servidor.recebidas[2].corpo.endsWith(QStringLiteral("Hoje: 4 vezes.")));

        m.servidor.emitir(QStringLiteral("ActionInvoked"), {m.servidor.recebidas[2].id, QStringLiteral("abrir")});
        QTRY_COMPARE(secoes.size(), 1);
        QCOMPARE(secoes[0][0].value<SecaoPainel>(), SecaoPainel::diario);

        Relogio::avancar(24h);
        QCOMPARE(m.notificacoes.religadasHoje(), 0);
    }

    // A server that cannot start says why, once while the cause lasts.
    void naoSobeDizACausaUmaVez()
    {
        QTemporaryDir raiz;
        auto e = estadoPara(QStringLiteral("http://127.0.0.1:%1").arg(Ambiente::portaLivre()),
                            ServidorLocal::tokenDemo(), true);
        e->setPastaRepo(raiz.filePath(QStringLiteral("nao-existe")));
        Montagem m(e.get());
        QSignalSpy secoes(&m.notificacoes, &NotificacoesDoSet::abrirSecao);
        e->iniciarPolling(1);
        QTRY_COMPARE_WITH_TIMEOUT(m.servidor.recebidas.size(), 1, 10000);
        QCOMPARE(m.servidor.recebidas[0].titulo, QStringLiteral("Servidor local fora do ar"));
        QCOMPARE(m.servidor.recebidas[0].corpo,
                 QString::fromUtf8("O servidor local não sobe: a pasta do servidor não existe."));
        // later tries, past their pauses and past ten minutes, add nothing
        QSignalSpy polls(e.get(), &AppState::pollConcluido);
        for (int i = 0; i < 3; ++i) {
            Relogio::avancar(11min);
            const int antes = int(polls.count());
            QTRY_VERIFY_WITH_TIMEOUT(polls.count() >= antes + 3, 10000);
        }
        QCOMPARE(m.servidor.recebidas.size(), 1);
        m.servidor.emitir(QStringLiteral("ActionInvoked"), {m.servidor.recebidas[0].id, QStringLiteral("default")});
        QTRY_COMPARE(secoes.size(), 1);
        QCOMPARE(secoes[0][0].value<SecaoPainel>(), SecaoPainel::geral);

        // the person now looks at the overview: the notification leaves the
        // desktop; looking at another section closes nothing
        bool olhandoGeral = false;
        m.notificacoes.definirOlhando([&](SecaoPainel s) { return olhandoGeral && s == SecaoPainel::geral; });
        m.notificacoes.conferirOlhando();
        QTest::qWait(200);
        QVERIFY(m.servidor.fechadas.isEmpty());
        olhandoGeral = true;
        m.notificacoes.conferirOlhando();
        QTRY_COMPARE(m.servidor.fechadas, QList<uint>{m.servidor.recebidas[0].id});
    }

    // Updates: a ready Quilvo (its published name on one bounded line), an
    // installed Quilvo (seen at the next start) and a new server build. The
    // switch and the person looking at the overview keep them all quiet.
    void atualizacoes_data()
    {
        QTest::addColumn<bool>("ligado");
        QTest::addColumn<std::optional<SecaoPainel>>("olhando");
        QTest::addColumn<bool>("mostra");
        QTest::newRow("ligado, ninguém olhando") << true << std::optional<SecaoPainel>() << true;
        QTest::newRow("olhando o diário") << true << std::optional<SecaoPainel>(SecaoPainel::diario) << true;
        QTest::newRow("olhando a visão geral") << true << std::optional<SecaoPainel>(SecaoPainel::geral) << false;
        QTest::newRow("desligado") << false << std::optional<SecaoPainel>() << false;
    }
    void atualizacoes()
    {
        QFETCH(bool, ligado);
        QFETCH(std::optional<SecaoPainel>, olhando);
        QFETCH(bool, mostra);
        ServidorLocal s;
        QVERIFY(s.iniciar());
        auto e = estadoPara(s.urlTexto(), ServidorLocal::tokenDemo(), false);
        e->setMostrarNotificacoes(ligado);
        QCOMPARE(AjustesQuilvo().value(QStringLiteral("mostrarNotificacoes"), true).toBool(), ligado);
        Montagem m(e.get());
        m.notificacoes.definirOlhando([olhando](SecaoPainel secao) { return olhando == secao; });

        const QString hostil = QStringLiteral("2.0\n<b>beta</b>\t") + QString(500, QLatin1Char('x'));
        e->atualizadorApp()->definirEtapa({Etapa::Caso::pronta, hostil});
        e->atualizadorApp()->definirEtapa({Etapa::Caso::pronta, hostil}); // the same, once

        m.notificacoes.conferirVersaoDoApp(7, QStringLiteral("1.0 (7)")); // first start: remembered
        m.notificacoes.conferirVersaoDoApp(7, QStringLiteral("1.0 (7)"));
        m.notificacoes.conferirVersaoDoApp(8, QStringLiteral("1.1 (8)"));

        e->iniciarPolling(1);
        QTRY_VERIFY_WITH_TIMEOUT(e->status(), 10000);
        s.controle(QStringLiteral("status"), {{"build", "varkelo-v513"}});
        QTRY_COMPARE_WITH_TIMEOUT(e->status()->build, QStringLiteral("varkelo-v513"), 10000);
        QTest::qWait(300);

        if (!mostra) {
            QVERIFY(m.servidor.recebidas.isEmpty());
            return;
        }
        QTRY_COMPARE(m.servidor.recebidas.size(), 3);
        QTest::qWait(200);
        QCOMPARE(m.servidor.recebidas.size(), 3);
        const auto &pronta = m.servidor.recebidas[0];
        QCOMPARE(pronta.titulo, QStringLiteral("Quilvo novo pronto"));
        QVERIFY(pronta.corpo.startsWith(QString::fromUtf8("Versão 2.0 <b>beta</b> xxx")));
        QVERIFY(!pronta.corpo.contains(QLatin1Char('\n')));
        QVERIFY(pronta.corpo.contains(TextoDeFora::marcaDeCorte()));
        QVERIFY(pronta.corpo.endsWith(QString::fromUtf8(" pronta — instala sozinha quando nada estiver rodando no set")));
        QVERIFY(pronta.corpo.size() < 400);
        QCOMPARE(m.servidor.recebidas[1].titulo, QStringLiteral("Quilvo atualizado"));
        QCOMPARE(m.servidor.recebidas[1].corpo, QString::fromUtf8("Agora na versão 1.1 (8)."));
        QCOMPARE(m.servidor.recebidas[2].titulo, QStringLiteral("Servidor local atualizado"));
        QCOMPARE(m.servidor.recebidas[2].substitui, 0u);
        QCOMPARE(m.servidor.recebidas[2].corpo, QString::fromUtf8("Agora na geração 513."));
    }
};

QV_TESTE_SEM_GUI(TesteNotificacoes)
#include "tst_notificacoes.moc"
