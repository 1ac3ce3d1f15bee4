// The Portuguese reasons of every error family: each value of each family
// (and values no table knows) gives a text with no English in it, and the
// failures a person meets most give the expected words. Real failures
// (a refused port, a missing file, a missing program, a broken body) go
// through the same functions.
#include "Ambiente.h"
#include "EmPortugues.h"
#include "Esperar.h"
#include "core/rede/Razoes.h"
#include "core/rede/Rede.h"

#include <QCoroNetworkReply>
#include <QFile>
#include <QJsonDocument>
#include <QMetaEnum>
#include <QNetworkAccessManager>
#include <QProcess>

#include <cerrno>

class TesteRazoes : public QObject {
    Q_OBJECT

private slots:
    // The checker itself catches what Qt says on its own.
    void oVerificadorPegaOIngles()
    {
        QVERIFY(!palavraInglesa(QStringLiteral("Connection refused")).isEmpty());
        QVERIFY(!palavraInglesa(QStringLiteral("illegal value")).isEmpty());
        QVERIFY(!palavraInglesa(QStringLiteral("No such file or directory")).isEmpty());
        QVERIFY(!palavraInglesa(QStringLiteral("Host nao.existe not found")).isEmpty());
        QVERIFY(palavraInglesa(QStringLiteral("sem espaço no disco; o proxy recusou a conexão")).isEmpty());
    }

    void rede()
    {
        const QMetaEnum e = QMetaEnum::fromType<QNetworkReply::NetworkError>();
        QVERIFY(e.keyCount() > 30);
        for (int i = 0; i < e.keyCount(); ++i)
            QV_EM_PORTUGUES(Razoes::deRede(QNetworkReply::NetworkError(e.value(i))));
        QV_EM_PORTUGUES(Razoes::deRede(QNetworkReply::NetworkError(12345)));
        QCOMPARE(Razoes::deRede(QNetworkReply::ConnectionRefusedError), QStringLiteral("conexão recusada"));
        QCOMPARE(Razoes::deRede(QNetworkReply::RemoteHostClosedError), QStringLiteral("a conexão caiu no meio"));
        QCOMPARE(Razoes::deRede(QNetworkReply::HostNotFoundError), QStringLiteral("endereço não encontrado"));
        QCOMPARE(Razoes::deRede(QNetworkReply::OperationCanceledError),
                 QStringLiteral("o servidor demorou demais para responder"));
    }

    void redeDeVerdade()
    {
        const quint16 porta = Ambiente::portaLivre();
        QNetworkReply *r =
            Rede::gerenciador()->get(QNetworkRequest(QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(porta))));
        esperar([](QNetworkReply *r) -> QCoro::Task<> { co_await r; }(r));
        QCOMPARE(r->error(), QNetworkReply::ConnectionRefusedError);
        QVERIFY(!palavraInglesa(r->errorString()).isEmpty());
        QCOMPARE(Razoes::deRede(r->error()), QStringLiteral("conexão recusada"));
        r->deleteLater();
    }

    void json_data()
    {
        QTest::addColumn<QByteArray>("corpo");
        QTest::addColumn<QString>("esperado");
        QTest::newRow("vazio") << QByteArray() << "valor inválido na posição 0";
        QTest::newRow("html") << QByteArray("<html>") << "valor inválido na posição 1";
        QTest::newRow("objeto aberto") << QByteArray("{\"a\":\"b\"") << "";
        QTest::newRow("lista aberta") << QByteArray("[\"a\"") << "";
        QTest::newRow("sem dois pontos") << QByteArray("{\"a\" 1}") << "";
        QTest::newRow("sem vírgula") << QByteArray("[1 2]") << "";
        QTest::newRow("número") << QByteArray("[-]") << "";
        QTest::newRow("escape") << QByteArray("[\"\\u12\"]") << "";
        QTest::newRow("aspas abertas") << QByteArray("[\"abc") << "";
        QTest::newRow("utf-8") << QByteArray("[\"\xff\"]") << "";
        QTest::newRow("sobra") << QByteArray("{} x") << "sobra texto depois do fim na posição 3";
        QTest::newRow("fundo") << QByteArray(2000, '[') + QByteArray(2000, ']')
                               << "aninhamento fundo demais na posição 1025";
    }
    void json()
    {
        QFETCH(QByteArray, corpo);
        QFETCH(QString, esperado);
        QJsonParseError e{};
        QJsonDocument::fromJson(corpo, &e);
        QVERIFY(e.error != QJsonParseError::NoError);
        QV_EM_PORTUGUES(Razoes::deJson(e));
        if (!esperado.isEmpty())
            QCOMPARE(Razoes::deJson(e), esperado);
    }

    void jsonTodosOsCodigos()
    {
        for (int c = 0; c <= QJsonParseError::GarbageAtEnd + 1; ++c)
            QV_EM_PORTUGUES(Razoes::deJson(QJsonParseError{7, QJsonParseError::ParseError(c)}));
    }

    void sistema()
    {
        // Every errno value Linux has, and one it has not.
        for (int e = 0; e <= 134; ++e)
            QV_EM_PORTUGUES(Razoes::deErrno(e));
        QCOMPARE(Razoes::deErrno(ENOSPC), QStringLiteral("sem espaço no disco"));
        QCOMPARE(Razoes::deErrno(999), QStringLiteral("erro do sistema (código 999)"));
        for (int f = QFileDevice::NoError; f <= QFileDevice::CopyError + 1; ++f) {
            QV_EM_PORTUGUES(Razoes::deArquivo(QFileDevice::FileError(f)));
            QV_EM_PORTUGUES(Razoes::deArquivo(QFileDevice::FileError(f), EACCES));
        }
        QCOMPARE(Razoes::deArquivo(QFileDevice::WriteError, ENOSPC),
                 QStringLiteral("não consegui gravar o arquivo (sem espaço no disco)"));
        // An errno no table knows adds nothing rather than a number.
        QCOMPARE(Razoes::deArquivo(QFileDevice::OpenError, 999), QStringLiteral("não consegui abrir o arquivo"));
        for (int p = QProcess::FailedToStart; p <= QProcess::UnknownError + 1; ++p)
            QV_EM_PORTUGUES(Razoes::deProcesso(QProcess::ProcessError(p)));
    }

    void sistemaDeVerdade()
    {
        QFile f(Ambiente::raiz() + QStringLiteral("/nao/existe.txt"));
        QVERIFY(!f.open(QIODevice::ReadOnly));
        const int e = errno;
        QVERIFY(!palavraInglesa(f.errorString()).isEmpty());
        QCOMPARE(Razoes::deArquivo(f.error(), e),
                 QStringLiteral("não consegui abrir o arquivo (arquivo ou pasta inexistente)"));

        QProcess p;
        p.start(QStringLiteral("/nao/existe/programa"), {});
        QVERIFY(!p.waitForStarted(5000));
        QVERIFY(!palavraInglesa(p.errorString()).isEmpty());
        QCOMPARE(Razoes::deProcesso(p.error()), QStringLiteral("o programa não existe ou não pôde ser iniciado"));
    }
};

QV_TESTE_SEM_GUI(TesteRazoes)
#include "tst_razoes.moc"
