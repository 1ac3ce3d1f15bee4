// The panel client against the real panel stand-in over loopback: entering,
// the session cookie, the refresh, the live feeds (whole, cut, hostile) and
// the conversation.
#include "Ambiente.h"
#include "Esperar.h"
#include "core/painel/ModeloTerminal.h"
#include "PainelDeTeste.h"
#include "core/painel/PainelRemoto.h"
#include "core/rede/Rede.h"
#include "core/comum/Relogio.h"

#include <QAbstractItemModelTester>
#include <QJsonArray>
#include <QNetworkAccessManager>
#include <QNetworkCookieJar>
#include <QSignalSpy>
#include <QTcpServer>
#include <QtTest>

using namespace std::chrono_literals;

namespace {
// Pacing shared by most tests, passed as the Ritmo of every client that novo builds without its
// own. The comment at the 600 ms wait in leituraSemFluxos counts that wait as two reconnection
// pauses, which matches the middle value 300. Tests that need slower or faster pacing pass their
// own Ritmo instead.
const PainelRemoto::Ritmo rapido{30000, 300, 90000};

// Builds one terminal line in the shape the live feed carries. The default timestamp has a
// millisecond fraction and a Z zone, so it parses exactly, as the dataDoProtocolo rows show. The
// text is derived from the id: linhaJson(4) gives tipo "saida" and texto "linha 4".
QJsonObject linhaJson(int id, const QString &tipo = QStringLiteral("saida"), const QString &em = {})
{
    return {{QStringLiteral("id"), id},
            {QStringLiteral("em"), em.isEmpty() ? QStringLiteral("2026-03-01T14:05:09.120Z") : em},
            {QStringLiteral("tipo"), tipo},
            {QStringLiteral("texto"), QStringLiteral("linha %1").arg(id)}};
}

QJsonObject lote(std::initializer_list<QJsonObject> linhas)
{
    QJsonArray a;
    for (const auto &l : linhas)
        a.append(l);
    return {{QStringLiteral("linhas"), a}};
}

// Lists the ids of the client's current lines in their stored order, so feed tests can compare
// whole results in one QCOMPARE.
QList<qint64> ids(const PainelRemoto &p)
{
    QList<qint64> r;
    for (const auto &l : p.linhas())
        r.append(l.id);
    return r;
}
} // namespace

// One PainelDeTeste serves every test in the class. It is started once in initTestCase and reset
// in init, so tests share the process but not its state.
class TstPainelRemoto : public QObject {
    Q_OBJECT
    PainelDeTeste servico;

    // Each client is aimed at the service root plus an optional suffix. The suffix "/painel"
    // exercises a base address that carries a path.
    std::unique_ptr<PainelRemoto> novo(const QString &sufixo = {}, PainelRemoto::Ritmo r = rapido)
    {
        return std::make_unique<PainelRemoto>(QUrl(servico.url() + sufixo), r);
    }
    // Enters and waits until both live streams are open.
    void entrarComFluxos(PainelRemoto &p)
    {
        // esperar blocks until the entry task finishes. The two live streams open after that,
        // which is why the next step polls for them.
        esperar(p.entrar(PainelDeTeste::tokenAdmin()));
        QCOMPARE(p.situacao().caso, Situacao::Caso::dentro);
        // Polls the service's own count of open terminal and panel streams, for up to 10 seconds.
        // Tests that push feed data must wait here, or their data would be written before any
        // stream is listening.
        QTRY_VERIFY_WITH_TIMEOUT(
            servico.controlar(QStringLiteral("estado")).value(QStringLiteral("terminais")).toInt() == 1
                && servico.controlar(QStringLiteral("estado")).value(QStringLiteral("paineis")).toInt() == 1,
            10000);
    }

private slots:
    // Starts the service once for the whole class. On failure, the service's output becomes the
    // message.
    void initTestCase() { QVERIFY2(servico.iniciar(), qPrintable(servico.saida())); }

    // Runs before every test. The order matters: pending deletes go first, then the service reset,
    // then a fresh cookie jar on the shared network manager, then the clock reset.
    void init()
    {
        // The replies the previous test's sessions left go now, before the
        // log is cleared.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Returns the service to its starting state, so canned answers, limits and the request log
        // of the last test don't leak into this one.
        servico.controlar(QStringLiteral("restaurar"));
        // Every test starts without the cookies of the one before.
        Rede::gerenciador()->setCookieJar(new QNetworkCookieJar);
        Relogio::zerar();
    }

    // Rows for address parsing. An empty variable and one that is not an address both fall back to
    // the default address. A base with a path is kept exactly as given, with no trailing slash
    // added.
    void endereco_data()
    {
        QTest::addColumn<QByteArray>("variavel");
        QTest::addColumn<QString>("esperado");
        QTest::newRow("ausente") << QByteArray() << QStringLiteral("https://painel.varkelo.app");
        QTest::newRow("não é endereço") << QByteArray("nada disso") << QStringLiteral("https://painel.varkelo.app");
        QTest::newRow("com caminho, sem barra acrescida")
            << QByteArray("http://127.0.0.1:9/painel") << QStringLiteral("http://127.0.0.1:9/painel");
    }
    void endereco()
    {
        QFETCH(QByteArray, variavel);
        QFETCH(QString, esperado);
        // enderecoDe takes the raw bytes of the variable, so an empty QByteArray covers the case
        // where the variable is absent.
        QCOMPARE(PainelRemoto::enderecoDe(variavel).toString(), esperado);
    }

    void caminhosComBaseComCaminho()
    {
        PainelRemoto p(QUrl(QStringLiteral("http://h:1/painel")));
        QCOMPARE(p.urlDeLeitura(QStringLiteral("/api/eu")).toString(), QStringLiteral("http://h:1/api/eu"));
        QCOMPARE(p.urlAnexada(QStringLiteral("api/ao-vivo")).toString(),
                 QStringLiteral("http://h:1/painel/api/ao-vivo"));
        // A path holding a space and a bare percent sign yields an invalid URL rather than an
        // encoded one, so callers can check isValid.
        QVERIFY(!p.urlDeLeitura(QStringLiteral("/api/conversa?id=a b%")).isValid());

        // Against the service: reads at the root, changes and streams below the path.
        auto q = novo(QStringLiteral("/painel"));
        entrarComFluxos(*q);
        // The entry POST goes under /painel while /api/eu is read at the root. The /api/eu check
        // allows more than one read, because the session may read it again.
        QCOMPARE(servico.contagem(QStringLiteral("POST"), QStringLiteral("/painel/entrar")), 1);
        QVERIFY(servico.contagem(QStringLiteral("GET"), QStringLiteral("/api/eu")) >= 1);
        QCOMPARE(servico.contagem(QStringLiteral("GET"), QStringLiteral("/painel/api/terminal/ao-vivo")), 1);
        QCOMPARE(servico.contagem(QStringLiteral("GET"), QStringLiteral("/painel/api/ao-vivo")), 1);
        q->sair();
        // sair sends its POST without waiting for it, so the count is polled.
        QTRY_COMPARE(servico.contagem(QStringLiteral("POST"), QStringLiteral("/painel/sair")), 1);
    }

    // A failure limit of 0 is what produces the rate-limit message in the 429 row. The "sem token"
    // row expects zero POSTs, because an empty token fails before any request. The two rows that
    // adjust /api/eu let the POST succeed and then break the confirmation step: a 500, or an empty
    // name without mac. Both end in the same "not recognized" error. Compare the eu_data row,
    // where an empty name with mac is accepted.
    void entrada_data()
    {
        QTest::addColumn<QString>("token");
        QTest::addColumn<QJsonObject>("ajuste"); // one canned answer, or none
        QTest::addColumn<int>("limiteDeFalhas");
        QTest::addColumn<QString>("erro"); // empty: ends `dentro`
        QTest::addColumn<int>("posts");
        const QJsonObject nada;
        QTest::newRow("token válido") << PainelDeTeste::tokenAdmin() << nada << 5 << QString() << 1;
        QTest::newRow("sem token") << QString() << nada << 5 << QString::fromUtf8("Este Quilvo ainda não tem token.")
                                   << 0;
        QTest::newRow("401") << QStringLiteral("outro") << nada << 5
                             << QString::fromUtf8("O token deste Quilvo não abre o Painel.") << 1;
        QTest::newRow("429") << PainelDeTeste::tokenAdmin() << nada << 0
                             << QStringLiteral("Muitas tentativas. Espere um minuto.") << 1;
        QTest::newRow("200 e /api/eu falha")
            << PainelDeTeste::tokenAdmin()
            << QJsonObject{{QStringLiteral("caminho"), QStringLiteral("/api/eu")}, {QStringLiteral("status"), 500}} << 5
            << QString::fromUtf8("O Painel não reconheceu a entrada.") << 1;
        QTest::newRow("nome vazio sem mac não confirma")
            << PainelDeTeste::tokenAdmin()
            << QJsonObject{{QStringLiteral("caminho"), QStringLiteral("/api/eu")},
                           {QStringLiteral("status"), 200},
                           {QStringLiteral("corpo"), QJsonObject{{QStringLiteral("nome"), QString()}}}}
            << 5 << QString::fromUtf8("O Painel não reconheceu a entrada.") << 1;
    }
    void entrada()
    {
        QFETCH(QString, token);
        QFETCH(QJsonObject, ajuste);
        QFETCH(int, limiteDeFalhas);
        QFETCH(QString, erro);
        QFETCH(int, posts);
        // The limit and the canned answer must be set before the client exists, because entrar
        // sends its first request at once.
        servico.controlar(QStringLiteral("limite-falhas"), {{QStringLiteral("n"), limiteDeFalhas}});
        if (!ajuste.isEmpty())
            servico.controlar(QStringLiteral("responder"), ajuste);
        auto p = novo();
        // The spy is attached before entrar, so it catches the switch to entrando as well as the
        // outcome. It counts two in every row, including the one that never reaches the network.
        QSignalSpy mudou(p.get(), &PainelRemoto::situacaoMudou);
        esperar(p->entrar(token));
        if (erro.isEmpty()) {
            QCOMPARE(p->situacao().caso, Situacao::Caso::dentro);
            QCOMPARE(p->nome(), QStringLiteral("Ana Demo"));
        } else {
            QCOMPARE(p->situacao(), Situacao::erroCom(erro));
        }
        QCOMPARE(mudou.count(), 2); // entrando, then the outcome
        QCOMPARE(servico.contagem(QStringLiteral("POST"), QStringLiteral("/entrar")), posts);
        // The token travels as a form field, never in the address.
        for (const QJsonValue &r : servico.requisicoes()) {
            const QJsonObject o = r.toObject();
            QVERIFY(!o.value(QStringLiteral("query")).toString().contains(QStringLiteral("token")));
            if (o.value(QStringLiteral("caminho")).toString() == QLatin1String("/entrar")) {
                QCOMPARE(o.value(QStringLiteral("tipo")).toString(),
                         QStringLiteral("application/x-www-form-urlencoded"));
                QVERIFY(o.value(QStringLiteral("corpo")).toObject().value(QStringLiteral("comToken")).toBool());
            }
        }
    }

    // travar makes the service hold its answers, so the entry stays pending while the person
    // leaves.
    void sairDuranteAEntrada()
    {
        // The person leaves while the entry waits for the service: a late
        // answer must not bring the session back.
        auto p = novo();
        servico.controlar(QStringLiteral("travar"), {{QStringLiteral("ativo"), true}});
        auto tarefa = p->entrar(PainelDeTeste::tokenAdmin());
        // entrar returns a pending task and sets entrando at once, before any answer arrives.
        QCOMPARE(p->situacao().caso, Situacao::Caso::entrando);
        p->sair();
        QCOMPARE(p->situacao().caso, Situacao::Caso::fora);
        servico.controlar(QStringLiteral("travar"), {{QStringLiteral("ativo"), false}});
        // Releasing the service lets the held answer arrive and the task finish. The state and the
        // name must still reflect the sair call.
        esperar(std::move(tarefa));
        QCOMPARE(p->situacao().caso, Situacao::Caso::fora);
        QVERIFY(p->nome().isEmpty());
    }

    void semConexao()
    {
        // Listening and then closing frees a port that is known to be unused. Connecting to it
        // should then be refused instead of answered.
        QTcpServer livre;
        QVERIFY(livre.listen(QHostAddress::LocalHost));
        const quint16 porta = livre.serverPort();
        livre.close();
        PainelRemoto p(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(porta)));
        esperar(p.entrar(QStringLiteral("x")));
        QCOMPARE(p.situacao().caso, Situacao::Caso::erro);
        QVERIFY2(p.situacao().texto.startsWith(QString::fromUtf8("Sem conexão com o Painel: ")),
                 qPrintable(p.situacao().texto));
        // The prefix is 26 characters long. A length over 27 therefore means at least two
        // characters of error detail follow it.
        QVERIFY(p.situacao().texto.size() > 27);
    }

    // Shows how /api/eu is read. An empty name with mac true becomes "este computador". A missing
    // papel, or one that is not a string, defaults to "admin". A string papel is kept as is.
    void eu_data()
    {
        QTest::addColumn<QJsonObject>("eu");
        QTest::addColumn<QString>("nome");
        QTest::addColumn<QString>("papel");
        QTest::newRow("nome vazio, mac") << QJsonObject{{QStringLiteral("nome"), QString()},
                                                        {QStringLiteral("mac"), true}}
                                         << QStringLiteral("este computador") << QStringLiteral("admin");
        QTest::newRow("sem papel") << QJsonObject{{QStringLiteral("nome"), QStringLiteral("Zé")}}
                                   << QStringLiteral("Zé") << QStringLiteral("admin");
        QTest::newRow("papel de outro tipo")
            << QJsonObject{{QStringLiteral("nome"), QStringLiteral("Zé")}, {QStringLiteral("papel"), 3}}
            << QStringLiteral("Zé") << QStringLiteral("admin");
        QTest::newRow("leitura") << QJsonObject{{QStringLiteral("nome"), QStringLiteral("Zé")},
                                                {QStringLiteral("papel"), QStringLiteral("leitura")}}
                                 << QStringLiteral("Zé") << QStringLiteral("leitura");
    }
    void eu()
    {
        QFETCH(QJsonObject, eu);
        QFETCH(QString, nome);
        QFETCH(QString, papel);
        // A 200 on /api/eu is canned before the client enters. The empty token then passes,
        // because the session is confirmed without a POST.
        servico.controlar(QStringLiteral("responder"),
                          {{QStringLiteral("caminho"), QStringLiteral("/api/eu")},
                           {QStringLiteral("status"), 200},
                           {QStringLiteral("corpo"), eu}});
        auto p = novo();
        esperar(p->entrar(QString())); // confirmed at once: no POST, no token needed
        QCOMPARE(p->situacao().caso, Situacao::Caso::dentro);
        QCOMPARE(p->nome(), nome);
        QCOMPARE(p->papel(), papel);
        QCOMPARE(servico.contagem(QStringLiteral("POST"), QStringLiteral("/entrar")), 0);
        p->sair();
    }

    // The first client is destroyed at the end of the inner block. Its cookie stays in the jar of
    // the shared network manager, since init replaces the jar per test, not per client.
    void cookieDeUmaEntradaAnterior()
    {
        {
            auto p = novo();
            esperar(p->entrar(PainelDeTeste::tokenAdmin()));
            QCOMPARE(p->situacao().caso, Situacao::Caso::dentro);
            QVERIFY(!p->cookies().isEmpty());
        }
        auto q = novo();
        // An empty token reaches dentro here only through that leftover cookie. The POST count
        // stays at the one request the first client sent.
        esperar(q->entrar(QString()));
        QCOMPARE(q->situacao().caso, Situacao::Caso::dentro);
        QCOMPARE(servico.contagem(QStringLiteral("POST"), QStringLiteral("/entrar")), 1);
        // The cookie rides in the Cookie header only.
        const QJsonArray r = servico.requisicoes();
        // The last logged request is the second client's, and comCookie shows that the service saw
        // the cookie on it.
        QVERIFY(r.last().toObject().value(QStringLiteral("comCookie")).toBool());
    }

    // A session with the leitura role. conferidoEm is polled, because the refresh that fills
    // codigo and the three pontas happens after entry. The third ponta carries no versao.
    void leituraSemFluxos()
    {
        auto p = novo();
        esperar(p->entrar(PainelDeTeste::tokenLeitura()));
        QCOMPARE(p->papel(), QStringLiteral("leitura"));
        QTRY_VERIFY(p->conferidoEm().has_value());
        QCOMPARE(p->codigo(), std::optional<QString>(QStringLiteral("2.4.0")));
        QCOMPARE(p->pontas().size(), 3);
        QCOMPARE(p->pontas().at(2).versao, std::nullopt);
        // The wait leaves time for any stream or reconnection attempt to happen. Then no leitura
        // request may touch the live feeds, pendencias or conversa.
        QTest::qWait(600); // two reconnection pauses
        // This session's requests (a late one of an earlier test's admin
        // session may still arrive on a loaded machine).
        for (const QJsonValue &v : servico.requisicoes()) {
            // Only requests the service tagged with the leitura role are checked.
            if (v.toObject().value(QStringLiteral("papel")).toString() != QLatin1String("leitura"))
                continue;
            const QString c = v.toObject().value(QStringLiteral("caminho")).toString();
            QVERIFY2(!c.contains(QStringLiteral("ao-vivo")) && c != QStringLiteral("/api/pendencias")
                         && !c.startsWith(QStringLiteral("/api/conversa")),
                     qPrintable(c));
        }
    }

    void pontasQueNaoSaoObjetosFicamDeFora()
    {
        // The pontas array mixes a string, a number, a null and an empty array around one object.
        // Only the object survives, and with no versao key its versao is nullopt.
        const QJsonObject ponta{{QStringLiteral("chave"), QStringLiteral("p1")},
                                {QStringLiteral("nome"), QStringLiteral("Ilha")}};
        servico.controlar(QStringLiteral("estado-painel"),
                          {{QStringLiteral("codigo"), QStringLiteral("2.5.0")},
                           {QStringLiteral("pontas"),
                            QJsonArray{QStringLiteral("não é objeto"), ponta, 7, QJsonValue(), QJsonArray{}}}});
        auto p = novo();
        esperar(p->entrar(PainelDeTeste::tokenLeitura()));
        QTRY_COMPARE(p->codigo(), std::optional<QString>(QStringLiteral("2.5.0")));
        QCOMPARE(p->pontas(), (QList<PontaDoPainel>{{QStringLiteral("p1"), QStringLiteral("Ilha"), std::nullopt}}));
        p->sair();
    }

    void pendenciasPorPeso()
    {
        QJsonArray itens;
        // Keys 0 to 4 carry the weights baixo, alto, x, medio and alto. The expected order 1, 4,
        // 2, 3, 0 shows the ranking: both alto items first, in their original order, then the
        // unknown weight x, then medio, then baixo.
        const QStringList pesos{QStringLiteral("baixo"), QStringLiteral("alto"), QStringLiteral("x"),
                                QStringLiteral("medio"), QStringLiteral("alto")};
        for (int i = 0; i < pesos.size(); ++i)
            itens.append(QJsonObject{{QStringLiteral("chave"), QString::number(i)},
                                     {QStringLiteral("quem"), QStringLiteral("voce")},
                                     {QStringLiteral("titulo"), QStringLiteral("t")},
                                     {QStringLiteral("peso"), pesos.at(i)}});
        // An item from "ia" goes to andando, not to pendencias. Without chave it gets a fresh UUID
        // as its id, and with no peso it gets "medio".
        itens.append(
            QJsonObject{{QStringLiteral("quem"), QStringLiteral("ia")},
                        {QStringLiteral("titulo"), QStringLiteral("sem chave")},
                        {QStringLiteral("acao"), QJsonObject{{QStringLiteral("abrir"), QStringLiteral("pd: 9")}}}});
        itens.append(QStringLiteral("não é objeto"));
        servico.controlar(QStringLiteral("pendencias"), {{QStringLiteral("itens"), itens}});
        auto p = novo();
        esperar(p->entrar(PainelDeTeste::tokenAdmin()));
        // Pendencias arrive after entry, so the count is polled. Five, because the "ia" item and
        // the string entry are not among them.
        QTRY_COMPARE(p->pendencias().size(), 5);
        QStringList ordem;
        for (const auto &d : p->pendencias())
            ordem << d.id;
        QCOMPARE(ordem,
                 (QStringList{QStringLiteral("1"), QStringLiteral("4"), QStringLiteral("2"), QStringLiteral("3"),
                              QStringLiteral("0")}));
        QCOMPARE(p->andando().size(), 1); // the entry that is not an object is no item
        QCOMPARE(p->andando().at(0).abrir, std::optional<QString>(QStringLiteral("pd: 9")));
        QCOMPARE(p->andando().at(0).peso, QStringLiteral("medio"));
        QVERIFY(!QUuid::fromString(p->andando().at(0).id).isNull()); // a fresh UUID without `chave`
        p->sair();
    }

    void terminalAoVivo()
    {
        auto p = novo();
        entrarComFluxos(*p);
        // Fractional seconds or the moment of reception; no integer id: dropped.
        const QDateTime antes = QDateTime::currentDateTimeUtc().addSecs(-1);
        QJsonArray a{linhaJson(1),
                     linhaJson(2, QStringLiteral("cmd"), QStringLiteral("2026-03-01T14:05:09Z")),
                     QJsonObject{{QStringLiteral("id"), QStringLiteral("3")}},
                     QJsonObject{{QStringLiteral("id"), 3.5}},
                     QJsonObject{{QStringLiteral("texto"), QStringLiteral("sem id")}},
                     linhaJson(4)};
        servico.controlar(QStringLiteral("terminal"), {{QStringLiteral("linhas"), a}});
        QTRY_COMPARE(ids(*p), (QList<qint64>{1, 2, 4}));
        QCOMPARE(p->linhas().at(0).em,
                 QDateTime::fromString(QStringLiteral("2026-03-01T14:05:09.120Z"), Qt::ISODateWithMs));
        QVERIFY(p->linhas().at(1).em >= antes); // no fractional seconds: time of reception

        // Repeated ids add nothing; 401 distinct lines keep the newest 400.
        QSignalSpy mudou(p.get(), &PainelRemoto::linhasMudaram);
        servico.controlar(QStringLiteral("terminal"), lote({linhaJson(1), linhaJson(4)}));
        QJsonArray muitas;
        // Ids 10 to 410 are 401 new lines. Added to the 3 already held, that makes 404. The cap
        // keeps the newest 400 (11 to 410) and drops 1, 2, 4 and 10, hence 4 discarded. The
        // duplicate batch emitted nothing, so the spy counts 1.
        for (int i = 10; i < 411; ++i)
            muitas.append(linhaJson(i));
        servico.controlar(QStringLiteral("terminal"), {{QStringLiteral("linhas"), muitas}});
        QTRY_COMPARE(p->linhas().size(), 400);
        QCOMPARE(mudou.count(), 1);
        QCOMPARE(p->linhas().first().id, 11);
        QCOMPARE(p->linhas().last().id, 410);
        QCOMPARE(p->linhasDescartadas(), 4);
        p->sair();
        // Leaving clears the held lines at once.
        QVERIFY(p->linhas().isEmpty());
    }

    void fluxoCortadoEHostil()
    {
        auto p = novo();
        entrarComFluxos(*p);
        // Writes raw text straight onto the terminal stream, optionally repeated, so the test
        // controls exactly where lines and chunks break.
        const auto bruto = [&](const QString &t, int repetir = 0) {
            servico.controlar(QStringLiteral("bruto"),
                              {{QStringLiteral("texto"), t}, {QStringLiteral("repetir"), repetir}});
        };
        // A line in two pieces is one line.
        bruto(QStringLiteral("data: [{\"id\":1,\"tip"));
        // The JSON is split mid-key across two writes. The parser must buffer up to the blank line
        // before decoding, which yields the single line id 1.
        bruto(QStringLiteral("o\":\"cmd\",\"texto\":\"$ ls\"}]\n\n"));
        QTRY_COMPARE(ids(*p), QList<qint64>{1});
        // Invalid JSON, wrong types, a 1 MB line, other lines: skipped.
        bruto(QStringLiteral("data: {nada\n\ndata: {\"id\":2}\n\nevent: x\nid: 3\n"));
        // Opens a data line with id 5, which the next write pads past 1 MB. The whole line is
        // skipped, so 5 never appears.
        bruto(QStringLiteral("data: [") + QStringLiteral("{\"id\":5},").repeated(1), 0);
        bruto(QStringLiteral("x"), 1100000);
        // Closes the oversized line, then sends id 6 normally. Only 1 and 6 may be present
        // afterwards.
        bruto(QStringLiteral("]\n\ndata: [{\"id\":6}]\n\n"));
        QTRY_COMPARE(ids(*p), (QList<qint64>{1, 6}));
        // Cut in the middle of a line: the piece is dropped, the feed comes back.
        bruto(QStringLiteral("data: [{\"id\":7}"));
        const int aberturas = servico.contagem(QStringLiteral("GET"), QStringLiteral("/api/terminal/ao-vivo"));
        servico.controlar(QStringLiteral("derrubar"));
        QTRY_VERIFY_WITH_TIMEOUT(
            servico.contagem(QStringLiteral("GET"), QStringLiteral("/api/terminal/ao-vivo")) > aberturas, 10000);
        QTRY_COMPARE(servico.controlar(QStringLiteral("estado")).value(QStringLiteral("terminais")).toInt(), 1);
        // On the new stream, the leading "]" forms a line of its own that carries no data. The
        // piece cut off before the drop must not join it.
        bruto(QStringLiteral("]\n\ndata: [{\"id\":8}]\n\n"));
        QTRY_COMPARE(ids(*p), (QList<qint64>{1, 6, 8}));
        // The snapshot is read once, not again on reconnection.
        QCOMPARE(servico.contagem(QStringLiteral("GET"), QStringLiteral("/api/terminal")), 1);
        p->sair();
    }

    void sairEnquantoEspera()
    {
        // The middle pacing value is 1500 here instead of 300. The 2.5 s wait below is longer than
        // that, so a reconnect still pending after sair would have time to show up.
        auto p = novo({}, {30000, 1500, 90000});
        entrarComFluxos(*p);
        servico.controlar(QStringLiteral("derrubar"));
        // Once the service reports no terminal stream, the client is between a drop and its
        // reconnect. That is the window sair must cut short.
        QTRY_COMPARE(servico.controlar(QStringLiteral("estado")).value(QStringLiteral("terminais")).toInt(), 0);
        const int antes = servico.contagem(QStringLiteral("GET"), QStringLiteral("/api/terminal/ao-vivo"));
        const int saidas = servico.contagem(QStringLiteral("POST"), QStringLiteral("/sair"));
        p->sair();
        QCOMPARE(p->situacao().caso, Situacao::Caso::fora);
        QTest::qWait(2500);
        // No new terminal stream was opened, the panel stream was opened once in total, and
        // exactly one /sair POST was sent.
        QCOMPARE(servico.contagem(QStringLiteral("GET"), QStringLiteral("/api/terminal/ao-vivo")), antes);
        QCOMPARE(servico.contagem(QStringLiteral("GET"), QStringLiteral("/api/ao-vivo")), 1);
        QCOMPARE(servico.contagem(QStringLiteral("POST"), QStringLiteral("/sair")), saidas + 1);
    }

    void entrarDeNovoSubstituiAsTarefas()
    {
        auto p = novo();
        entrarComFluxos(*p);
        // Entering while already inside must replace the stream tasks, not add to them. After 800
        // ms the service still counts one of each.
        esperar(p->entrar(PainelDeTeste::tokenAdmin()));
        QTest::qWait(800);
        const QJsonObject e = servico.controlar(QStringLiteral("estado"));
        QCOMPARE(e.value(QStringLiteral("terminais")).toInt(), 1);
        QCOMPARE(e.value(QStringLiteral("paineis")).toInt(), 1);
        p->sair();
    }

    void eventosDeConversa()
    {
        auto p = novo();
        entrarComFluxos(*p);
        esperar(p->perguntar(QStringLiteral("onde mora o contador?")));
        // perguntar fills conversaId, and the answer must finish before the events below, so that
        // respondendo starts out false.
        const QString id = p->conversaId().value_or(QString());
        QVERIFY(!id.isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(!p->respondendo(), 10000);
        servico.controlar(QStringLiteral("requisicoes/limpar"));
        const auto evento = [&](const QJsonObject &o) { servico.controlar(QStringLiteral("evento"), o); };
        // An event for another conversation id, whose respondendo is a string, makes respondendo
        // true. It fetches nothing, as the zero GET count after 200 ms shows.
        evento(
            {{QStringLiteral("id"), QStringLiteral("outra")}, {QStringLiteral("respondendo"), QStringLiteral("ia")}});
        QTRY_VERIFY(p->respondendo());
        QTest::qWait(200);
        QCOMPARE(servico.contagem(QStringLiteral("GET"), QStringLiteral("/api/conversa")), 0);
        // For this conversation's id, a respondendo that is not a string turns it false and
        // triggers exactly one reload.
        evento({{QStringLiteral("id"), id}, {QStringLiteral("respondendo"), true}}); // not a text
        QTRY_VERIFY(!p->respondendo());
        QTRY_COMPARE(servico.contagem(QStringLiteral("GET"), QStringLiteral("/api/conversa")), 1);
        // A raw "conversa" event on the panel stream whose data is not JSON still triggers a
        // reload, bringing the count to 2.
        servico.controlar(QStringLiteral("bruto"),
                          {{QStringLiteral("fluxo"), QStringLiteral("painel")},
                           {QStringLiteral("texto"), QStringLiteral("event: conversa\ndata: nada\n\n")}});
        QTRY_COMPARE(servico.contagem(QStringLiteral("GET"), QStringLiteral("/api/conversa")), 2);
        p->sair();
    }

    void perguntaRespondidaEGuardada()
    {
        // passoMs slows the service's streamed answer, so its growth can be observed before it
        // completes.
        servico.controlar(QStringLiteral("ritmo"), {{QStringLiteral("passoMs"), 150}});
        auto p = novo();
        entrarComFluxos(*p);
        QSignalSpy enviando(p.get(), &PainelRemoto::enviandoMudou);
        // The question is trimmed. The trimmed text becomes both the title and the first fala, and
        // enviando flips on and then off, which is two signals.
        esperar(p->perguntar(QStringLiteral("  onde mora o contador?\n")));
        QCOMPARE(enviando.count(), 2);
        QVERIFY(!p->enviando());
        QVERIFY(p->conversaId());
        QCOMPARE(p->conversaTitulo(), QStringLiteral("onde mora o contador?"));
        QCOMPARE(p->falas().at(0).de, QStringLiteral("voce"));
        QCOMPARE(p->falas().at(0).texto, QStringLiteral("onde mora o contador?"));
        // The answer grows through the panel feed until it is done.
        QTRY_VERIFY_WITH_TIMEOUT(!p->respondendo() && p->falas().size() == 2 && p->falas().at(1).proposta, 10000);
        const FalaDaConversa resposta = p->falas().at(1);
        QCOMPARE(resposta.passos.size(), 4);
        QVERIFY(resposta.texto.contains(QStringLiteral("contador.js")));
        QVERIFY(resposta.custo > 0);

        // guardar posts a note. The returned id "n1" is stored on that fala, and the service keeps
        // the note as "aberta", targeting EN-7, with no titulo field.
        esperar(p->guardar(resposta));
        QCOMPARE(p->falas().at(1).guardada, std::optional<QString>(QStringLiteral("n1")));
        const QJsonObject nota =
            servico.controlar(QStringLiteral("estado")).value(QStringLiteral("anotacoes")).toArray().at(0).toObject();
        QCOMPARE(nota.value(QStringLiteral("estado")).toString(), QStringLiteral("aberta"));
        QCOMPARE(nota.value(QStringLiteral("alvo")).toObject().value(QStringLiteral("ref")).toString(),
                 QStringLiteral("EN-7"));
        QVERIFY(!nota.contains(QStringLiteral("titulo")));
        // The mark survives a reload of the same conversation (by position).
        esperar(p->carregarConversa());
        QCOMPARE(p->falas().at(1).guardada, std::optional<QString>(QStringLiteral("n1")));

        // A second question in the same conversation, then a fresh one.
        esperar(p->perguntar(QStringLiteral("e o ensaio?")));
        QCOMPARE(p->falas().size(), 4);
        QVERIFY(p->respondendo());
        // Asked while the AI is still answering, this question is dropped. The final count of two
        // POSTs to /api/conversa confirms that it never reached the service.
        esperar(p->perguntar(QStringLiteral("ignorada"))); // while the AI answers
        p->pararDeResponder();
        QTRY_VERIFY_WITH_TIMEOUT(!p->respondendo(), 10000);
        // Stopping ends the answer in progress and marks the pending fala at index 3 with erro.
        QTRY_VERIFY(p->falas().at(3).erro);
        p->conversaNova();
        QVERIFY(!p->conversaId() && p->falas().isEmpty() && p->conversaTitulo().isEmpty());
        const QJsonArray reqs = servico.requisicoes();
        int perguntas = 0;
        for (const QJsonValue &v : reqs)
            if (v.toObject().value(QStringLiteral("caminho")).toString() == QStringLiteral("/api/conversa")
                && v.toObject().value(QStringLiteral("metodo")).toString() == QStringLiteral("POST"))
                ++perguntas;
        QCOMPARE(perguntas, 2);
        p->sair();
    }

    // The last row uses a null question to select the notes branch in perguntaRecusada. A null
    // QString is told apart from the blank " \n " through isNull.
    void perguntaRecusada_data()
    {
        QTest::addColumn<QString>("pergunta");
        QTest::addColumn<QJsonObject>("ajuste");
        QTest::addColumn<QString>("recado");
        QTest::newRow("em branco") << QStringLiteral(" \n ") << QJsonObject{} << QStringLiteral("recado antigo");
        QTest::newRow("recusa com erro") << QStringLiteral("x")
                                         << QJsonObject{{QStringLiteral("status"), 409},
                                                        {QStringLiteral("corpo"),
                                                         QJsonObject{
                                                             {QStringLiteral("erro"), QStringLiteral("Agora não.")}}}}
                                         << QStringLiteral("Agora não.");
        QTest::newRow("recusa sem corpo") << QStringLiteral("x") << QJsonObject{{QStringLiteral("status"), 500}}
                                          << QString::fromUtf8("O Painel não aceitou a pergunta.");
        QTest::newRow("nota 201 sem id") // the same canned answer on the notes path
            << QString() << QJsonObject{{QStringLiteral("status"), 201}, {QStringLiteral("corpo"), QJsonObject{}}}
            << QString::fromUtf8("Não deu para guardar a nota.");
    }
    void perguntaRecusada()
    {
        QFETCH(QString, pergunta);
        QFETCH(QJsonObject, ajuste);
        QFETCH(QString, recado);
        auto p = novo();
        esperar(p->entrar(PainelDeTeste::tokenAdmin()));
        // The notes branch cans a 201 with no id for POST /api/anotacoes, then saves a fala whose
        // proposta is empty.
        if (pergunta.isNull()) {
            ajuste.insert(QStringLiteral("metodo"), QStringLiteral("POST"));
            ajuste.insert(QStringLiteral("caminho"), QStringLiteral("/api/anotacoes"));
            servico.controlar(QStringLiteral("responder"), ajuste);
            FalaDaConversa f;
            f.proposta = PropostaDaIA{};
            esperar(p->guardar(f));
            const QJsonArray reqs = servico.requisicoes();
            // A proposta with no reference sends no alvo in the note body.
            QVERIFY(!reqs.last().toObject().value(QStringLiteral("corpo")).toObject().contains(QStringLiteral("alvo")));
        } else {
            if (!ajuste.isEmpty()) {
                ajuste.insert(QStringLiteral("metodo"), QStringLiteral("POST"));
                ajuste.insert(QStringLiteral("caminho"), QStringLiteral("/api/conversa"));
                servico.controlar(QStringLiteral("responder"), ajuste);
            } else {
                // A blank question leaves the last message as it was.
                esperar(p->perguntar(QStringLiteral("x")));
                servico.controlar(QStringLiteral("responder"),
                                  {{QStringLiteral("metodo"), QStringLiteral("POST")},
                                   {QStringLiteral("caminho"), QStringLiteral("/api/conversa")},
                                   {QStringLiteral("status"), 400},
                                   {QStringLiteral("corpo"),
                                    QJsonObject{{QStringLiteral("erro"), QStringLiteral("recado antigo")}}}});
                QTRY_VERIFY_WITH_TIMEOUT(!p->respondendo(), 10000);
                p->conversaNova();
                esperar(p->perguntar(QStringLiteral("y")));
                servico.controlar(QStringLiteral("requisicoes/limpar"));
            }
            esperar(p->perguntar(pergunta));
            QVERIFY(!p->enviando());
            // Only the blank row has an empty adjustment, and it must send no request at all.
            if (ajuste.isEmpty())
                QCOMPARE(servico.requisicoes().size(), 0);
        }
        QCOMPARE(p->recadoDoChat(), recado);
        p->sair();
    }

    void conversaDeOutraFormaELeniente()
    {
        // A conversation whose messages miss keys or carry other types.
        QJsonArray falas{
            QJsonObject{{QStringLiteral("texto"), 3},
                        {QStringLiteral("passos"), QJsonArray{QStringLiteral("a"), 1}},
                        {QStringLiteral("proposta"), QStringLiteral("não é objeto")}},
            QStringLiteral("não é objeto"), 7,
            QJsonObject{{QStringLiteral("de"), QStringLiteral("voce")}, {QStringLiteral("proposta"), QJsonObject{}}}};
        // Among four entries, the string and the number are skipped. The first object has no "de",
        // so it gets the assistant's key. Its numeric texto becomes empty, non-string passos are
        // dropped, and a non-object proposta yields none.
        const auto f = RegistrosDoPainel::falasDe({{QStringLiteral("falas"), falas}});
        QCOMPARE(f.size(), 2); // entries that are not objects are skipped
        QCOMPARE(f.at(0).de, RegistrosDoPainel::chaveDaAssistente());
        QCOMPARE(f.at(0).texto, QString());
        QCOMPARE(f.at(0).passos, QStringList{QStringLiteral("a")});
        QVERIFY(!f.at(0).proposta);
        // The id is the index among the kept entries: this was the fourth entry but the second
        // kept, so its id is 1. An empty proposta object defaults to tipo "nota".
        QCOMPARE(f.at(1).id, 1);
        QCOMPARE(f.at(1).proposta->tipo, QStringLiteral("nota"));

        // No conversations on the service: loading the latest changes only `respondendo`.
        auto p = novo();
        esperar(p->entrar(PainelDeTeste::tokenAdmin()));
        // The service is told it has no conversations, so loading the latest one leaves the client
        // with no id and no falas.
        servico.controlar(QStringLiteral("conversas"), {{QStringLiteral("itens"), QJsonArray{}}});
        esperar(p->carregarConversa());
        QVERIFY(!p->conversaId());
        QVERIFY(p->falas().isEmpty());
        p->sair();
    }

    void dataDoProtocolo_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QString>("esperado"); // ISO in UTC with ms; empty: the moment of reading
        // Shows how protocol dates parse. A fraction and a zone are both required: one digit means
        // 500 ms, six digits are cut to milliseconds, and -03:00 moves 14:05 to 17:05 UTC. Text
        // that lacks either part, names an impossible date or is not a date at all yields the
        // moment of reading.
        QTest::newRow("milissegundos") << "2026-03-01T14:05:09.120Z"
                                       << "2026-03-01T14:05:09.120Z";
        QTest::newRow("uma casa") << "2026-03-01T14:05:09.5Z"
                                  << "2026-03-01T14:05:09.500Z";
        QTest::newRow("microssegundos") << "2026-03-01T14:05:09.123456Z"
                                        << "2026-03-01T14:05:09.123Z";
        QTest::newRow("com fuso") << "2026-03-01T14:05:09.120-03:00"
                                  << "2026-03-01T17:05:09.120Z";
        QTest::newRow("sem fração") << "2026-03-01T14:05:09Z"
                                    << "";
        QTest::newRow("sem fuso") << "2026-03-01T14:05:09.120"
                                  << "";
        QTest::newRow("data impossível") << "2026-02-30T14:05:09.120Z"
                                         << "";
        QTest::newRow("lixo") << "ontem"
                              << "";
    }
    void dataDoProtocolo()
    {
        QFETCH(QString, texto);
        QFETCH(QString, esperado);
        // The 5 ms margin on antes covers clock granularity for rows that yield the moment of
        // reading.
        const QDateTime antes = QDateTime::currentDateTimeUtc().addMSecs(-5);
        const QDateTime d = RegistrosDoPainel::data(texto);
        if (esperado.isEmpty())
            QVERIFY(d >= antes);
        else
            QCOMPARE(d.toUTC().toString(Qt::ISODateWithMs), esperado);
        QVERIFY(RegistrosDoPainel::data(QJsonValue(3)) >= antes); // not a text
    }

    void agora_data()
    {
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<QString>("texto");
        QTest::addColumn<int>("idadeS");
        QTest::addColumn<QString>("esperado"); // empty: none
        QTest::addColumn<bool>("vivo");
        // Shows how the current-activity line reads. cmd takes the command after "$ " on its first
        // non-empty line. ia joins lines with spaces after "escrevendo:". voce gives a fixed
        // phrase. At 89 s the activity is live and at 90 s it is not. Output alone gives no
        // activity.
        QTest::newRow("cmd") << "cmd"
                             << "\n$ npm test\nmais" << 5 << "Iara · npm test" << true;
        QTest::newRow("ia") << "ia"
                            << "li\no contador" << 5 << "Iara · escrevendo: li o contador" << true;
        QTest::newRow("voce") << "voce"
                              << "faça x" << 89 << "Iara · lendo o seu pedido" << true;
        QTest::newRow("le, velho") << "le"
                                   << "src/a.js" << 90 << "Iara · src/a.js" << false;
        QTest::newRow("só saída") << "saida"
                                  << "ok" << 1 << "" << false;
    }
    void agora()
    {
        QFETCH(QString, tipo);
        QFETCH(QString, texto);
        QFETCH(int, idadeS);
        QFETCH(QString, esperado);
        QFETCH(bool, vivo);
        const QDateTime agora = QDateTime::currentDateTimeUtc();
        const QList<LinhaDoTerminal> linhas{{1, agora.addSecs(-200), QStringLiteral("cmd"), QStringLiteral("velho")},
                                            {2, agora.addSecs(-idadeS), tipo, texto},
                                            {3, agora, QStringLiteral("saida"), QStringLiteral("depois")}};
        // In the saida row only the newest line is passed, so the older cmd line can't be chosen.
        // In the other rows, the middle line wins over both the 200 s old cmd and the newer output
        // line.
        const auto a = RegistrosDoPainel::agoraDe(tipo == QLatin1String("saida") ? linhas.mid(2) : linhas, agora);
        if (esperado.isEmpty()) {
            QVERIFY(!a);
            return;
        }
        QVERIFY(a);
        QCOMPARE(a->texto, esperado);
        QCOMPARE(a->vivo, vivo);
    }

    void modeloDoTerminal()
    {
        // No connection is made. acrescentar feeds lines directly, so the model can be driven
        // synchronously.
        PainelRemoto p(QUrl(QStringLiteral("http://127.0.0.1:9")));
        ModeloTerminal m(&p);
        // The tester checks the model's consistency on every change and reports through QtTest.
        QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy inseridas(&m, &QAbstractItemModel::rowsInserted);
        QSignalSpy reinicios(&m, &QAbstractItemModel::modelReset);
        qint64 proximo = 1;
        const auto lote = [&](int n) {
            QList<LinhaDoTerminal> l;
            for (int i = 0; i < n; ++i, ++proximo)
                l.append({proximo, QDateTime::currentDateTimeUtc(), QStringLiteral("saida"), QString::number(proximo)});
            p.acrescentar(l);
        };
        // Batches of 50 up to and past the 200-row window and the 400-line cap.
        for (int i = 0; i < 12; ++i)
            lote(50);
        QCOMPARE(p.linhas().size(), 400);
        QCOMPARE(m.rowCount(), 200);
        QCOMPARE(m.index(0).data().toString(), QStringLiteral("401"));
        QCOMPARE(m.index(199).data().toString(), QStringLiteral("600"));
        QCOMPARE(inseridas.count(), 12); // rows inserted per batch, never rebuilt
        QCOMPARE(reinicios.count(), 0);
        // 250 lines at once exceed the 200-row window, so the model resets instead of inserting.
        // Its last row is id 850, since 600 + 250 = 850.
        lote(250); // more than the window at once: started over
        QCOMPARE(m.index(199).data(ModeloTerminal::IdRole).toLongLong(), 850);
        QCOMPARE(reinicios.count(), 1);
        // Leaving empties the client's lines, and the model follows to zero rows.
        p.sair();
        QCOMPARE(m.rowCount(), 0);
        // Colours by kind.
        QCOMPARE(ModeloTerminal::cor(QStringLiteral("saida"), true), std::optional(PapelDeCor::vermelho));
        QCOMPARE(ModeloTerminal::cor(QStringLiteral("saida"), false), std::optional(PapelDeCor::textoSec));
        QCOMPARE(ModeloTerminal::cor(QStringLiteral("cmd"), false), std::optional(PapelDeCor::laranja));
        QCOMPARE(ModeloTerminal::cor(QStringLiteral("ia"), false), std::nullopt);
    }

    void agoraApagaComOTempo()
    {
        // The third pacing value is set to 300. A fresh cmd line makes agora live at once, and it
        // must stop being live within the QTRY wait, which is two agoraMudou emissions in all.
        PainelRemoto p(QUrl(QStringLiteral("http://127.0.0.1:9")), PainelRemoto::Ritmo{30000, 3000, 300});
        QSignalSpy mudou(&p, &PainelRemoto::agoraMudou);
        p.acrescentar({{1, QDateTime::currentDateTimeUtc(), QStringLiteral("cmd"), QStringLiteral("ls")}});
        QVERIFY(p.agora() && p.agora()->vivo);
        QTRY_VERIFY(p.agora() && !p.agora()->vivo);
        QCOMPARE(mudou.count(), 2);
    }
};

QV_TESTE_SEM_GUI(TstPainelRemoto)
#include "tst_painel_remoto.moc"
