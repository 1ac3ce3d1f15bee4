// The supervisor's control loop (polling, automatic restart, adoption, theme
// sync, first contact) against the stand-in local server and real children.
#include "core/rede/APIClient.h"
#include "Ambiente.h"
#include "EstadoDeTeste.h"
#include "core/supervisao/AjustesQuilvo.h"
#include "core/supervisao/AppState.h"
#include "core/atualizacao/AtualizadorApp.h"
#include "core/supervisao/ServerProcess.h"
#include "core/atualizacao/AtualizadorServidor.h"
#include "Esperar.h"
#include "NuvemDeTeste.h"
#include "ParadaGarantida.h"
#include "plataforma/Plataforma.h"
#include "plataforma/Processos.h"
#include "core/comum/Relogio.h"
#include "ServidorLocal.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <csignal>

using namespace std::chrono_literals;

namespace {

int contar(const QStringList &log, const QString &linha) { return int(log.count(linha)); }

// The state object pointed at `url`, logged in with `token`, nothing started.
std::unique_ptr<AppState> estadoComCatalogo(const QString &url, const QString &token, bool automatico)
{
    auto e = estadoPara(url, token, automatico);
    e->definirCatalogoDeTemas([](const QString &id) {
        return id.startsWith(QLatin1String("theme-")) && id != QLatin1String("theme-inexistente");
    });
    return e;
}

QStringList caminhosPedidos(ServidorLocal &s)
{
    QStringList r;
    for (const QJsonValue &v : s.controleGet(QStringLiteral("requisicoes")).value("requisicoes").toArray())
        r << v.toObject().value("caminho").toString() + "?" + v.toObject().value("token").toString();
    return r;
}

// Peak resident memory of this process so far, in KiB.
long picoDeMemoriaKb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &l : f.readAll().split('\n'))
        if (l.startsWith("VmHWM:"))
            return l.mid(6).trimmed().split(' ').first().toLong();
    return 0;
}

QByteArray lerArquivo(const QString &caminho)
{
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Every notice the state showed, in order (polls overwrite them quickly).
struct Avisos {
    QStringList lista;
    Avisos(AppState *e)
    {
        QObject::connect(e, &AppState::erroChanged, e, [this, e] {
            if (e->erro())
                lista << *e->erro();
        });
    }
};

} // namespace

class TesteControle : public QObject {
    Q_OBJECT

    QTemporaryDir recursos;

private slots:
    void initTestCase()
    {
        QVERIFY(Ambiente::recursosComNodeDoSistema(recursos.path())); // the shipped runtime is the system's node
    }

    void init()
    {
        Relogio::zerar();
        qunsetenv("PORTA");
        qunsetenv("ATRASO_INICIO");
    }

    void pollPedeStatusDepoisPresencaComToken()
    {
        ServidorLocal s;
        QVERIFY(s.iniciar());
        s.controle(QStringLiteral("presenca"),
                   {{"sessoes", QJsonArray{QJsonObject{{"iniciais", "AB"}, {"elemento", "E1"}}}}});
        s.controle(QStringLiteral("requisicoes/limpar"));
        auto e = estadoComCatalogo(s.urlTexto(), ServidorLocal::tokenDemo(), false);
        e->atualizarStatus();
        QTRY_COMPARE(e->sessoes().size(), 1);
        QVERIFY(e->status());
        QVERIFY(!e->erro());
        QCOMPARE(e->estadoIcone(), EstadoIcone::funcionando);
        // no scope loaded yet: the successful poll loads it beside presence
        QTRY_VERIFY(e->escopo());
        QStringList pedidos = caminhosPedidos(s);
        QCOMPARE(pedidos.takeFirst(), QStringLiteral("/api/admin/status?token-demo-gestao"));
        pedidos.sort();
        QCOMPARE(
            pedidos,
            (QStringList{"/api/admin/escopo-disponivel?token-demo-gestao", "/api/admin/presenca?token-demo-gestao"}));
        QCOMPARE(e->sessoes().first().iniciais, QStringLiteral("AB"));
    }

    void falhasDoPollViramFrases()
    {
        ServidorLocal s;
        QVERIFY(s.iniciar());
        auto e = estadoComCatalogo(s.urlTexto(), QStringLiteral("token-que-nao-existe"), false);
        e->atualizarStatus();
        QTRY_VERIFY(e->erro());
        QVERIFY2(e->erro()->startsWith(QStringLiteral("Servidor respondeu 401: ")), qPrintable(*e->erro()));
        QVERIFY(!e->status());

        auto morto = estadoComCatalogo(QStringLiteral("http://127.0.0.1:%1").arg(Ambiente::portaLivre()),
                                       QStringLiteral("t"), false);
        morto->atualizarStatus();
        QTRY_COMPARE(morto->erro(), std::optional<QString>(QStringLiteral("Não consegui falar com o servidor local (conexão recusada).")));
        QCOMPARE(morto->estadoIcone(), EstadoIcone::parado);
        QCOMPARE(morto->textoAtividade(), morto->erro());

        // logged out: no request, status cleared
        morto->setToken(QString());
        morto->atualizarStatus();
        QVERIFY(!morto->status());
    }

    void religaDepoisDeDuasFalhasNoMaximoACada30s()
    {
        const quint16 porta = Ambiente::portaLivre();
        QTemporaryDir pasta;
        QVERIFY(QFile::copy(Ambiente::fonte(QStringLiteral("tests/fixtures/servidor-que-cai/server.js")),
                            pasta.path() + "/server.js"));
        auto e = estadoComCatalogo(QStringLiteral("http://127.0.0.1:%1").arg(porta), QStringLiteral("t"), true);
        e->setPastaRepo(pasta.path());
        ServerProcess *p = e->processo();
        const auto iniciados = [p] { return contar(p->log(), QStringLiteral("— iniciado —")); };
        const auto pollar = [&e] {
            QSignalSpy fim(e.get(), &AppState::pollConcluido);
            e->atualizarStatus();
            QTRY_COMPARE(fim.count(), 1);
        };

        pollar();
        QCOMPARE(e->erro(), std::optional<QString>(QStringLiteral("Não consegui falar com o servidor local (conexão recusada).")));
        QCOMPARE(e->falhasSeguidasDeStatus(), 1);
        QCOMPARE(iniciados(), 0);

        pollar();
        QTRY_COMPARE(iniciados(), 1);
        QCOMPARE(
            e->erro(),
            std::optional<QString>(QStringLiteral("O servidor local parou de responder — subindo de novo sozinho…")));
        QTRY_VERIFY(!p->rodando()); // the fixture dies at once

        // two more failures within 30 s: no restart, the count keeps growing
        pollar();
        QCOMPARE(e->falhasSeguidasDeStatus(), 1);
        pollar();
        QCOMPARE(e->falhasSeguidasDeStatus(), 2);
        QTest::qWait(300);
        QCOMPARE(iniciados(), 1);

        Relogio::avancar(31s);
        pollar();
        QTRY_COMPARE(iniciados(), 2);
        QCOMPARE(e->falhasSeguidasDeStatus(), 0);
    }

    void semInicioAutomaticoNuncaReliga()
    {
        QTemporaryDir pasta;
        QVERIFY(QFile::copy(Ambiente::fonte(QStringLiteral("tests/fixtures/servidor-que-cai/server.js")),
                            pasta.path() + "/server.js"));
        auto e = estadoComCatalogo(QStringLiteral("http://127.0.0.1:%1").arg(Ambiente::portaLivre()),
                                   QStringLiteral("t"), false);
        e->setPastaRepo(pasta.path());
        for (int i = 0; i < 4; ++i) {
            QSignalSpy fim(e.get(), &AppState::pollConcluido);
            e->atualizarStatus();
            QTRY_COMPARE(fim.count(), 1);
            Relogio::avancar(31s);
        }
        QVERIFY(e->erro());
        QVERIFY(e->processo()->log().isEmpty());
        QCOMPARE(e->falhasSeguidasDeStatus(), 0);
    }

    void adotaServidorQueJaResponde()
    {
        ServidorLocal s;
        QVERIFY(s.iniciar());
        auto e = estadoComCatalogo(s.urlTexto(), ServidorLocal::tokenDemo(), true);
        QSignalSpy adotado(e.get(), &AppState::servidorAdotadoChanged);
        e->iniciarServidor();
        QVERIFY(e->subindo());
        e->iniciarServidor(); // a second start while the first runs does nothing
        QTRY_VERIFY(e->servidorAdotado());
        QVERIFY(!e->subindo());
        e->iniciarServidor();
        QTRY_VERIFY(!e->subindo());
        const QString linha = QStringLiteral("— já havia um servidor no ar nesta porta: adotado, não subo outro —");
        QCOMPARE(contar(e->processo()->log(), linha), 1);
        QVERIFY(!e->processo()->rodando());
        QVERIFY(!e->processo()->log().contains(QStringLiteral("— iniciado —")));

        // stopping an adopted server goes through its port
        e->pararServidor();
        QVERIFY(!e->servidorAdotado());
        QVERIFY(e->processo()->log().last().startsWith(
            QStringLiteral("— servidor adotado (pid %1) parado —").arg(s.pid())));
        QVERIFY(s.esperarFim(5000) >= 0);
    }

    void naoMataQuemNaoEhServidor()
    {
        // something else answers netinfo on the port: adopted, never signalled
        QTcpServer estranho;
        QVERIFY(estranho.listen(QHostAddress::LocalHost, 0));
        connect(&estranho, &QTcpServer::newConnection, &estranho, [&estranho] {
            QTcpSocket *c = estranho.nextPendingConnection();
            connect(c, &QTcpSocket::readyRead, c, [c] {
                c->readAll();
                c->write("HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\n{}");
                c->disconnectFromHost();
            });
        });
        auto e = estadoComCatalogo(QStringLiteral("http://127.0.0.1:%1").arg(estranho.serverPort()),
                                   QStringLiteral("t"), true);
        e->iniciarServidor();
        QTRY_VERIFY(e->servidorAdotado());
        e->pararServidor();
        QCOMPARE(e->processo()->log().last(),
                 QStringLiteral("— nada nosso escutando a porta %1 —").arg(estranho.serverPort()));
        QVERIFY(estranho.isListening());
    }

    void carregarEscopoEsperaOServidorSubir()
    {
        const quint16 porta = Ambiente::portaLivre();
        QTemporaryDir pasta;
        QVERIFY(ServidorLocal::copiarPacote(pasta.path()));
        qputenv("PORTA", QByteArray::number(porta));
        qputenv("ATRASO_INICIO", "3000");
        auto e = estadoComCatalogo(QStringLiteral("http://127.0.0.1:%1").arg(porta), ServidorLocal::tokenDemo(), true);
        e->setPastaRepo(pasta.path());
        e->carregarEscopo(6);
        QTRY_VERIFY(e->processo()->rodando());
        QTRY_COMPARE_WITH_TIMEOUT(e->erro(), std::optional<QString>(QStringLiteral("Conectando ao servidor local…")),
                                  3000);
        QTRY_VERIFY_WITH_TIMEOUT(e->escopo(), 15000);
        QVERIFY(!e->erro());
        QVERIFY(e->timerStatus());
        QCOMPARE(e->timerStatus()->interval(), 10000);
        QTRY_VERIFY(e->status());
        qunsetenv("PORTA");
        qunsetenv("ATRASO_INICIO");
        e->pararServidor();
        QTRY_VERIFY_WITH_TIMEOUT(!e->processo()->rodando(), 5000);
    }

    void carregarEscopoSemServidorMostraAFalha()
    {
        auto e = estadoComCatalogo(QStringLiteral("http://127.0.0.1:%1").arg(Ambiente::portaLivre()),
                                   QStringLiteral("t"), false);
        e->carregarEscopo(6);
        QTRY_COMPARE(e->erro(), std::optional<QString>(QStringLiteral("Não consegui falar com o servidor local (conexão recusada).")));
        // polling runs anyway, from the next tick on
        QVERIFY(e->timerStatus());
        QCOMPARE(e->timerStatus()->interval(), 10000);
        QVERIFY(!e->pollEmVoo());
    }

    // A server that needs longer than the first contact's six tries is still
    // found: the poll sees it and loads the token's scope.
    void servidorLentoEhPolladoECarregaOEscopo()
    {
        const quint16 porta = Ambiente::portaLivre();
        QTemporaryDir pasta;
        QVERIFY(ServidorLocal::copiarPacote(pasta.path()));
        qputenv("PORTA", QByteArray::number(porta));
        qputenv("ATRASO_INICIO", "12000");
        auto e = estadoComCatalogo(QStringLiteral("http://127.0.0.1:%1").arg(porta), ServidorLocal::tokenDemo(), true);
        ParadaGarantida parada{e.get()};
        e->setPastaRepo(pasta.path());
        e->carregarEscopo(6);
        QTRY_VERIFY(e->processo()->rodando());
        const qint64 pid = e->processo()->pidAtual();
        // the six tries run out first
        QTRY_COMPARE_WITH_TIMEOUT(
            e->erro(), std::optional<QString>(QStringLiteral("Não consegui falar com o servidor local (conexão recusada).")), 20000);
        QVERIFY(!e->escopo());
        QVERIFY(e->timerStatus());
        QTRY_VERIFY_WITH_TIMEOUT(e->escopo(), 40000);
        QTRY_VERIFY(e->status());
        QVERIFY(!e->erro());
        QCOMPARE(e->processo()->pidAtual(), pid); // the same child, never restarted
        QCOMPARE(e->processo()->log().count(QStringLiteral("— iniciado —")), 1);
    }

    // Our child stops answering anything (SIGSTOP): a minute of complete
    // silence later, and not before, it is stopped and started again.
    void filhoTravadoReligadoDepoisDeUmMinuto()
    {
        const quint16 porta = Ambiente::portaLivre();
        QTemporaryDir pasta;
        QVERIFY(ServidorLocal::copiarPacote(pasta.path()));
        qputenv("PORTA", QByteArray::number(porta));
        auto e = estadoComCatalogo(QStringLiteral("http://127.0.0.1:%1").arg(porta), ServidorLocal::tokenDemo(), true);
        ParadaGarantida parada{e.get()};
        Avisos avisos(e.get());
        e->setPastaRepo(pasta.path());
        ServerProcess *p = e->processo();
        e->iniciarServidor();
        QTRY_VERIFY(p->rodando());
        const qint64 travado = p->pidAtual();
        e->iniciarPolling(1);
        QTRY_VERIFY_WITH_TIMEOUT(e->status(), 15000);

        QVERIFY(Processos::sinalizar(travado, SIGSTOP));
        QTRY_VERIFY_WITH_TIMEOUT(e->pollEmVoo(), 5000);
        const QDateTime desde = *e->ultimoSinalDeVida();
        const auto silencio = [&desde] { return desde.msecsTo(Relogio::agora()); };
        // 50 s of silence: ticks probe and wait, nothing is signalled
        Relogio::avancar(std::chrono::milliseconds(50000 - silencio()));
        QTest::qWait(2500);
        QVERIFY2(silencio() < AppState::esperaPorFilhoTravadoMs, qPrintable(QString::number(silencio())));
        QVERIFY(!p->log().contains(QStringLiteral("— parado —")));
        QCOMPARE(p->pidAtual(), travado);
        QVERIFY(
            !avisos.lista.contains(QStringLiteral("O servidor local parou de responder — subindo de novo sozinho…")));
        QVERIFY(e->status()); // the last status stays while the answer is overdue

        Relogio::avancar(std::chrono::milliseconds(AppState::esperaPorFilhoTravadoMs + 1000 - silencio()));
        QTRY_VERIFY_WITH_TIMEOUT(p->log().contains(QStringLiteral("— parado —")), 15000);
        QVERIFY(
            avisos.lista.contains(QStringLiteral("O servidor local parou de responder — subindo de novo sozinho…")));
        QTRY_VERIFY_WITH_TIMEOUT(!Processos::estaVivo(travado), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(p->rodando() && p->pidAtual() != travado, 15000);
        QTRY_VERIFY_WITH_TIMEOUT(e->status(), 15000);
        QCOMPARE(p->log().count(QStringLiteral("— iniciado —")), 2);
        QVERIFY(e->ultimaSubidaAutomatica());
    }

    void temaDoServidorSeguidoComGuardaDe5s()
    {
        ServidorLocal s;
        QVERIFY(s.iniciar());
        auto e = estadoComCatalogo(s.urlTexto(), ServidorLocal::tokenDemo(), false);
        const auto pollar = [&e] {
            QSignalSpy fim(e.get(), &AppState::pollConcluido);
            e->atualizarStatus();
            QTRY_COMPARE(fim.count(), 1);
        };

        s.controle(QStringLiteral("status"), {{"tema", "theme-ocean"}});
        pollar();
        QCOMPARE(e->temaId(), QStringLiteral("theme-ocean"));
        QCOMPARE(AjustesQuilvo().value("tema").toString(), QStringLiteral("theme-ocean"));

        // a local choice is posted to the server and wins for 5 seconds
        e->escolherTema(QStringLiteral("theme-cinema"));
        s.controle(QStringLiteral("status"), {{"tema", QJsonValue(QJsonValue::Null)}});
        QTRY_VERIFY(caminhosPedidos(s).contains(QStringLiteral("/api/local/tema?token-demo-gestao")));
        s.controle(QStringLiteral("status"), {{"tema", "theme-brasil"}});
        pollar();
        QCOMPARE(e->temaId(), QStringLiteral("theme-cinema"));
        Relogio::avancar(6s);
        pollar();
        QCOMPARE(e->temaId(), QStringLiteral("theme-brasil"));

        s.controle(QStringLiteral("status"), {{"tema", "theme-inexistente"}});
        pollar();
        QCOMPARE(e->temaId(), QStringLiteral("theme-brasil"));
    }

    void mudancaDeBuildMostraAtualizandoPor4s()
    {
        ServidorLocal s;
        QVERIFY(s.iniciar());
        auto e = estadoComCatalogo(s.urlTexto(), ServidorLocal::tokenDemo(), false);
        e->atualizarStatus();
        QTRY_VERIFY(e->status());
        QVERIFY(!e->atualizandoAgora());
        s.controle(QStringLiteral("status"), {{"build", "novo-99"}});
        e->atualizarStatus();
        QTRY_VERIFY(e->atualizandoAgora());
        QCOMPARE(e->estadoIcone(), EstadoIcone::atualizando);
        QCOMPARE(e->textoAtividade(), std::optional<QString>(QStringLiteral("Atualizando para a geração mais nova…")));
        QTest::qWait(3000);
        QVERIFY(e->atualizandoAgora());
        QTRY_VERIFY_WITH_TIMEOUT(!e->atualizandoAgora(), 2500);
    }

    void atualizacaoProntaSoComSetOcioso()
    {
        ServidorLocal s;
        QVERIFY(s.iniciar());
        auto e = estadoComCatalogo(s.urlTexto(), ServidorLocal::tokenDemo(), false);
        e->atualizadorApp()->definirEtapa({Etapa::Caso::pronta, QStringLiteral("Quilvo 42")});
        const auto pollar = [&e] {
            QSignalSpy fim(e.get(), &AppState::pollConcluido);
            e->atualizarStatus();
            QTRY_COMPARE(fim.count(), 1);
        };
        s.controle(QStringLiteral("status"), {{"ocioso", false}});
        pollar();
        s.controle(QStringLiteral("status"), {{"ocioso", QJsonValue(QJsonValue::Null)}});
        pollar();
        QCOMPARE(e->atualizadorApp()->pedidosDeInstalacao, 0);
        QCOMPARE(e->estadoIcone(), EstadoIcone::atualizacaoPendente);
        s.controle(QStringLiteral("status"), {{"ocioso", true}});
        pollar();
        QCOMPARE(e->atualizadorApp()->pedidosDeInstalacao, 1);

        // a failed poll with no child of ours installs too
        s.parar();
        e->atualizarStatus();
        QTRY_COMPARE(e->atualizadorApp()->pedidosDeInstalacao, 2);
    }

    // A child that answers, even with a refusal, is not hung.
    void filhoQueRecusaNaoEhReligado()
    {
        const quint16 porta = Ambiente::portaLivre();
        QTemporaryDir pasta;
        QVERIFY(ServidorLocal::copiarPacote(pasta.path()));
        qputenv("PORTA", QByteArray::number(porta));
        auto e = estadoComCatalogo(QStringLiteral("http://127.0.0.1:%1").arg(porta),
                                   QStringLiteral("token-que-nao-existe"), true);
        ParadaGarantida parada{e.get()};
        e->setPastaRepo(pasta.path());
        e->iniciarServidor();
        QTRY_VERIFY(e->processo()->rodando());
        const auto pollar = [&e] {
            QSignalSpy fim(e.get(), &AppState::pollConcluido);
            QTRY_VERIFY_WITH_TIMEOUT(!e->pollEmVoo(), 15000);
            e->atualizarStatus();
            QTRY_VERIFY_WITH_TIMEOUT(fim.count() >= 1, 15000);
        };
        const auto recusado = [&e] {
            return e->erro() && e->erro()->startsWith(QStringLiteral("Servidor respondeu 401"));
        };
        // first it has to come up and answer
        QElapsedTimer subida;
        subida.start();
        do
            pollar();
        while (!recusado() && subida.elapsed() < 20000);
        QVERIFY(recusado());
        for (int i = 0; i < 3; ++i) {
            Relogio::avancar(61s);
            pollar();
            QVERIFY(recusado());
        }
        QVERIFY(!e->processo()->log().contains(QStringLiteral("— parado —")));
        QCOMPARE(e->processo()->log().count(QStringLiteral("— iniciado —")), 1);
    }

    // A hung status holds at most one request; an administrative action is
    // answered in its own time meanwhile.
    void statusTravadoNaoAtrasaAcoes()
    {
        ServidorLocal s;
        QVERIFY(s.iniciar());
        s.controle(QStringLiteral("travar"), {{"ativo", true}, {"caminho", "/api/admin/status"}});
        s.controle(QStringLiteral("requisicoes/limpar"));
        auto e = estadoComCatalogo(s.urlTexto(), ServidorLocal::tokenDemo(), false);
        e->definirPrazoDoStatus(3s);
        e->iniciarPolling(2);
        for (int i = 0; i < 20; ++i) {
            e->atualizarStatus(); // ticks while one runs do nothing
            QTest::qWait(10);
        }
        QVERIFY(e->pollEmVoo());
        const auto statusPedidos = [&s] {
            int n = 0;
            for (const QString &c : caminhosPedidos(s))
                n += c.startsWith(QLatin1String("/api/admin/status?")) ? 1 : 0;
            return n;
        };
        QCOMPARE(statusPedidos(), 1);

        // the poll gives up by its deadline and the next tick asks again
        QSignalSpy fim(e.get(), &AppState::pollConcluido);
        QTRY_VERIFY_WITH_TIMEOUT(fim.count() >= 1, 8000);
        QCOMPARE(fim.first().at(0).toBool(), false);
        // "netinfo" answered meanwhile: slow, not unreachable
        QCOMPARE(e->erro(), std::optional<QString>(QStringLiteral("O servidor local está demorando para responder.")));
        QTRY_COMPARE_WITH_TIMEOUT(statusPedidos(), 2, 8000);

        // six more polls' worth of time: an action still goes through at once
        QTest::qWait(100);
        const APIClient api{s.url()};
        QElapsedTimer t;
        t.start();
        const ResultadoVazio r = esperar(api.criarNucleo(ServidorLocal::tokenDemo(), QStringLiteral("Núcleo Rápido")));
        QVERIFY2(r.ok(), qPrintable(r.ok() ? QString() : r.falha().descricao()));
        QVERIFY2(t.elapsed() < 5000, qPrintable(QString::number(t.elapsed())));
        QVERIFY(statusPedidos() <= 4);
    }

    // A server that trickles one byte a second, or sends far too much: the
    // poll ends by its deadline, the big answer is refused without being
    // held in memory.
    void pollDeServidorQueGotejaOuTransborda()
    {
        ServidorLocal s;
        QVERIFY(s.iniciar());
        auto e = estadoComCatalogo(s.urlTexto(), ServidorLocal::tokenDemo(), false);

        s.controle(QStringLiteral("gotejar"), {{"intervaloMs", 200}});
        e->definirPrazoDoStatus(3s);
        e->iniciarPolling(2);
        QSignalSpy fim(e.get(), &AppState::pollConcluido);
        QTRY_VERIFY_WITH_TIMEOUT(fim.count() >= 1, 6000);
        QCOMPARE(fim.first().at(0).toBool(), false);
        QVERIFY(!e->status());
        QCOMPARE(e->erro(), std::optional<QString>(QStringLiteral("O servidor local está demorando para responder.")));

        // 200 MiB, chunked (no size announced), and 50 MiB with its size
        s.controle(QStringLiteral("gotejar"), {{"intervaloMs", 0}});
        QTRY_VERIFY(!e->pollEmVoo());
        e->iniciarPolling(30);
        QTRY_VERIFY_WITH_TIMEOUT(!e->pollEmVoo(), 10000);
        const long antes = picoDeMemoriaKb();
        for (const QJsonObject &enorme : {QJsonObject{{"mb", 200}, {"semTamanho", true}}, QJsonObject{{"mb", 50}}}) {
            s.controle(QStringLiteral("enorme"), enorme);
            QSignalSpy outro(e.get(), &AppState::pollConcluido);
            QTRY_VERIFY(!e->pollEmVoo());
            e->atualizarStatus();
            QTRY_VERIFY_WITH_TIMEOUT(outro.count() >= 1, 20000);
            QCOMPARE(outro.first().at(0).toBool(), false);
            QCOMPARE(
                e->erro(),
                std::optional<QString>(QStringLiteral("A resposta do servidor local passou de 4 MiB e foi recusada.")));
        }
        const long crescimento = picoDeMemoriaKb() - antes;
        QVERIFY2(crescimento < 40 * 1024, qPrintable(QStringLiteral("peak RSS grew by %1 KiB").arg(crescimento)));

        // back to normal answers
        s.controle(QStringLiteral("enorme"), {{"mb", 0}});
        e->atualizarStatus();
        QTRY_VERIFY(e->status());
    }

    // A managed installation asks the cloud beside the poll: a cloud that
    // takes 5 s never delays status and presence, and a failing cloud is not
    // asked again on every poll.
    void nuvemLentaNaoAtrasaOPoll()
    {
        NuvemDeTeste nuvem;
        QVERIFY2(nuvem.iniciar(), qPrintable(nuvem.saida()));
        nuvem.apontarAmbiente();
        ServidorLocal s;
        QVERIFY(s.iniciar());
        s.controle(QStringLiteral("presenca"), {{"sessoes", QJsonArray{QJsonObject{{"iniciais", "AB"}}}}});
        auto e = estadoComCatalogo(s.urlTexto(), ServidorLocal::tokenDemo(), false);
        // the editor sync (every 600 s) reads the same "/netinfo": let it
        // have its turn now, then count from zero
        e->atualizadorServidor().sincronizarEditorEmSegundoPlano();
        QTRY_VERIFY(!e->atualizadorServidor().estado().baixandoEditor);
        nuvem.controlar(QStringLiteral("zerar"));
        e->setPastaRepo(Plataforma::pastaServidorGerenciada());
        QVERIFY(AtualizadorServidor::ehInstalacaoGerenciada(e->pastaRepo()));
        qint64 ms = 0;
        const auto pollar = [&e, &ms] {
            QSignalSpy fim(e.get(), &AppState::pollConcluido);
            QElapsedTimer t;
            t.start();
            e->atualizarStatus();
            QTRY_VERIFY_WITH_TIMEOUT(fim.count() >= 1, 10000);
            ms = t.elapsed();
        };

        nuvem.controlar(QStringLiteral("lento"), {{"ms", 5000}});
        pollar();
        QCOMPARE(e->sessoes().size(), 1);
        QVERIFY2(ms < 3000, qPrintable(QString::number(ms))); // the cloud alone takes 5 s
        QTRY_COMPARE_WITH_TIMEOUT(nuvem.contagem(QStringLiteral("/netinfo")), 1, 10000);
        // while that check runs, polls do not start another one
        pollar();
        QTest::qWait(5500);
        QCOMPARE(nuvem.contagem(QStringLiteral("/netinfo")), 1);

        // a cloud that refuses: asked once, then left alone for a while (the
        // HTTP stack may resend a request once on a dropped connection, so
        // counts are compared once each check has ended)
        QTRY_VERIFY_WITH_TIMEOUT(!e->verificandoNuvem(), 10000);
        nuvem.controlar(QStringLiteral("lento"), {{"ms", 0}});
        nuvem.controlar(QStringLiteral("sumir"), {{"modo", "fechado"}});
        Relogio::avancar(1s);
        pollar();
        QTRY_VERIFY_WITH_TIMEOUT(nuvem.contagem(QStringLiteral("/netinfo")) > 1, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!e->verificandoNuvem(), 10000);
        const int depoisDaFalha = nuvem.contagem(QStringLiteral("/netinfo"));
        for (int i = 0; i < 3; ++i)
            pollar();
        QVERIFY(!e->verificandoNuvem());
        QCOMPARE(nuvem.contagem(QStringLiteral("/netinfo")), depoisDaFalha);
        Relogio::avancar(31s);
        pollar();
        QTRY_VERIFY_WITH_TIMEOUT(nuvem.contagem(QStringLiteral("/netinfo")) > depoisDaFalha, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!e->verificandoNuvem(), 10000);
        const int depoisDaSegunda = nuvem.contagem(QStringLiteral("/netinfo"));
        // the pause grows: 30 s later it is still too soon
        Relogio::avancar(31s);
        pollar();
        QVERIFY(!e->verificandoNuvem());
        QCOMPARE(nuvem.contagem(QStringLiteral("/netinfo")), depoisDaSegunda);
        qunsetenv("QUILVO_NUVEM_URL");
    }

    // A build announced while the set is busy waits for a poll that says
    // the set is idle; the server is not touched meanwhile.
    void buildNovaSoComSetOcioso()
    {
        NuvemDeTeste nuvem;
        QVERIFY2(nuvem.iniciar(), qPrintable(nuvem.saida()));
        nuvem.apontarAmbiente();
        const QString gerenciada = Plataforma::pastaServidorGerenciada();
        QDir(gerenciada).removeRecursively();
        const quint16 porta = Ambiente::portaLivre();
        qputenv("PORTA", QByteArray::number(porta));
        auto e = estadoComCatalogo(QStringLiteral("http://127.0.0.1:%1").arg(porta), ServidorLocal::tokenDemo(), true);
        ParadaGarantida parada{e.get()};
        Avisos avisos(e.get());
        QVERIFY(AtualizadorServidor::ehInstalacaoGerenciada(e->pastaRepo()));
        const auto pollar = [&e] {
            QSignalSpy fim(e.get(), &AppState::pollConcluido);
            QTRY_VERIFY_WITH_TIMEOUT(!e->pollEmVoo(), 10000);
            e->atualizarStatus();
            QTRY_VERIFY_WITH_TIMEOUT(fim.count() >= 1, 10000);
        };
        e->carregarEscopo(6);
        QTRY_VERIFY_WITH_TIMEOUT(e->escopo(), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(e->status(), 10000);
        const qint64 pid = e->processo()->pidAtual();
        QVERIFY(pid > 0);
        const QByteArray build = lerArquivo(gerenciada + QStringLiteral("/BUILD"));

        QVERIFY(!ServidorLocal::controlarNaPorta(porta, QStringLiteral("status"), {{"ocioso", false}}).isEmpty());
        nuvem.controlar(QStringLiteral("anunciar"), {{"build", "41"}});
        for (int i = 0; i < 3; ++i) {
            pollar();
            Relogio::avancar(31s);
        }
        QTest::qWait(500);
        QCOMPARE(nuvem.contagem(QStringLiteral("/pacote-servidor-local.tar.gz")), 1);
        QCOMPARE(lerArquivo(gerenciada + QStringLiteral("/BUILD")), build);
        QCOMPARE(e->processo()->pidAtual(), pid);
        QVERIFY(!avisos.lista.contains(QStringLiteral("Atualizado para 41")));

        QVERIFY(!ServidorLocal::controlarNaPorta(porta, QStringLiteral("status"), {{"ocioso", true}}).isEmpty());
        pollar();
        QTRY_VERIFY_WITH_TIMEOUT(avisos.lista.contains(QStringLiteral("Atualizado para 41")), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(e->processo()->rodando() && e->processo()->pidAtual() != pid, 20000);
        QCOMPARE(lerArquivo(gerenciada + QStringLiteral("/BUILD")).split('\n').value(0).trimmed(), QByteArray("41"));
        qunsetenv("QUILVO_NUVEM_URL");
    }

    // Quilvo killed with SIGKILL runs no code at all; the server it started
    // (here through a shell, so node is a grandchild) still goes with it.
    void quilvoMortoNaoDeixaServidor_data()
    {
        QTest::addColumn<bool>("porShell");
        QTest::newRow("shipped runtime") << false;
        QTest::newRow("runtime behind a shell") << true;
    }
    void quilvoMortoNaoDeixaServidor()
    {
#ifndef QV_QUILVO
        QSKIP("the quilvo executable is not part of this build");
#else
        QFETCH(bool, porShell);
        QTemporaryDir raiz;
        for (const char *sub : {"home", "data", "config", "state", "cache", "recursos/runtime"})
            QVERIFY(QDir(raiz.path()).mkpath(QString::fromLatin1(sub)));
        const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
        const QString runtime = raiz.filePath(QStringLiteral("recursos/runtime/node"));
        if (porShell) {
            QFile f(runtime);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QStringLiteral("#!/bin/sh\n'%1' \"$@\"\n").arg(node).toUtf8());
            f.close();
            f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
        } else {
            QVERIFY(QFile::link(node, runtime));
        }
        // a hand-picked server folder and a logged-in person, as after a login
        const QString pasta = raiz.filePath(QStringLiteral("servidor"));
        QVERIFY(ServidorLocal::copiarPacote(pasta));
        const quint16 porta = Ambiente::portaLivre();
        const QString url = QStringLiteral("http://127.0.0.1:%1").arg(porta);
        QVERIFY(QDir(raiz.path()).mkpath(QStringLiteral("data/VarkeloLocal")));
        QFile token(raiz.filePath(QStringLiteral("data/VarkeloLocal/token")));
        QVERIFY(token.open(QIODevice::WriteOnly));
        token.write(ServidorLocal::tokenDemo().toUtf8());
        token.close();
        token.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        QVERIFY(QDir(raiz.path()).mkpath(QStringLiteral("config/Quilvo")));
        QFile conf(raiz.filePath(QStringLiteral("config/Quilvo/Quilvo.conf")));
        QVERIFY(conf.open(QIODevice::WriteOnly));
        conf.write(QStringLiteral("[General]\nbaseURL=%1\npastaRepo=%2\n").arg(url, pasta).toUtf8());
        conf.close();

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *v : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME"}) {
            const QString nome = QString::fromLatin1(v);
            const QString sub =
                nome == QLatin1String("HOME") ? QStringLiteral("home") : nome.mid(4).chopped(5).toLower();
            env.insert(nome, raiz.filePath(sub));
        }
        env.insert(QStringLiteral("QUILVO_RECURSOS"), raiz.filePath(QStringLiteral("recursos")));
        env.insert(QStringLiteral("PORTA"), QString::number(porta));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("QUILVO_NUVEM_URL"), QStringLiteral("http://127.0.0.1:9"));
        env.remove(QStringLiteral("QUILVO_BANCADA_TOKEN"));
        QProcess quilvo;
        quilvo.setProcessEnvironment(env);
        quilvo.setProcessChannelMode(QProcess::MergedChannels);
        quilvo.start(QStringLiteral(QV_QUILVO), {QStringLiteral("--narrar")});
        QVERIFY(quilvo.waitForStarted(10000));

        // Quilvo starts its server and polls it
        std::optional<qint32> servidor;
        QTRY_VERIFY_WITH_TIMEOUT((servidor = ServerProcess::pidEscutando(porta)).has_value(), 30000);
        const QString comando = ServerProcess::comandoDe(*servidor).value_or(QString());
        QVERIFY2(comando.contains(QStringLiteral("server.js")), qPrintable(comando));

        ::kill(pid_t(quilvo.processId()), SIGKILL);
        QVERIFY(quilvo.waitForFinished(5000));
        QTRY_VERIFY_WITH_TIMEOUT(!Processos::estaVivo(*servidor), 6000);
        QTRY_VERIFY_WITH_TIMEOUT(ServerProcess::pidEscutando(porta) != servidor, 2000);
#endif
    }
};

QV_TESTE_SEM_GUI(TesteControle)
#include "tst_controle.moc"
