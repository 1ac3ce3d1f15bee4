// Both updaters judge a failed request by the one rule of the network layer
// and name it with the same Portuguese reason: the app's updater asking for
// its manifest and the server's updater asking for the netinfo meet the same
// table of failures, made on loopback (a closed port, a silent peer, a
// connection cut midway, a peer that is no HTTP server, HTTP refusals, a
// proxy that refuses) or by an address that cannot resolve.
#include "Ambiente.h"
#include "EmPortugues.h"
#include "Esperar.h"
#include "core/atualizacao/AtualizadorApp.h"
#include "core/atualizacao/ClienteDaNuvem.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

namespace {

// Answers every request with the same raw bytes; `fechar` closes the
// connection after them, else it stays open and silent.
class ServidorCru : public QObject {
public:
    ServidorCru(QByteArray resposta, bool fechar) : resposta_(std::move(resposta)), fechar_(fechar)
    {
        servidor_.listen(QHostAddress::LocalHost);
        connect(&servidor_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *s = servidor_.nextPendingConnection()) {
                connect(s, &QTcpSocket::readyRead, s, [this, s] {
                    pedido_[s] += s->readAll();
                    if (!pedido_[s].contains("\r\n\r\n"))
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
    QUrl base() const { return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(servidor_.serverPort())); }

private:
    QTcpServer servidor_;
    QByteArray resposta_;
    bool fechar_;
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
            else if (caso == "HTTP 404")
                resposta = http(404, "não encontrado");
            else if (caso == "HTTP 500")
                resposta = http(500, "falhou");
            cru = std::make_unique<ServidorCru>(resposta, fechar);
            nuvem = cru->base();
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
};

QV_TESTE_SEM_GUI(TesteFalhasDeRede)
#include "tst_falhas_de_rede.moc"
