// Proxies and the one HTTP client: loopback traffic always goes straight to
// the server, whatever the proxy variables say; the cloud and any other host
// go through the proxy those variables name. The "proxy" is a listener on
// loopback and the far host a made-up name, so nothing leaves the machine.
#include "Ambiente.h"
#include "core/atualizacao/ClienteDaNuvem.h"
#include "Esperar.h"
#include "core/rede/Rede.h"
#include "ServidorHttpDeTeste.h"

#include <QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>

namespace {

struct Obtido {
    int status = 0;
    QByteArray corpo;
    QNetworkReply::NetworkError erro = QNetworkReply::NoError;
};

QCoro::Task<Obtido> buscar(QUrl url)
{
    QNetworkRequest req(url);
    req.setTransferTimeout(5000);
    QNetworkReply *r = Rede::gerenciador()->get(req);
    co_await r;
    Obtido res{r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), r->readAll(), r->error()};
    r->deleteLater();
    co_return res;
}

void apontarProxy(const QByteArray &valor)
{
    for (const char *nome : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
        qputenv(nome, valor);
    qunsetenv("no_proxy");
    qunsetenv("NO_PROXY");
}

} // namespace

class TesteRede : public QObject {
    Q_OBJECT

    ServidorHttpDeTeste servidor_; // the local server
    ServidorHttpDeTeste proxy_;    // answers whatever it is asked, as a proxy would

private slots:
    void initTestCase()
    {
        servidor_.responder("/netinfo", 200, R"({"ok":true})");
        proxy_.aoReceber([](const ServidorHttpDeTeste::Pedido &) {
            return ServidorHttpDeTeste::Resposta{200, R"({"build":"77","via":"proxy"})"};
        });
    }

    void loopbackNuncaPassaPeloProxy_data()
    {
        QTest::addColumn<QString>("host");
        QTest::newRow("127.0.0.1") << "127.0.0.1";
        QTest::newRow("localhost") << "localhost";
    }
    void loopbackNuncaPassaPeloProxy()
    {
        QFETCH(QString, host);
        // A proxy on a port nobody listens on: anything sent there fails.
        apontarProxy(QStringLiteral("http://127.0.0.1:%1").arg(Ambiente::portaLivre()).toUtf8());
        QUrl url = servidor_.base();
        url.setHost(host);
        url.setPath("/netinfo");
        const Obtido r = esperar(buscar(url));
        QCOMPARE(r.erro, QNetworkReply::NoError);
        QCOMPARE(r.status, 200);
        QCOMPARE(r.corpo, QByteArray(R"({"ok":true})"));

        // Pointed at the listener instead, it still sees nothing of loopback.
        const qsizetype vistos = proxy_.pedidos().size();
        apontarProxy(proxy_.base().toString().toUtf8());
        QCOMPARE(esperar(buscar(url)).status, 200);
        QCOMPARE(proxy_.pedidos().size(), vistos);
    }

    void nuvemSegueOProxy()
    {
        apontarProxy(proxy_.base().toString().toUtf8());
        qputenv("QUILVO_NUVEM_URL", "http://nuvem.exemplo.invalid");
        const auto r = esperar(ClienteDaNuvem::buscarNetinfoVPS());
        QVERIFY2(r.ok(), qPrintable(r.ok() ? QString() : r.falha().descricao()));
        QCOMPARE(r.valor().build, QStringLiteral("77"));
        QCOMPARE(proxy_.ultimo().alvo, QByteArray("http://nuvem.exemplo.invalid/netinfo"));
    }

    void ehLoopback_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<bool>("esperado");
        QTest::newRow("localhost") << "localhost" << true;
        QTest::newRow("LOCALHOST.") << "LOCALHOST." << true;
        QTest::newRow("x.localhost") << "painel.localhost" << true;
        QTest::newRow("127.0.0.1") << "127.0.0.1" << true;
        QTest::newRow("127.1.2.3") << "127.1.2.3" << true;
        QTest::newRow("::1") << "::1" << true;
        QTest::newRow("[::1]") << "[::1]" << true;
        QTest::newRow("::ffff:127.0.0.1") << "::ffff:127.0.0.1" << true;
        QTest::newRow("10.0.0.2") << "10.0.0.2" << false;
        QTest::newRow("localhost.exemplo.com") << "localhost.exemplo.com" << false;
        QTest::newRow("nuvem") << "nuvem.varkelo.app" << false;
        QTest::newRow("vazio") << "" << false;
    }
    void ehLoopback()
    {
        QFETCH(QString, host);
        QFETCH(bool, esperado);
        QCOMPARE(Rede::ehLoopback(host), esperado);
    }
};

QV_TESTE_SEM_GUI(TesteRede)
#include "tst_rede.moc"
