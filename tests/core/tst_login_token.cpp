// Switching the token, logging out, the stored section and the derived
// values' own change signals, against the stand-in local server.
#include "Ambiente.h"
#include "EstadoDeTeste.h"
#include "core/supervisao/AjustesQuilvo.h"
#include "core/supervisao/AppState.h"
#include "core/atualizacao/AtualizadorApp.h"
#include "core/supervisao/ServerProcess.h"
#include "Esperar.h"
#include "plataforma/Plataforma.h"
#include "ServidorLocal.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

QString lerArquivoToken()
{
    QFile f(Plataforma::arquivoToken());
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

} // namespace

class TesteLoginToken : public QObject {
    Q_OBJECT

    QTemporaryDir recursos;

private slots:
    void initTestCase()
    {
        QVERIFY(Ambiente::recursosComNodeDoSistema(recursos.path())); // the shipped runtime is the system's node
    }

    void trocaAceitaAdotaTokenEscopoEPolling()
    {
        ServidorLocal s;
        QVERIFY(s.iniciar());
        auto e = estadoPara(s.urlTexto(), ServidorLocal::tokenLimitado(), false);
        e->carregarEscopo(0);
        QTRY_VERIFY_WITH_TIMEOUT(e->escopo(), 20000);
        QVERIFY(!e->escopo()->global);

        const std::optional<Falha> f = esperar(e->tentarNovoToken(ServidorLocal::tokenDemo()));
        QVERIFY(!f);
        QCOMPARE(e->token(), ServidorLocal::tokenDemo());
        QCOMPARE(lerArquivoToken(), ServidorLocal::tokenDemo());
        QVERIFY(e->escopo() && e->escopo()->global);
        QVERIFY(!e->erro());
        QVERIFY(e->timerStatus() && e->timerStatus()->isActive());
        QCOMPARE(e->timerStatus()->interval(), 10000);
    }

    void trocaRecusadaNaoMudaNada_data()
    {
        QTest::addColumn<bool>("comServidor");
        QTest::addColumn<QString>("descricao");
        QTest::newRow("recusado") << true << QString::fromUtf8("Servidor respondeu 401: token inválido");
        QTest::newRow("sem servidor") << false
                                      << QString::fromUtf8("Não consegui falar com o servidor local (conexão recusada).");
    }
    void trocaRecusadaNaoMudaNada()
    {
        QFETCH(bool, comServidor);
        QFETCH(QString, descricao);
        ServidorLocal s;
        QVERIFY(s.iniciar());
        auto e = estadoPara(s.urlTexto(), ServidorLocal::tokenDemo(), false);
        e->carregarEscopo(0);
        QTRY_VERIFY_WITH_TIMEOUT(e->escopo(), 20000);
        QPointer<QTimer> timer = e->timerStatus();
        QVERIFY(timer);
        const EscopoDisponivel escopo = *e->escopo();
        if (!comServidor)
            s.parar();

        QSignalSpy token(e.get(), &AppState::tokenChanged);
        QSignalSpy escopoMudou(e.get(), &AppState::escopoChanged);
        const std::optional<Falha> f = esperar(e->tentarNovoToken(QStringLiteral("token-que-nao-existe")));
        QVERIFY(f);
        QCOMPARE(f->descricao(), descricao);
        QCOMPARE(e->token(), ServidorLocal::tokenDemo());
        QCOMPARE(lerArquivoToken(), ServidorLocal::tokenDemo());
        QVERIFY(e->escopo() && *e->escopo() == escopo);
        QCOMPARE(token.count(), 0);
        QCOMPARE(escopoMudou.count(), 0);
        QCOMPARE(e->timerStatus(), timer.data());
        QVERIFY(timer->isActive());
    }

    void deslogarParaOServidorELimpaTudo()
    {
        const quint16 porta = Ambiente::portaLivre();
        QTemporaryDir pasta;
        QVERIFY(ServidorLocal::copiarPacote(pasta.path()));
        qputenv("PORTA", QByteArray::number(porta));
        const QString url = QStringLiteral("http://127.0.0.1:%1").arg(porta);
        auto e = estadoPara(url, ServidorLocal::tokenDemo(), true);
        e->setPastaRepo(pasta.path());
        e->carregarEscopo(6);
        QTRY_VERIFY_WITH_TIMEOUT(e->escopo(), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(e->status(), 20000);
        QVERIFY(e->processo()->rodando());
        // someone connects, so there is a session to clear
        {
            QNetworkAccessManager nam;
            QEventLoop laco;
            QNetworkRequest req(QUrl(url + QStringLiteral("/__controle/presenca")));
            req.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
            QNetworkReply *resp = nam.post(
                req, QJsonDocument(QJsonObject{{"sessoes", QJsonArray{QJsonObject{{"iniciais", "AB"}}}}}).toJson());
            connect(resp, &QNetworkReply::finished, &laco, &QEventLoop::quit);
            laco.exec();
            resp->deleteLater();
        }
        e->atualizarStatus();
        QTRY_COMPARE_WITH_TIMEOUT(e->sessoes().size(), 1, 20000);

        e->deslogar();
        QCOMPARE(e->token(), QString());
        QVERIFY(!QFile::exists(Plataforma::arquivoToken()));
        QVERIFY(!e->escopo());
        QVERIFY(!e->status());
        QVERIFY(e->sessoes().isEmpty());
        QVERIFY(!e->erro());
        QTRY_VERIFY_WITH_TIMEOUT(!e->processo()->rodando(), 6000);
        // later polls only keep the status cleared
        e->atualizarStatus();
        QTest::qWait(300);
        QVERIFY(!e->status());
        // the token never reaches the diary
        for (const QString &linha : e->processo()->log())
            QVERIFY2(!linha.contains(ServidorLocal::tokenDemo()), qPrintable(linha));
        qunsetenv("PORTA");
    }

    void secaoGuardadaDesconhecidaAbreGeral_data()
    {
        QTest::addColumn<QVariant>("guardada");
        QTest::addColumn<SecaoPainel>("esperada");
        QTest::newRow("ausente") << QVariant() << SecaoPainel::geral;
        QTest::newRow("desconhecida") << QVariant(QStringLiteral("inexistente")) << SecaoPainel::geral;
        QTest::newRow("maiusculas") << QVariant(QStringLiteral("Rede")) << SecaoPainel::geral;
        QTest::newRow("rede") << QVariant(QStringLiteral("rede")) << SecaoPainel::rede;
        QTest::newRow("diario") << QVariant(QStringLiteral("diario")) << SecaoPainel::diario;
    }
    void secaoGuardadaDesconhecidaAbreGeral()
    {
        QFETCH(QVariant, guardada);
        QFETCH(SecaoPainel, esperada);
        AjustesQuilvo().clear();
        if (guardada.isValid())
            AjustesQuilvo().setValue(QStringLiteral("secaoPainel"), guardada);
        AppState e;
        QCOMPARE(e.secaoPainel(), esperada);
        e.setSecaoPainel(SecaoPainel::ajustes);
        QCOMPARE(AjustesQuilvo().value(QStringLiteral("secaoPainel")).toString(), QStringLiteral("ajustes"));
    }

    void abrirVarkeloAbreOAppWebNoNavegador()
    {
        // A stand-in xdg-open on PATH notes what it was asked to open.
        QTemporaryDir bin;
        const QString nota = bin.filePath(QStringLiteral("aberto"));
        QFile script(bin.filePath(QStringLiteral("xdg-open")));
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write(QStringLiteral("#!/bin/sh\nprintf '%s' \"$1\" > '%1'\n").arg(nota).toUtf8());
        script.close();
        script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        const QByteArray path = qgetenv("PATH");
        qputenv("PATH", bin.path().toUtf8() + ":" + path);

        auto e = estadoPara(QStringLiteral("http://127.0.0.1:1555"), QString(), false);
        e->abrirVarkelo();
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(nota), 20000);
        QFile f(nota);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(f.readAll()), QStringLiteral("http://127.0.0.1:1555"));
        qputenv("PATH", path);
    }

    void derivadosAvisamSoQuandoMudam()
    {
        ServidorLocal s;
        QVERIFY(s.iniciar());
        auto e = estadoPara(s.urlTexto(), ServidorLocal::tokenDemo(), false);
        QCOMPARE(e->estadoIcone(), EstadoIcone::parado);
        QSignalSpy icone(e.get(), &AppState::estadoIconeChanged);
        QSignalSpy texto(e.get(), &AppState::textoAtividadeChanged);
        QSignalSpy fim(e.get(), &AppState::pollConcluido);
        e->atualizarStatus();
        QTRY_COMPARE_WITH_TIMEOUT(fim.count(), 1, 20000);
        QCOMPARE(e->estadoIcone(), EstadoIcone::funcionando);
        QCOMPARE(icone.count(), 1);
        QCOMPARE(texto.count(), 1); // "Servidor local parado" → none
        e->atualizarStatus();
        QTRY_COMPARE_WITH_TIMEOUT(fim.count(), 2, 20000);
        QCOMPARE(icone.count(), 1);
        QCOMPARE(texto.count(), 1);

        // an announced build is a new icon state; the same announcement again is not
        e->atualizadorApp()->definirPorVir(PorVir{QStringLiteral("43"), QStringLiteral("teste")});
        QCOMPARE(e->estadoIcone(), EstadoIcone::versaoAnunciada);
        QCOMPARE(icone.count(), 2);
        e->atualizadorApp()->definirUltimaVerificacao(QDateTime::currentDateTime());
        QCOMPARE(icone.count(), 2);
        QCOMPARE(texto.count(), 1);

        // the server goes away: the error is the activity text
        s.parar();
        e->atualizarStatus();
        QTRY_COMPARE_WITH_TIMEOUT(fim.count(), 3, 20000);
        QCOMPARE(e->estadoIcone(), EstadoIcone::parado);
        QCOMPARE(e->textoAtividade(),
                 std::optional<QString>(QString::fromUtf8("Não consegui falar com o servidor local (conexão recusada).")));
        QCOMPARE(icone.count(), 3);
        // a second failing poll changes neither value, so neither signal fires
        const int textos = int(texto.count());
        e->atualizarStatus();
        QTRY_COMPARE_WITH_TIMEOUT(fim.count(), 4, 20000);
        QCOMPARE(icone.count(), 3);
        QCOMPARE(texto.count(), textos);
    }
};

QV_TESTE_SEM_GUI(TesteLoginToken)
#include "tst_login_token.moc"
