// Token storage against real files and the real Secret Service of the test
// session (scripts/test starts an unlocked gnome-keyring). A keyring that
// asks for its password is tst_chaveiro_trancado's.
#include "Ambiente.h"
#include "core/supervisao/AjustesQuilvo.h"
#include "EstadoDeTeste.h"
#include "core/supervisao/KeychainStore.h"
#include "plataforma/Plataforma.h"
#include "core/supervisao/TokenStore.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>

#include <condition_variable>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {
QString arquivo() { return Plataforma::arquivoToken(); }

void escrever(const QString &conteudo, QFile::Permissions perm = QFile::ReadOwner | QFile::WriteOwner)
{
    QDir().mkpath(QFileInfo(arquivo()).absolutePath());
    QFile f(arquivo());
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(conteudo.toUtf8());
    f.close();
    f.setPermissions(perm);
}

QByteArray conteudo()
{
    QFile f(arquivo());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

int modo()
{
    struct stat st {};
    if (::stat(QFile::encodeName(arquivo()).constData(), &st) != 0)
        return -1;
    return int(st.st_mode & 07777);
}

void definirModo(bool protegido)
{
    AjustesQuilvo s;
    s.setValue(QStringLiteral("tokenNoKeychain"), protegido);
    s.sync();
}
} // namespace

class TesteTokenStore : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        QFile::remove(arquivo());
        KeychainStore::apagar();
        AjustesQuilvo().clear();
    }

    void secretServiceResponde()
    {
        KeychainStore::salvar(QStringLiteral("sonda"));
        QCOMPARE(KeychainStore::ler(), std::optional<QString>(QStringLiteral("sonda")));
        KeychainStore::apagar();
        QCOMPARE(KeychainStore::ler(), std::nullopt);
    }

    void arquivoAparadoNasPontas()
    {
        escrever(QStringLiteral("  abc-123\n"));
        QCOMPARE(TokenStore::ler(), QStringLiteral("abc-123"));
    }

    void tokenEsquecidoNoKeychainVoltaParaOArquivo()
    {
        KeychainStore::salvar(QStringLiteral("do-cofre"));
        QCOMPARE(TokenStore::ler(), QStringLiteral("do-cofre"));
        QCOMPARE(conteudo(), QByteArray("do-cofre"));
        QCOMPARE(modo(), 0600);
        QCOMPARE(KeychainStore::ler(), std::nullopt);
    }

    void salvarVazioApagaEmCadaModo()
    {
        TokenStore::salvar(QStringLiteral("t1"));
        QCOMPARE(conteudo(), QByteArray("t1"));
        TokenStore::salvar(QString());
        QVERIFY(!QFile::exists(arquivo()));

        definirModo(true);
        TokenStore::salvar(QStringLiteral("t2"));
        QCOMPARE(KeychainStore::ler(), std::optional<QString>(QStringLiteral("t2")));
        QVERIFY(!QFile::exists(arquivo()));
        TokenStore::salvar(QString());
        QCOMPARE(KeychainStore::ler(), std::nullopt);
    }

    // The mode switch of the settings, through the state: the keyring here
    // is unlocked, so the move ends without a prompt.
    void trocaDeModoMoveOToken()
    {
        auto e = estadoPara(QStringLiteral("http://127.0.0.1:9"), QStringLiteral("segredo"));
        QCOMPARE(conteudo(), QByteArray("segredo"));
        e->setTokenProtegido(true);
        QTRY_VERIFY(!e->esperandoChaveiro());
        QVERIFY(e->tokenProtegido());
        QCOMPARE(e->falhaDoChaveiro(), std::nullopt);
        QVERIFY(TokenStore::modoProtegido());
        QVERIFY(!QFile::exists(arquivo()));
        QCOMPARE(TokenStore::ler(), QStringLiteral("segredo"));

        e->setTokenProtegido(false);
        QVERIFY(!e->tokenProtegido());
        QVERIFY(!TokenStore::modoProtegido());
        QCOMPARE(conteudo(), QByteArray("segredo"));
        QCOMPARE(modo(), 0600);
        QCOMPARE(KeychainStore::ler(), std::nullopt);
    }

    void tokenTrocadoDuranteAMudancaEhOQueVaiAoChaveiro()
    {
        auto e = estadoPara(QStringLiteral("http://127.0.0.1:9"), QStringLiteral("antigo"));
        e->setTokenProtegido(true);
        QVERIFY(e->esperandoChaveiro());
        e->setToken(QStringLiteral("novo"));
        QTRY_VERIFY(!e->esperandoChaveiro());
        QVERIFY(e->tokenProtegido());
        QVERIFY(!QFile::exists(arquivo()));
        QCOMPARE(KeychainStore::ler(), std::optional<QString>(QStringLiteral("novo")));
    }

    void trocaDeModoComTokenVazio()
    {
        auto e = estadoPara(QStringLiteral("http://127.0.0.1:9"), QString());
        escrever(QStringLiteral("velho"));
        e->setTokenProtegido(true);
        QVERIFY(e->tokenProtegido() && !e->esperandoChaveiro());
        QVERIFY(!QFile::exists(arquivo()));
        QCOMPARE(KeychainStore::ler(), std::nullopt);
        e->setTokenProtegido(false);
        QVERIFY(!e->tokenProtegido());
        QVERIFY(!QFile::exists(arquivo()));
    }

    void permissoesLargasFicamPrivadasEStagingSome()
    {
        escrever(QStringLiteral("antigo"), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
        QCOMPARE(modo(), 0644);
        TokenStore::salvar(QStringLiteral("novo"));
        QCOMPARE(modo(), 0600);
        QCOMPARE(conteudo(), QByteArray("novo"));
        // nothing but the token file is left next to it
        const QStringList sobras = QDir(QFileInfo(arquivo()).absolutePath()).entryList(QDir::Files);
        QCOMPARE(sobras, QStringList{QStringLiteral("token")});
    }

    // Only a small regular file is read, and never by a call that blocks: a
    // FIFO at the path once held start-up forever.
    void soArquivoPequenoEComum_data()
    {
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<bool>("noCofre");
        QTest::addColumn<QString>("esperado");
        QTest::newRow("FIFO") << "fifo" << false << "";
        QTest::newRow("FIFO, token in the Secret Service") << "fifo" << true << "do-cofre";
        QTest::newRow("one byte past 64 KiB") << "grande" << false << "";
        QTest::newRow("64 KiB exactly") << "limite" << false << "tok";
        QTest::newRow("folder") << "pasta" << false << "";
    }
    void soArquivoPequenoEComum()
    {
        QFETCH(QString, tipo);
        QFETCH(bool, noCofre);
        QFETCH(QString, esperado);
        QDir().mkpath(QFileInfo(arquivo()).absolutePath());
        const QByteArray caminho = QFile::encodeName(arquivo());
        const auto limpar = qScopeGuard([&] {
            QFile::remove(arquivo());
            QDir().rmdir(arquivo());
        });
        if (tipo == QLatin1String("fifo"))
            QCOMPARE(::mkfifo(caminho.constData(), 0600), 0);
        else if (tipo == QLatin1String("pasta"))
            QVERIFY(QDir().mkdir(arquivo()));
        else
            escrever(QStringLiteral("tok")
                     + QString(TokenStore::limiteDoArquivo - 3 + (tipo == QLatin1String("grande")), u' '));
        if (noCofre)
            KeychainStore::salvar(QStringLiteral("do-cofre"));

        // Should the read block on the FIFO, a writer opened from another
        // thread lets it go, and the test fails instead of hanging.
        std::mutex m;
        std::condition_variable cv;
        bool lido = false, destravou = false;
        std::thread vigia([&] {
            std::unique_lock l(m);
            if (cv.wait_for(l, std::chrono::seconds(20), [&] { return lido; }))
                return;
            const int fd = ::open(caminho.constData(), O_WRONLY | O_NONBLOCK);
            destravou = fd >= 0;
            if (fd >= 0)
                ::close(fd);
        });
        const QString token = TokenStore::ler();
        {
            std::lock_guard l(m);
            lido = true;
        }
        cv.notify_one();
        vigia.join();
        QVERIFY(!destravou);
        QCOMPARE(token, esperado);
        if (noCofre) {
            // The token moved back into a real file, in place of the FIFO.
            QCOMPARE(conteudo(), QByteArray("do-cofre"));
            QCOMPARE(KeychainStore::ler(), std::nullopt);
        }
    }
};

QV_TESTE_SEM_GUI(TesteTokenStore)
#include "tst_token_store.moc"
