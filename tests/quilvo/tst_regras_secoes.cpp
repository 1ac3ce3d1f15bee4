// The headless rules behind the overview, the server card, the sessions
// section and the direct link: texts, colours, the address filter, the QR
// scale and the server badge against the stand-in server.
#include "Ambiente.h"
#include "core/supervisao/AjustesQuilvo.h"
#include "core/supervisao/AppState.h"
#include "core/atualizacao/AtualizadorApp.h"
#include "core/supervisao/ServerProcess.h"
#include "core/supervisao/EtiquetaDoServidor.h"
#include "core/sessoes/LinkDireto.h"
#include "plataforma/NomeLocal.h"
#include "plataforma/Plataforma.h"
#include "core/comum/Resumos.h"
#include "ServidorLocal.h"
#include "core/sessoes/Sessoes.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>

Q_DECLARE_METATYPE(std::optional<bool>)

namespace {

std::optional<bool> tri(int v) { return v < 0 ? std::nullopt : std::optional<bool>(v == 1); }

std::unique_ptr<AppState> estadoPara(const QString &url)
{
    AjustesQuilvo().clear();
    QFile::remove(Plataforma::arquivoToken());
    auto e = std::make_unique<AppState>();
    e->setBaseURLTexto(url);
    e->setIniciarServidorAutomaticamente(false);
    e->setToken(ServidorLocal::tokenDemo());
    return e;
}

} // namespace

class TesteRegrasSecoes : public QObject {
    Q_OBJECT

private slots:
    void textoOcioso_data()
    {
        QTest::addColumn<bool>("comStatus");
        QTest::addColumn<int>("ocioso");   // -1 absent, 0 false, 1 true
        QTest::addColumn<int>("correndo"); // -1 absent, 0 false, 1 true
        QTest::addColumn<QString>("texto");
        QTest::addColumn<bool>("vermelho");
        QTest::newRow("sem status") << false << -1 << -1 << "Servidor fora — nada a interromper." << false;
        QTest::newRow("sem medida, correndo")
            << true << -1 << 1 << "Servidor sem a medida de ocioso (anterior a 2026-10-22)." << true;
        QTest::newRow("ocioso") << true << 1 << 0 << "Set parado — nada gravando, nem cronômetro, nem ensaio." << false;
        QTest::newRow("parou há pouco") << true << 0 << 0 << "Set parado há menos de 30 segundos." << false;
        QTest::newRow("rodando") << true << 0 << 1 << "Algo está rodando no set agora." << true;
        QTest::newRow("correndo ausente conta como rodando")
            << true << 0 << -1 << "Algo está rodando no set agora." << false;
    }
    void textoOcioso()
    {
        QFETCH(bool, comStatus);
        QFETCH(int, ocioso);
        QFETCH(int, correndo);
        QFETCH(QString, texto);
        QFETCH(bool, vermelho);
        std::optional<StatusResposta> s;
        if (comStatus) {
            s.emplace();
            s->ocioso = tri(ocioso);
            s->correndo = tri(correndo);
        }
        QCOMPARE(Resumos::textoOcioso(s), texto);
        QCOMPARE(Resumos::estaCorrendo(s), vermelho);
    }

    void resumoDoAcesso_data()
    {
        QTest::addColumn<bool>("comEscopo");
        QTest::addColumn<bool>("global");
        QTest::addColumn<int>("produtoras");
        QTest::addColumn<int>("nucleos");
        QTest::addColumn<int>("ativos");
        QTest::addColumn<int>("arquivados");
        QTest::addColumn<QString>("texto");
        QTest::newRow("sem escopo") << false << false << 0 << 0 << 0 << 0 << "Entrando…";
        QTest::newRow("global") << true << true << 2 << 1 << 3 << 0
                                << "Admin global — este Quilvo serve a todos os projetos.";
        QTest::newRow("nada") << true << false << 0 << 0 << 0 << 2 << "Seu acesso: 0 projetos ativos";
        QTest::newRow("um projeto") << true << false << 0 << 0 << 1 << 0 << "Seu acesso: 1 projeto ativo";
        QTest::newRow("uma produtora") << true << false << 1 << 0 << 3 << 1
                                       << "Seu acesso: 1 produtora · 3 projetos ativos";
        QTest::newRow("plurais") << true << false << 2 << 1 << 2 << 0
                                 << "Seu acesso: 2 produtoras · 1 núcleo · 2 projetos ativos";
        QTest::newRow("núcleos") << true << false << 0 << 3 << 1 << 0 << "Seu acesso: 3 núcleos · 1 projeto ativo";
    }
    void resumoDoAcesso()
    {
        QFETCH(bool, comEscopo);
        QFETCH(bool, global);
        QFETCH(int, produtoras);
        QFETCH(int, nucleos);
        QFETCH(int, ativos);
        QFETCH(int, arquivados);
        QFETCH(QString, texto);
        std::optional<EscopoDisponivel> e;
        if (comEscopo) {
            e.emplace();
            e->global = global;
            for (int i = 0; i < produtoras; ++i)
                e->produtoras.append({QString::number(i), QStringLiteral("P"), true});
            for (int i = 0; i < nucleos; ++i)
                e->nucleos.append({QString::number(i), QStringLiteral("N"), true});
            for (int i = 0; i < ativos + arquivados; ++i)
                e->projetos.append({QString::number(i), QStringLiteral("x"), std::nullopt, std::nullopt, i >= ativos});
        }
        QCOMPARE(Resumos::resumoDoAcesso(e), texto);
    }

    void plurais()
    {
        QCOMPARE(Resumos::conexoesAgora(0), QStringLiteral("conexões agora"));
        QCOMPARE(Resumos::conexoesAgora(1), QStringLiteral("conexão agora"));
        QCOMPARE(Resumos::conexoesAgora(2), QStringLiteral("conexões agora"));
        QCOMPARE(Resumos::subtituloDeSessoes(0), QStringLiteral("0 conexões agora, por onde cada pessoa chegou."));
        QCOMPARE(Resumos::subtituloDeSessoes(1), QStringLiteral("1 conexão agora, por onde cada pessoa chegou."));
        QCOMPARE(Resumos::subtituloDeSessoes(2), QStringLiteral("2 conexões agora, por onde cada pessoa chegou."));
    }

    void abreviar_data()
    {
        QTest::addColumn<QString>("projeto"); // "<ausente>" = none
        QTest::addColumn<QString>("curto");
        QTest::newRow("ausente") << "<ausente>"
                                 << "—";
        QTest::newRow("vazio") << ""
                               << "—";
        QTest::newRow("acentos") << "Produção Final"
                                 << "PRODUCAO";
        QTest::newRow("ç e ã") << "çã"
                               << "CA";
        QTest::newRow("doze letras") << "abcdefghijkl"
                                     << "ABCDEFGH";
        QTest::newRow("curto") << "Luz"
                               << "LUZ";
        QTest::newRow("decomposto na origem") << QString::fromUtf8("Sa\u0303o Joa\u0303o") << "SAO JOAO";
        QTest::newRow("emoji conta como um") << QString::fromUtf8("🎬filmagem") << QString::fromUtf8("🎬FILMAGE");
    }
    void abreviar()
    {
        QFETCH(QString, projeto);
        QFETCH(QString, curto);
        const std::optional<QString> p =
            projeto == QLatin1String("<ausente>") ? std::nullopt : std::optional<QString>(projeto);
        QCOMPARE(Sessoes::abreviar(p), curto);
    }

    void rostoDoChip()
    {
        QVERIFY(Sessoes::temTile(QStringLiteral("Cl")));
        QVERIFY(!Sessoes::temTile(QStringLiteral("–")));
        QVERIFY(!Sessoes::temTile(QString()));
        QVERIFY(!Sessoes::temTile(std::nullopt));
        QCOMPARE(Sessoes::iniciaisDoRosto(QStringLiteral("abc")), QStringLiteral("AB"));
        QCOMPARE(Sessoes::iniciaisDoRosto(QStringLiteral("j")), QStringLiteral("J"));
    }

    void corDaRede_data()
    {
        QTest::addColumn<QString>("rede"); // "<ausente>" = none
        QTest::addColumn<QString>("papel");
        QTest::newRow("local") << "lan-local"
                               << "verde";
        QTest::newRow("remota") << "lan-remota"
                                << "azul";
        QTest::newRow("internet") << "internet"
                                  << "amarelo";
        QTest::newRow("ausente") << "<ausente>"
                                 << "textoSec";
        QTest::newRow("outra") << "vpn"
                               << "textoSec";
        QTest::newRow("caixa diferente") << "LAN-LOCAL"
                                         << "textoSec";
    }
    void corDaRede()
    {
        QFETCH(QString, rede);
        QFETCH(QString, papel);
        const std::optional<QString> r =
            rede == QLatin1String("<ausente>") ? std::nullopt : std::optional<QString>(rede);
        QCOMPARE(PapeisDeCor::nome(Sessoes::corDaRede(r)), papel);
    }

    void faixa172_data()
    {
        QTest::addColumn<QString>("endereco");
        QTest::addColumn<bool>("compartilhado");
        QTest::newRow("172.16.5.4") << "172.16.5.4" << true;
        QTest::newRow("172.31.255.1") << "172.31.255.1" << true;
        QTest::newRow("172.15.0.1") << "172.15.0.1" << false;
        QTest::newRow("172.32.0.1") << "172.32.0.1" << false;
        QTest::newRow("172.016.0.1") << "172.016.0.1" << true;
        QTest::newRow("172.20") << "172.20" << false;
        QTest::newRow("sinal") << "172.+20.0.1" << true;
        QTest::newRow("pedaço vazio") << "172..20.0.1" << true;
        QTest::newRow("cinco pedaços") << "172.20.0.1.5" << false;
        QTest::newRow("10.") << "10.0.0.7" << true;
        QTest::newRow("192.168.") << "192.168.1.20" << true;
        QTest::newRow("CGNAT") << "100.64.0.1" << false;
        QTest::newRow("link-local") << "169.254.1.1" << false;
        QTest::newRow("loopback") << "127.0.0.1" << false;
        QTest::newRow("público") << "8.8.8.8" << false;
    }
    void faixa172()
    {
        QFETCH(QString, endereco);
        QFETCH(bool, compartilhado);
        QCOMPARE(LinkDireto::ehPrivado(endereco), compartilhado);
    }

    void filtroDeEnderecos()
    {
        using E = LinkDireto::Entrada;
        const QList<E> lista{
            {QHostAddress(QStringLiteral("127.0.0.1")), true, true},
            {QHostAddress(QStringLiteral("10.1.2.3")), true, true},      // loopback even if private
            {QHostAddress(QStringLiteral("fe80::1")), true, false},      // not IPv4
            {QHostAddress(QStringLiteral("192.168.0.9")), false, false}, // down
            {QHostAddress(QStringLiteral("172.20.0.5")), true, false},
            {QHostAddress(QStringLiteral("100.64.0.1")), true, false},
            {QHostAddress(QStringLiteral("169.254.1.1")), true, false},
            {QHostAddress(QStringLiteral("192.168.1.20")), true, false},
            {QHostAddress(QStringLiteral("172.20.0.5")), true, false}, // duplicates kept
        };
        QCOMPARE(LinkDireto::filtrar(lista), (QList<QString>{"172.20.0.5", "192.168.1.20", "172.20.0.5"}));
        // The real listing follows the same rule and never yields loopback.
        for (const QString &ip : LinkDireto::ips())
            QVERIFY2(LinkDireto::ehPrivado(ip), qPrintable(ip));
        const std::optional<QString> u = LinkDireto::urlIp();
        QCOMPARE(bool(u), !LinkDireto::ips().isEmpty());
        if (u)
            QCOMPARE(*u, QStringLiteral("http://%1:1440/").arg(LinkDireto::ips().first()));
    }

    void nomeLocal()
    {
        QCOMPARE(NomeLocal::deNomeDoHost(QStringLiteral("studio")).value_or(QString()), QStringLiteral("studio.local"));
        QCOMPARE(NomeLocal::deNomeDoHost(QStringLiteral("studio.casa.lan")).value_or(QString()),
                 QStringLiteral("studio.local"));
        QVERIFY(!NomeLocal::deNomeDoHost(QString()));
        // The name used follows Avahi when it answers, the host name otherwise.
        const std::optional<QString> avahi = NomeLocal::nomeDoAvahi();
        const std::optional<QString> esperado = NomeLocal::deNomeDoHost(avahi.value_or(QSysInfo::machineHostName()));
        QCOMPARE(LinkDireto::nomeLocal(), esperado);
        if (esperado)
            QCOMPARE(LinkDireto::urlNome().value_or(QString()), QStringLiteral("https://%1:1441/").arg(*esperado));
        QCOMPARE(LinkDireto::semBarras(QStringLiteral("https://studio.local:1441/")),
                 QStringLiteral("https://studio.local:1441"));
        QCOMPARE(LinkDireto::semBarras(QStringLiteral("//x//")), QStringLiteral("x"));
    }

    void fatorDeEscala_data()
    {
        QTest::addColumn<int>("lado");
        QTest::addColumn<int>("largura");
        QTest::addColumn<int>("fator");
        QTest::newRow("220 / 25") << 220 << 25 << 8;
        QTest::newRow("220 / 29") << 220 << 29 << 7;
        QTest::newRow("exato") << 200 << 25 << 8;
        QTest::newRow("menor que o código") << 20 << 25 << 1;
        QTest::newRow("largura inválida") << 220 << 0 << 1;
    }
    void fatorDeEscala()
    {
        QFETCH(int, lado);
        QFETCH(int, largura);
        QFETCH(int, fator);
        QCOMPARE(LinkDireto::fatorDeEscala(lado, largura), fator);
    }

    // All six states of the badge, against the stand-in server.
    void etiquetaDoServidor()
    {
        QTemporaryDir recursos;
        QVERIFY(Ambiente::recursosComNodeDoSistema(recursos.path())); // the shipped runtime is the system's node

        ServidorLocal s;
        QVERIFY(s.iniciar());
        auto e = estadoPara(s.urlTexto());
        EtiquetaDoServidor observada(e.get());
        QSignalSpy mudou(&observada, &EtiquetaDoServidor::mudou);
        auto confere = [&](const QString &texto, std::optional<PapelDeCor> cor) {
            const Etiqueta agora = ::etiquetaDoServidor(*e);
            QCOMPARE(agora.texto, texto);
            QCOMPARE(agora.cor, cor);
            QCOMPARE(observada.valor(), agora);
        };

        confere(QStringLiteral("Parado · porta 1440"), std::nullopt);

        // A child that runs but has not answered a status yet.
        QTemporaryDir lento;
        QFile js(lento.filePath(QStringLiteral("server.js")));
        QVERIFY(js.open(QIODevice::WriteOnly));
        js.write("setInterval(() => {}, 1000);\n");
        js.close();
        e->processo()->iniciar(lento.path());
        QTRY_VERIFY(e->processo()->rodando());
        confere(QStringLiteral("Conectando · porta 1440"), std::nullopt);
        e->processo()->parar();
        QTRY_VERIFY(!e->processo()->rodando());

        s.controle(QStringLiteral("status"), {{"build", "varkelo-v512"}});
        e->atualizarStatus();
        QTRY_VERIFY(e->status());
        confere(QStringLiteral("No ar · geração 512"), PapelDeCor::verde);

        // A new build seen between two polls: updating for a few seconds.
        s.controle(QStringLiteral("status"), {{"build", "513-varkelo-v-x"}});
        e->atualizarStatus();
        QTRY_VERIFY(e->atualizandoAgora());
        confere(QStringLiteral("Atualizando · servidor"), PapelDeCor::azul);
        e->atualizadorApp()->definirEtapa({Etapa::Caso::baixando, {}});
        confere(QStringLiteral("Atualizando · baixando"), PapelDeCor::azul);
        QTRY_VERIFY_WITH_TIMEOUT(!e->atualizandoAgora(), 10000);
        e->atualizadorApp()->definirEtapa({});
        // Every occurrence of the prefix goes, wherever it stands.
        confere(QStringLiteral("No ar · geração 513--x"), PapelDeCor::verde);

        e->atualizadorApp()->definirPorVir(PorVir{QStringLiteral("Quilvo 41"), QStringLiteral("teste")});
        confere(QStringLiteral("No ar · Quilvo 41 no teste"), PapelDeCor::laranja);
        e->atualizadorApp()->definirPorVir(PorVir{QStringLiteral("Quilvo 41"), QStringLiteral("final")});
        confere(QStringLiteral("No ar · Quilvo 41 nas checagens finais"), PapelDeCor::laranja);

        e->atualizadorApp()->definirEtapa({Etapa::Caso::pronta, QStringLiteral("Quilvo 41")});
        confere(QStringLiteral("No ar · versão nova pronta, troca quando o set parar"), PapelDeCor::laranja);

        // Polls that change nothing the badge shows leave it silent.
        const qsizetype antes = mudou.size();
        QVERIFY(antes >= 7);
        QSignalSpy polls(e.get(), &AppState::pollConcluido);
        e->atualizarStatus();
        QTRY_COMPARE(polls.size(), 1);
        e->atualizarStatus();
        QTRY_COMPARE(polls.size(), 2);
        QCOMPARE(mudou.size(), antes);
        qunsetenv("QUILVO_RECURSOS");
    }
};

QV_TESTE_SEM_GUI(TesteRegrasSecoes)
#include "tst_regras_secoes.moc"
