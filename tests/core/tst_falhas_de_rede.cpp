// Every client judges a failed request by the one rule of the network layer
// and names it with the same Portuguese reason: the app's updater asking for
// its manifest and the server's updater asking for the netinfo meet the same
// table of failures, made on loopback (a closed port, a silent peer, a
// connection cut midway, a peer that is no HTTP server, a peer that speaks
// no TLS, HTTP refusals, a proxy that refuses) or by an address that cannot
// resolve; the admin API client and the panel client meet the failures that
// leave no answer at all.
#include "Ambiente.h"
#include "EmPortugues.h"
#include "Esperar.h"
#include "core/atualizacao/AtualizadorApp.h"
#include "core/atualizacao/ClienteDaNuvem.h"
#include "core/painel/PainelRemoto.h"
#include "core/rede/APIClient.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

namespace {

// Answers every request with the same raw bytes; `fechar` closes the
// connection after them, else it stays open and silent. `deCara` answers the
// first bytes whatever they are (a TLS hello gets plain text).
class ServidorCru : public QObject {
public:
    ServidorCru(QByteArray resposta, bool fechar, bool deCara = false)
        : resposta_(std::move(resposta)),
          fechar_(fechar),
          deCara_(deCara)
    {
        servidor_.listen(QHostAddress::LocalHost);
        connect(&servidor_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *s = servidor_.nextPendingConnection()) {
                connect(s, &QTcpSocket::readyRead, s, [this, s] {
                    pedido_[s] += s->readAll();
                    if (!deCara_ && !pedido_[s].contains("\r\n\r\n"))
                        return;
                    s->write(resposta_);
                    if (fechar_) {
                        s->flush();
                        s->disconnectFromHost();
                    }
                });
            }
        });
    }
    QUrl base(const char *esquema = "http") const
    {
        return QUrl(QStringLiteral("%1://127.0.0.1:%2").arg(QLatin1String(esquema)).arg(servidor_.serverPort()));
    }

private:
    QTcpServer servidor_;
    QByteArray resposta_;
    bool fechar_;
    bool deCara_;
    QHash<QTcpSocket *, QByteArray> pedido_;
};

QByteArray http(int status, const QByteArray &corpo)
{
    return "HTTP/1.1 " + QByteArray::number(status) + " X\r\nContent-Length: " + QByteArray::number(corpo.size())
        + "\r\nConnection: close\r\n\r\n" + corpo;
}

void semProxy()
{
    for (const char *nome : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
        qunsetenv(nome);
}

} // namespace

class TesteFalhasDeRede : public QObject {
    Q_OBJECT

    QTemporaryDir tmp_;
    int n_ = 0;

private slots:
    void init() { semProxy(); }
    void cleanupTestCase() { semProxy(); }

    void tabela_data()
    {
        QTest::addColumn<QString>("caso");
        QTest::addColumn<QString>("app");      // the app updater's stage text ("" = up to date)
        QTest::addColumn<QString>("servidor"); // the server updater's failure
        const QString consultar = QStringLiteral("Falha ao consultar a nuvem: ");
        const QString naoNetinfo = QStringLiteral("A nuvem respondeu algo que não é o netinfo esperado.");
        auto semResposta = [&](const char *caso, const QString &razao) {
            QTest::newRow(caso) << QString::fromUtf8(caso) << razao << consultar + razao;
        };
        semResposta("porta recusada", "conexão recusada");
        semResposta("endereço inexistente", "endereço não encontrado");
        semResposta("silêncio até o prazo", "o servidor demorou demais para responder");
        semResposta("fechada sem resposta", "a conexão caiu no meio");
        semResposta("cortada no meio", "a conexão caiu no meio");
        // Qt names a refusing HTTP proxy as the host it connected to, and a
        // refusing SOCKS proxy as an unknown network failure.
        semResposta("proxy HTTP recusa", "conexão recusada");
        semResposta("proxy SOCKS recusa", "falha de rede");
        semResposta("não fala HTTP", "a conexão caiu no meio");
        semResposta("não fala TLS", "falha na conexão segura");
        // No HTTP status at all (a protocol error, not a transport one): no
        // answer either.
        semResposta("esquema desconhecido", "protocolo desconhecido");
        // An HTTP refusal is an answer: the app is up to date, the server
        // updater finds no netinfo in it.
        QTest::newRow("HTTP 404") << "HTTP 404"
                                  << "" << naoNetinfo;
        QTest::newRow("HTTP 500") << "HTTP 500"
                                  << "" << naoNetinfo;
    }
    void tabela()
    {
        QFETCH(QString, caso);
        QFETCH(QString, app);
        QFETCH(QString, servidor);

        std::unique_ptr<ServidorCru> cru;
        QUrl nuvem;
        if (caso == "porta recusada") {
            nuvem = QUrl(QStringLiteral("http://127.0.0.1:%1").arg(Ambiente::portaLivre()));
        } else if (caso == "endereço inexistente") {
            nuvem = QUrl(QStringLiteral("http://nuvem.exemplo.invalid"));
        } else if (caso.startsWith("proxy")) {
            const QByteArray proxy = QStringLiteral("%1://127.0.0.1:%2")
                                         .arg(caso.contains("SOCKS") ? "socks5" : "http")
                                         .arg(Ambiente::portaLivre())
                                         .toUtf8();
            for (const char *nome : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"})
                qputenv(nome, proxy);
            nuvem = QUrl(QStringLiteral("http://nuvem.exemplo.invalid"));
        } else if (caso == "esquema desconhecido") {
            nuvem = QUrl(QStringLiteral("gopher://127.0.0.1:%1").arg(Ambiente::portaLivre()));
        } else {
            QByteArray resposta;
            bool fechar = true;
            if (caso == "silêncio até o prazo")
                fechar = false;
            else if (caso == "cortada no meio")
                resposta = "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n{\"versao\":";
            else if (caso == "não fala HTTP")
                resposta = "SSH-2.0-OpenSSH_9.2\r\n";
            else if (caso == "não fala TLS")
                resposta = http(400, "só HTTP aqui");
            else if (caso == "HTTP 404")
                resposta = http(404, "não encontrado");
            else if (caso == "HTTP 500")
                resposta = http(500, "falhou");
            cru = std::make_unique<ServidorCru>(resposta, fechar, caso == "não fala TLS");
            nuvem = cru->base(caso == "não fala TLS" ? "https" : "http");
        }

        AtualizadorApp::Opcoes o;
        const QString pasta = tmp_.filePath(QString::number(++n_));
        o.pastaDoApp = pasta + "/Quilvo";
        o.espera = pasta + "/atualizacao";
        o.nuvem = nuvem;
        AtualizadorApp a(o);
        esperar(a.verificar(), 30000);
        QV_EM_PORTUGUES(servidor);
        if (app.isEmpty()) {
            QCOMPARE(a.etapa().caso, Etapa::Caso::emDia);
            QVERIFY(a.ultimaVerificacao());
        } else {
            QV_EM_PORTUGUES(a.etapa().texto);
            QCOMPARE(a.etapa().texto, app);
            QCOMPARE(a.etapa().caso, Etapa::Caso::falhou);
            QVERIFY(!a.ultimaVerificacao());
        }

        qputenv("QUILVO_NUVEM_URL", nuvem.toString().toUtf8());
        const Resultado<NetinfoVPS> r = esperar(ClienteDaNuvem::buscarNetinfoVPS(), 30000);
        QVERIFY(!r);
        QCOMPARE(r.falha().descricao(), servidor);
    }

    // The admin API client and the panel client: no answer at all reads as
    // the same reason inside each one's own sentence.
    void clientes_data()
    {
        QTest::addColumn<QString>("caso");
        QTest::addColumn<QString>("razao");
        QTest::newRow("porta recusada") << "porta recusada" << QString::fromUtf8("conexão recusada");
        QTest::newRow("endereço inexistente") << "endereço inexistente" << QString::fromUtf8("endereço não encontrado");
        QTest::newRow("fechada sem resposta") << "fechada sem resposta" << QString::fromUtf8("a conexão caiu no meio");
        QTest::newRow("silêncio até o prazo")
            << "silêncio até o prazo" << QString::fromUtf8("o servidor demorou demais para responder");
        QTest::newRow("não fala TLS") << "não fala TLS" << QString::fromUtf8("falha na conexão segura");
    }
    void clientes()
    {
        QFETCH(QString, caso);
        QFETCH(QString, razao);
        std::unique_ptr<ServidorCru> cru;
        QUrl base;
        if (caso == "porta recusada")
            base = QUrl(QStringLiteral("http://127.0.0.1:%1").arg(Ambiente::portaLivre()));
        else if (caso == "endereço inexistente")
            base = QUrl(QStringLiteral("http://painel.exemplo.invalid"));
        else {
            const bool tls = caso == "não fala TLS";
            cru = std::make_unique<ServidorCru>(tls ? http(400, "só HTTP aqui") : QByteArray(),
                                                caso != "silêncio até o prazo", tls);
            base = cru->base(tls ? "https" : "http");
        }

        APIClient api{base, std::chrono::milliseconds(1500)};
        const Resultado<StatusResposta> s = esperar(api.status(QStringLiteral("t")), 30000);
        QVERIFY(!s);
        QVERIFY(s.falha().api());
        QCOMPARE(s.falha().api()->razao, razao);
        QCOMPARE(s.falha().descricao(), QStringLiteral("Não consegui falar com o servidor local (%1).").arg(razao));
        QV_EM_PORTUGUES(s.falha().descricao());

        // The panel's own deadline is a minute: its silence is the API
        // client's row above, through the same request helper.
        if (caso == "silêncio até o prazo")
            return;
        PainelRemoto painel(base);
        esperar(painel.entrar(QStringLiteral("t")), 30000);
        QCOMPARE(painel.situacao().caso, Situacao::Caso::erro);
        QCOMPARE(painel.situacao().texto, QString::fromUtf8("Sem conexão com o Painel: ") + razao);
        QV_EM_PORTUGUES(painel.situacao().texto);
    }
};

QV_TESTE_SEM_GUI(TesteFalhasDeRede)
#include "tst_falhas_de_rede.moc"
