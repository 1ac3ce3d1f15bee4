// Supervision in ordinary trouble: a token switched while a status answer
// is slow, a slow server that is not silent, a stop the person asked for,
// starts that cannot happen, and refusals that stay where they were made.
#include "Ambiente.h"
#include "core/supervisao/AjustesQuilvo.h"
#include "core/supervisao/AppState.h"
#include "core/supervisao/ServerProcess.h"
#include "Esperar.h"
#include "EstadoDeTeste.h"
#include "ParadaGarantida.h"
#include "plataforma/Plataforma.h"
#include "core/comum/Relogio.h"
#include "ServidorLocal.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>

using namespace std::chrono_literals;

namespace {

// Status requests the stand-in received with `token`.
int statusCom(ServidorLocal &s, const QString &token)
{
    int n = 0;
    for (const QJsonValue &v : s.controleGet(QStringLiteral("requisicoes")).value("requisicoes").toArray()) {
        const QJsonObject o = v.toObject();
        n +=
            o.value("caminho").toString() == QLatin1String("/api/admin/status") && o.value("token").toString() == token;
    }
    return n;
}

struct Avisos {
    QStringList lista;
    explicit Avisos(AppState *e)
    {
        QObject::connect(e, &AppState::erroChanged, e, [this, e] {
            if (e->erro())
                lista << *e->erro();
        });
    }
    bool algumComeca(const QString &inicio) const
    {
        return std::any_of(lista.begin(), lista.end(), [&](const QString &t) { return t.startsWith(inicio); });
    }
};

const QString naoConsegui = QStringLiteral("Não consegui falar com o servidor local");
const QString religando = QStringLiteral("O servidor local parou de responder — subindo de novo sozinho…");

} // namespace

class TesteSupervisao : public QObject {
    Q_OBJECT

private slots:
    void init() { Relogio::zerar(); }
    void cleanup() { Relogio::zerar(); }

    // A poll in flight when the token changes is dropped; the polls go on,
    // with the new token, at once.
    void pollsSeguemDepoisDaTrocaDeToken_data()
    {
        QTest::addColumn<bool>("sairEEntrar");
        QTest::addColumn<int>("atrasoMs");
        for (bool sair : {false, true})
            for (int ms : {300, 3000})
                QTest::addRow("%s, status em %d ms", sair ? "sair e entrar" : "trocar", ms) << sair << ms;
    }
    void pollsSeguemDepoisDaTrocaDeToken()
    {
        QFETCH(bool, sairEEntrar);
        QFETCH(int, atrasoMs);
        ServidorLocal s;
        QVERIFY(s.iniciar());
        s.controle(QStringLiteral("atraso"), {{"ms", atrasoMs}, {"caminho", "/api/admin/status"}});
        auto e = estadoPara(s.urlTexto(), ServidorLocal::tokenDemo(), false);
        e->iniciarPolling(2);
        QVERIFY(e->pollEmVoo());

        const QString novo = ServidorLocal::tokenLimitado();
        if (sairEEntrar) {
            e->deslogar();
            e->setToken(novo);
            e->carregarEscopo(0);
        } else {
            const std::optional<Falha> f = esperar(e->tentarNovoToken(novo));
            QVERIFY(!f);
        }
        // a status request with the new token within two intervals (the
        // switch polls every 10 s), and the poll ends: the next tick polls
        QTRY_VERIFY_WITH_TIMEOUT(statusCom(s, novo) >= 1, 2 * 10000 + atrasoMs);
        QTRY_VERIFY_WITH_TIMEOUT(e->status() && !e->pollEmVoo(), 5000 + atrasoMs);
        e->atualizarStatus();
        QTRY_VERIFY_WITH_TIMEOUT(statusCom(s, novo) >= 2, 5000 + atrasoMs);
    }

    // Status takes 2.5 s under 2 s polls: the same child keeps running,
    // nobody is told the server is unreachable, and more than a minute of
    // slow answers is not a minute of silence.
    void lentoNaoEhSilencioso()
    {
        const auto filho = ServidorLocal::prepararFilho();
        QVERIFY(filho->pronto);
        auto e = estadoPara(filho->url(), ServidorLocal::tokenDemo(), true);
        ParadaGarantida parada{e.get()};
        e->setPastaRepo(filho->pasta.path());
        e->iniciarServidor();
        QTRY_VERIFY(e->processo()->rodando());
        const qint64 pid = e->processo()->pidAtual();
        e->iniciarPolling(2);
        QTRY_VERIFY_WITH_TIMEOUT(e->status(), 15000);

        ServidorLocal::controlarNaPorta(filho->porta, QStringLiteral("atraso"),
                                        {{"ms", 2500}, {"caminho", "/api/admin/status"}});
        Avisos avisos(e.get());
        QSignalSpy polls(e.get(), &AppState::pollConcluido);
        QTRY_VERIFY_WITH_TIMEOUT(polls.count() >= 2, 15000);
        // seventy seconds of slow answers, ten at a time
        for (int i = 0; i < 7; ++i) {
            Relogio::avancar(10s);
            const int antes = int(polls.count());
            QTRY_VERIFY_WITH_TIMEOUT(polls.count() >= antes + 1, 15000);
        }

        for (const auto &p : polls)
            QVERIFY2(p.at(0).toBool(), qPrintable(avisos.lista.join(" | ")));
        QVERIFY2(!avisos.algumComeca(naoConsegui), qPrintable(avisos.lista.join(" | ")));
        QVERIFY(!avisos.lista.contains(religando));
        QCOMPARE(e->processo()->pidAtual(), pid);
        QCOMPARE(e->processo()->log().count(QStringLiteral("— iniciado —")), 1);
        QVERIFY(e->status());
    }

    // "Parar" holds: no restart rule brings the server back, and the next
    // Quilvo keeps it stopped, until the person starts it again.
    void pararDaPessoaFica()
    {
        const auto filho = ServidorLocal::prepararFilho();
        QVERIFY(filho->pronto);
        {
            auto e = estadoPara(filho->url(), ServidorLocal::tokenDemo(), true);
            ParadaGarantida parada{e.get()};
            e->setPastaRepo(filho->pasta.path());
            ServerProcess *p = e->processo();
            e->iniciarServidor();
            e->iniciarPolling(1);
            QTRY_VERIFY_WITH_TIMEOUT(e->status(), 15000);

            e->pararServidorAPedido();
            // the card says "parado" at once, before the child is gone
            QVERIFY(!e->status());
            QCOMPARE(e->estadoIcone(), EstadoIcone::parado);
            QTRY_VERIFY_WITH_TIMEOUT(!p->rodando(), 8000);
            QSignalSpy polls(e.get(), &AppState::pollConcluido);
            for (int i = 0; i < 3; ++i) {
                Relogio::avancar(31s);
                const int antes = int(polls.count());
                QTRY_VERIFY_WITH_TIMEOUT(polls.count() >= antes + 2, 10000);
            }
            QVERIFY(!p->rodando());
            QCOMPARE(p->log().count(QStringLiteral("— iniciado —")), 1);
            QVERIFY(!e->erro());
            QCOMPARE(e->textoAtividade(), std::optional<QString>(QStringLiteral("Servidor local parado")));
        }
        // a new Quilvo (a restart or a self-update's relaunch) keeps it stopped
        {
            auto outro = std::make_unique<AppState>();
            ParadaGarantida paradaDoOutro{outro.get()};
            QVERIFY(outro->paradoPelaPessoa());
            outro->carregarEscopo(0);
            QTest::qWait(1500);
            QVERIFY(!outro->processo()->rodando());
            // the person starts it: it runs, and the choice is forgotten
            outro->iniciarServidorAPedido();
            QTRY_VERIFY_WITH_TIMEOUT(outro->processo()->rodando(), 10000);
            QVERIFY(!outro->paradoPelaPessoa());
            QVERIFY(!AjustesQuilvo().contains(QStringLiteral("servidorParadoPelaPessoa")));
        }
    }

    // A start that cannot happen says why, keeps saying it, and runs no node.
    void subidaImpossivelDizOMotivo_data()
    {
        QTest::addColumn<bool>("pastaExiste");
        QTest::addColumn<QString>("motivo");
        QTest::newRow("sem pasta") << false << QStringLiteral("a pasta do servidor não existe");
        QTest::newRow("sem server.js") << true << QStringLiteral("server.js não está na pasta do servidor");
    }
    void subidaImpossivelDizOMotivo()
    {
        QFETCH(bool, pastaExiste);
        QFETCH(QString, motivo);
        QTemporaryDir raiz;
        const QString pasta = raiz.filePath(QStringLiteral("servidor"));
        if (pastaExiste)
            QVERIFY(QDir().mkpath(pasta));
        auto e = estadoPara(QStringLiteral("http://127.0.0.1:%1").arg(Ambiente::portaLivre()),
                            ServidorLocal::tokenDemo(), true);
        e->setPastaRepo(pasta);
        Avisos avisos(e.get());
        QSignalSpy polls(e.get(), &AppState::pollConcluido);
        e->iniciarPolling(1);
        const QString esperado = QStringLiteral("O servidor local não sobe: ") + motivo + QStringLiteral(".");
        QTRY_VERIFY_WITH_TIMEOUT(e->erro() == std::optional<QString>(esperado), 10000);
        const int antes = int(polls.count());
        QTRY_VERIFY_WITH_TIMEOUT(polls.count() >= antes + 3, 10000);
        QCOMPARE(e->erro(), std::optional<QString>(esperado));
        QVERIFY2(!avisos.lista.contains(religando), qPrintable(avisos.lista.join(" | ")));
        QVERIFY(!e->processo()->rodando());
        QCOMPARE(e->processo()->log().count(QStringLiteral("— iniciado —")), 0);
        // the person's own "Iniciar" gets the same reason at once
        e->iniciarServidorAPedido();
        QTRY_COMPARE_WITH_TIMEOUT(e->erro(), std::optional<QString>(esperado), 5000);
    }

    // A refused login item puts its switch back, and its reason stays
    // through successful polls until the person touches the switch again.
    void itemDeLoginRecusadoVoltaEFica()
    {
        ServidorLocal s;
        QVERIFY(s.iniciar());
        const QString autostart = QStandardPaths::writableLocation(QStandardPaths::ConfigLocation) + "/autostart";
        QDir(autostart).removeRecursively();
        QFile bloqueio(autostart); // a file where the folder should be
        QVERIFY(bloqueio.open(QIODevice::WriteOnly));
        bloqueio.close();
        auto e = estadoPara(s.urlTexto(), ServidorLocal::tokenDemo(), false);
        e->setAbrirComSistema(true);
        QVERIFY(!e->abrirComSistema());
        QVERIFY(e->erroItemDeLogin());
        QSignalSpy polls(e.get(), &AppState::pollConcluido);
        e->iniciarPolling(1);
        QTRY_VERIFY_WITH_TIMEOUT(polls.count() >= 2, 10000);
        QVERIFY(polls.last().at(0).toBool());
        QVERIFY(e->erroItemDeLogin());
        QFile::remove(autostart);
        e->setAbrirComSistema(true);
        QVERIFY(e->abrirComSistema());
        QVERIFY(!e->erroItemDeLogin());
        e->setAbrirComSistema(false);
    }
};

QV_TESTE_SEM_GUI(TesteSupervisao)
#include "tst_supervisao.moc"
