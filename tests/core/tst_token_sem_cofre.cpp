// Token storage when no Secret Service answers (as at a login where the
// keyring starts after us): nothing hangs and no token is lost.
#include "Ambiente.h"
#include "core/supervisao/AjustesQuilvo.h"
#include "EstadoDeTeste.h"
#include "core/supervisao/KeychainStore.h"
#include "plataforma/Plataforma.h"
#include "core/supervisao/TokenStore.h"

#include <QElapsedTimer>
#include <QtTest>
#include <QFile>

class TesteTokenSemCofre : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        TokenStore::definirTentativasDeLeitura(3, 100);
        KeychainStore::definirPrazoMs(1500);
    }

    void protegerSemServicoMantemArquivoEModo()
    {
        auto e = estadoPara(QStringLiteral("http://127.0.0.1:9"), QStringLiteral("precioso"));
        e->setTokenProtegido(true);
        QTRY_VERIFY_WITH_TIMEOUT(!e->esperandoChaveiro(), 10000);
        QVERIFY(!e->tokenProtegido());
        QVERIFY(e->falhaDoChaveiro() && e->falhaDoChaveiro()->endsWith(QStringLiteral("O token continua no arquivo.")));
        QVERIFY(!TokenStore::modoProtegido());
        QCOMPARE(TokenStore::ler(), QStringLiteral("precioso"));
    }

    void leituraProtegidaSemServicoTerminaVazia()
    {
        AjustesQuilvo s;
        s.setValue(QStringLiteral("tokenNoKeychain"), true);
        s.sync();
        QElapsedTimer t;
        t.start();
        QCOMPARE(TokenStore::ler(), QString());
        QVERIFY(t.elapsed() < 10000);
        // the file copy is never deleted because the service was absent
        TokenStore::salvar(QStringLiteral("x"));
        QVERIFY(QFile::exists(Plataforma::arquivoToken()));
    }
};

int main(int argc, char **argv)
{
    Ambiente::isolar();
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus");
    QCoreApplication app(argc, argv);
    TesteTokenSemCofre t;
    return QTest::qExec(&t, argc, argv);
}
#include "tst_token_sem_cofre.moc"
