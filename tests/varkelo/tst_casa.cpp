// The trust rule on plain values, without the web engine: which addresses
// are the app's own and which documents may use the bridges.
#include "varkelo/Casa.h"

#include <QTest>

namespace {
const QString origemDoApp = QStringLiteral("http://servidor-do-set:1440/");
const QString dominio = QStringLiteral("varkelo.com.br");
} // namespace

class TstCasa : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void contem_data()
    {
        QTest::addColumn<QString>("app");
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("dentro");
        const QString &a = origemDoApp;
        // The origin's host, whatever the scheme, port or path.
        QTest::newRow("mesma origem") << a << "http://servidor-do-set:1440/x?y#z" << true;
        QTest::newRow("outra porta") << a << "http://servidor-do-set:9/" << true;
        QTest::newRow("https em vez de http") << a << "https://servidor-do-set/" << true;
        QTest::newRow("outro esquema") << a << "ws://servidor-do-set:1440/" << true;
        QTest::newRow("maiúsculas no host") << a << "HTTP://Servidor-Do-Set:1440/" << true;
        QTest::newRow("subdomínio da origem") << a << "http://a.servidor-do-set:1440/" << false;
        QTest::newRow("origem como prefixo") << a << "http://servidor-do-set.example.org/" << false;
        // No host: about:blank, data:, file:.
        QTest::newRow("about:blank") << a << "about:blank" << true;
        QTest::newRow("data:") << a << "data:text/html,oi" << true;
        QTest::newRow("file:") << a << "file:///tmp/x.html" << true;
        // User info is no host.
        QTest::newRow("origem como usuário") << a << "http://servidor-do-set@example.org/" << false;
        QTest::newRow("origem como usuário e senha") << a << "http://servidor-do-set:1440@example.org/" << false;
        QTest::newRow("usuário diante da origem") << a << "http://example.org@servidor-do-set:1440/" << true;
        // localhost, by name only.
        QTest::newRow("localhost") << a << "http://localhost:9/" << true;
        QTest::newRow("LOCALHOST") << a << "http://LOCALHOST/" << true;
        QTest::newRow("localhost com ponto final") << a << "http://localhost./" << false;
        QTest::newRow("sob localhost") << a << "http://x.localhost/" << false;
        QTest::newRow("localhost como prefixo") << a << "http://localhost.example.org/" << false;
        QTest::newRow("127.0.0.1") << a << "http://127.0.0.1:1440/" << false;
        QTest::newRow("loopback IPv6") << a << "http://[::1]:1440/" << false;
        QTest::newRow("loopback IPv6 sendo a origem") << "http://[::1]:1440/"
                                                      << "http://[0:0::1]:9/" << true;
        QTest::newRow("IPv4 sendo a origem") << "http://127.0.0.1:1440/"
                                             << "https://127.0.0.1/" << true;
        // The cloud domain and the hosts under it.
        QTest::newRow("domínio da nuvem") << a << "https://varkelo.com.br/" << true;
        QTest::newRow("subdomínio da nuvem") << a << "https://app.painel.varkelo.com.br/" << true;
        QTest::newRow("nuvem em maiúsculas") << a << "https://APP.Varkelo.com.BR/" << true;
        QTest::newRow("nuvem com ponto final") << a << "https://app.varkelo.com.br./" << false;
        QTest::newRow("parecido com a nuvem") << a << "https://xvarkelo.com.br/" << false;
        QTest::newRow("nuvem como prefixo") << a << "https://varkelo.com.br.example.org/" << false;
        QTest::newRow("nuvem como usuário") << a << "https://app.varkelo.com.br@example.org/" << false;
        // Hosts of the local network.
        QTest::newRow(".local") << a << "https://estudio.local:1441/" << true;
        QTest::newRow(".LOCAL") << a << "https://Estudio.LOCAL/" << true;
        QTest::newRow(".local com ponto final") << a << "https://estudio.local./" << false;
        QTest::newRow("local sozinho") << a << "http://local/" << false;
        QTest::newRow("parecido com local") << a << "https://localxyz/" << false;
        QTest::newRow("outro") << a << "https://example.org/" << false;
    }

    void contem()
    {
        QFETCH(QString, app);
        QFETCH(QString, url);
        QFETCH(bool, dentro);
        QCOMPARE(Casa(QUrl(app), dominio).contem(QUrl(url)), dentro);
    }

    // Without a cloud domain only the origin, localhost and ".local" count.
    void semDominio()
    {
        const Casa c{QUrl(origemDoApp), QString()};
        QVERIFY(c.contem(QUrl(QStringLiteral("http://servidor-do-set/"))));
        QVERIFY(!c.contem(QUrl(QStringLiteral("https://app.varkelo.com.br/"))));
    }

    void podeUsarAsPontes_data()
    {
        QTest::addColumn<QString>("pagina");    // the page's address as the engine knows it
        QTest::addColumn<QString>("documento"); // the document's serialised origin
        QTest::addColumn<bool>("pode");
        const QString casa = QStringLiteral("http://servidor-do-set:1440");
        QTest::newRow("página e documento da casa") << casa + "/app" << casa << true;
        QTest::newRow("documento em outra porta") << casa + "/app"
                                                  << "http://servidor-do-set:9" << true;
        QTest::newRow("documento em https") << casa + "/"
                                            << "https://servidor-do-set" << true;
        QTest::newRow("documento da nuvem") << casa + "/"
                                            << "https://app.varkelo.com.br" << true;
        QTest::newRow("página da nuvem") << "https://app.varkelo.com.br/x"
                                         << "https://app.varkelo.com.br" << true;
        // The origin must be someone's.
        QTest::newRow("origem null") << casa + "/"
                                     << "null" << false;
        QTest::newRow("origem vazia") << casa + "/"
                                      << "" << false;
        QTest::newRow("origem inválida") << casa + "/"
                                         << "http://servidor do set" << false;
        QTest::newRow("documento de fora") << casa + "/"
                                           << "https://example.org" << false;
        QTest::newRow("documento de fora com usuário") << casa + "/"
                                                       << "http://servidor-do-set@example.org" << false;
        // The page's address decides too.
        QTest::newRow("página de fora") << "https://example.org/" << casa << false;
        QTest::newRow("página com a casa como usuário") << "http://servidor-do-set@example.org/" << casa << false;
        QTest::newRow("página 127.0.0.2") << "http://127.0.0.2:1440/"
                                          << "http://127.0.0.2:1440" << false;
        QTest::newRow("página loopback IPv6") << "http://[::1]:1440/"
                                              << "http://[::1]:1440" << false;
        QTest::newRow("página com ponto final") << "http://localhost.:1440/"
                                                << "http://localhost.:1440" << false;
        QTest::newRow("página em maiúsculas") << "HTTP://SERVIDOR-DO-SET:1440/"
                                              << "http://servidor-do-set:1440" << true;
        // about:blank goes by the origin it inherited.
        QTest::newRow("about:blank da casa") << "about:blank" << casa << true;
        QTest::newRow("about:blank de fora") << "about:blank"
                                             << "https://example.org" << false;
        QTest::newRow("about:blank opaco") << "about:blank"
                                           << "null" << false;
        // data: never, whatever origin it claims.
        QTest::newRow("data:") << "data:text/html,oi" << casa << false;
        QTest::newRow("data: em maiúsculas") << "DATA:text/html,oi" << casa << false;
        // blob: and filesystem: by the address that made them.
        QTest::newRow("blob: da casa") << "blob:" + casa + "/0b6f" << casa << true;
        QTest::newRow("blob: de fora") << "blob:https://example.org/0b6f" << casa << false;
        QTest::newRow("blob: com a casa como usuário")
            << "blob:http://servidor-do-set@example.org/0b6f" << casa << false;
        QTest::newRow("filesystem: da casa") << "filesystem:" + casa + "/temporary/x" << casa << true;
        QTest::newRow("filesystem: de fora") << "filesystem:https://example.org/temporary/x" << casa << false;
        // An origin without a host counts as inside, as an address without
        // one does; the engine serialises opaque origins as "null".
        QTest::newRow("origem file://") << casa + "/"
                                        << "file://" << true;
    }

    void podeUsarAsPontes()
    {
        QFETCH(QString, pagina);
        QFETCH(QString, documento);
        QFETCH(bool, pode);
        QCOMPARE(Casa(QUrl(origemDoApp), dominio).podeUsarAsPontes(QUrl(pagina), documento), pode);
    }
};

QTEST_APPLESS_MAIN(TstCasa)
#include "tst_casa.moc"
