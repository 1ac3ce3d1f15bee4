// The overview, the server card, the sessions section and the direct-link
// card, offscreen, against the stand-in server: which cards each profile
// shows, how many chips, the server card's states, the copy confirmations,
// and a rendered QR code read back by a real decoder.
#include "Ambiente.h"
#include "core/supervisao/AjustesQuilvo.h"
#include "core/supervisao/AppState.h"
#include "core/supervisao/ServerProcess.h"
#include "ondrel/BotaoOndrel.h"
#include "quilvo/ui/secoes/CartaoLinkDireto.h"
#include "quilvo/ui/janela/CartaoServidor.h"
#include "quilvo/ui/componentes/CantoComEtiqueta.h"
#include "ondrel/Superficie.h"
#include "quilvo/ui/componentes/ContagemGrande.h"
#include "ondrel/EtiquetaDeEstado.h"
#include "quilvo/ui/componentes/Estilos.h"
#include "quilvo/ui/secoes/FluxoDeChips.h"
#include "quilvo/ui/componentes/GradeAdaptativa.h"
#include "ondrel/OndrelFontes.h"
#include "plataforma/Plataforma.h"
#include "quilvo/ui/secoes/QrDoLink.h"
#include "core/sessoes/ResolucaoDoNome.h"
#include "quilvo/ui/secoes/SecaoSessoes.h"
#include "ServidorLocal.h"
#include "ondrel/TemaAtual.h"
#include "quilvo/ui/componentes/Texto.h"
#include "ondrel/Textos.h"
#include "quilvo/ui/janela/VisaoGeral.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QPointer>
#include <QProcess>
#include <QSet>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

namespace {

QJsonArray sessoes(int n, const QString &rede)
{
    QJsonArray a;
    for (int i = 0; i < n; ++i)
        a.append(QJsonObject{{"iniciais", QStringLiteral("P%1").arg(i)}, {"rede", rede}, {"elemento", "Cl"}});
    return a;
}

BotaoOndrel *botao(QWidget *raiz, const QString &texto)
{
    for (BotaoOndrel *b : raiz->findChildren<BotaoOndrel *>())
        if (b->text() == texto)
            return b;
    return nullptr;
}

} // namespace

class TesteSecoesVisuais : public QObject {
    Q_OBJECT

    ServidorLocal s;
    std::unique_ptr<AppState> e;

    void publicar(const QJsonArray &lista)
    {
        s.controle(QStringLiteral("presenca"), {{"sessoes", lista}});
        pollar();
        QCOMPARE(e->sessoes().size(), lista.size());
    }
    void pollar()
    {
        QSignalSpy polls(e.get(), &AppState::pollConcluido);
        e->atualizarStatus();
        QTRY_COMPARE(polls.size(), 1);
    }

private slots:
    // Painting must never trip Qt's painter checks (nested effects do).
    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral("QPainter|paint device"))); }

    void initTestCase()
    {
        qputenv("ONDREL_REDUZIR_MOVIMENTO", "1");
        OndrelFontes::registrar();
        QVERIFY(s.iniciar());
        // One build throughout: a change would show "Atualizando" for 4 s.
        s.controle(QStringLiteral("status"), {{"build", "varkelo-v77"}});
        AjustesQuilvo().clear();
        QFile::remove(Plataforma::arquivoToken());
        e = std::make_unique<AppState>();
        e->setBaseURLTexto(s.urlTexto());
        e->setIniciarServidorAutomaticamente(false);
    }

    void cartoesDoPerfilTecnico()
    {
        e->setPerfil(Perfil::set);
        VisaoGeral v(e.get());
        v.resize(800, 900);
        v.show();
        auto nomes = [&] {
            QStringList r;
            for (QWidget *c : v.cartoes())
                r << c->property("cartao").toString();
            return r;
        };
        QCOMPARE(nomes(), (QStringList{"servidor", "sessoes", "link", "rede"}));
        e->setPerfil(Perfil::tecnico);
        QCOMPARE(nomes(), (QStringList{"servidor", "rede", "versao", "diario", "link"}));
        e->setPerfil(Perfil::gestao);
        QCOMPARE(nomes(), (QStringList{"servidor", "projetos", "pessoas", "sessoes"}));
        // Before any scope: "Entrando…", the projects card refuses and
        // "Emitir token…" is off.
        QVERIFY(v.findChild<Texto *>(QStringLiteral("recusa")));
        QVERIFY(!v.findChild<BotaoOndrel *>(QStringLiteral("emitir"))->isEnabled());
        // Two columns at this width, the first row's tops aligned.
        QCOMPARE(GradeAdaptativa::colunas(800, 300, 22), 2);
        QTRY_COMPARE(v.cartoes().at(0)->y(), v.cartoes().at(1)->y());
        QTRY_VERIFY(v.cartoes().at(1)->x() > v.cartoes().at(0)->x());
        QCOMPARE(v.cartoes().at(0)->y(), v.cartoes().at(1)->y());
        QVERIFY(v.cartoes().at(2)->y() > v.cartoes().at(0)->y());
        // 28 between one row's surfaces and the next, whatever room the
        // cards keep for badges and shadows.
        auto superficie = [&](int i) -> QRect {
            QWidget *c = v.cartoes().at(i);
            QWidget *s = qobject_cast<CantoComEtiqueta *>(c) ? static_cast<CantoComEtiqueta *>(c)->cartao()
                                                               : c->findChild<ModificadorSuperficie *>();
            return QRect(s->mapTo(&v, QPoint(0, 0)), s->size());
        };
        const int fimDaFileira = std::max(superficie(0).bottom(), superficie(1).bottom()) + 1;
        QCOMPARE(superficie(2).top() - fimDaFileira, 28);
        QCOMPARE(superficie(2).top(), superficie(3).top());
    }

    void dezoitoChipsDeVinteSessoes()
    {
        e->setToken(ServidorLocal::tokenDemo());
        publicar(sessoes(20, "lan-local"));
        e->setPerfil(Perfil::set);
        VisaoGeral v(e.get());
        v.resize(800, 900);
        v.show();
        const auto fluxos = v.findChildren<FluxoDeChips *>(QStringLiteral("chips"));
        QCOMPARE(fluxos.size(), 1);
        QCOMPARE(fluxos.first()->quantidade(), 18);
        QTRY_VERIFY(fluxos.first()->isVisible());
        QCOMPARE(fluxos.first()->posicoes().size(), 18);

        SecaoSessoes secao(e.get());
        secao.resize(760, 600);
        secao.show();
        auto grupo = [&](const QString &chave) { return secao.findChild<QWidget *>(QStringLiteral("grupo-") + chave); };
        QCOMPARE(grupo("lan-local")->findChild<FluxoDeChips *>()->quantidade(), 20);
        QCOMPARE(grupo("lan-local")->findChild<Texto *>(QStringLiteral("contagem"))->texto(), QStringLiteral("20"));
        QVERIFY(!grupo("internet")->findChild<FluxoDeChips *>()->isVisible());
        QVERIFY(grupo("internet")->findChild<Texto *>(QStringLiteral("ninguem"))->isVisible());

        // A session in no group counts in the subtitle only.
        QJsonArray lista = sessoes(1, "internet");
        lista.append(QJsonObject{{"iniciais", "zz"}});
        publicar(lista);
        QCOMPARE(grupo("lan-local")->findChild<Texto *>(QStringLiteral("contagem"))->texto(), QStringLiteral("0"));
        QCOMPARE(grupo("internet")->findChild<FluxoDeChips *>()->quantidade(), 1);
        QCOMPARE(secao.findChild<TituloDeSecao *>()->subtitulo().value_or(QString()),
                 QStringLiteral("2 conexões agora, por onde cada pessoa chegou."));
        publicar({});
    }

    // The server falls silent: the sessions card keeps the chips it had,
    // faded, and says they are from before; an answer brings them back.
    void sessoesDeAntesDoServidorCair()
    {
        e->setToken(ServidorLocal::tokenDemo());
        publicar(sessoes(3, "lan-local"));
        e->setPerfil(Perfil::set);
        VisaoGeral v(e.get());
        v.resize(800, 900);
        v.show();
        auto *fluxo = v.findChild<FluxoDeChips *>(QStringLiteral("chips"));
        auto *deAntes = v.findChild<Texto *>(QStringLiteral("sessoes-de-antes"));
        QVERIFY(fluxo && deAntes);
        QTRY_VERIFY(fluxo->isVisible());
        QVERIFY(!fluxo->esmaecido());
        QVERIFY(!deAntes->isVisible());
        const QImage vivas = fluxo->grab().toImage();

        e->setToken(QString());
        e->atualizarStatus(); // no status now; the sessions stay
        QTRY_VERIFY(!e->status());
        QCOMPARE(e->sessoes().size(), 3);
        QVERIFY(fluxo->isVisible());
        QCOMPARE(fluxo->quantidade(), 3);
        QVERIFY(fluxo->esmaecido());
        QVERIFY(deAntes->isVisible());
        QCOMPARE(deAntes->texto(), QStringLiteral("Quem estava conectado antes de o servidor sair do ar."));
        QVERIFY(fluxo->grab().toImage() != vivas); // drawn faded, not only flagged

        e->setToken(ServidorLocal::tokenDemo());
        pollar();
        QVERIFY(e->status());
        QVERIFY(!fluxo->esmaecido());
        QVERIFY(!deAntes->isVisible());
        publicar({});
        QVERIFY(!deAntes->isVisible());
    }

    void cartaoDoServidor()
    {
        e->setToken(QString());
        e->atualizarStatus(); // without a token the status clears
        QTRY_VERIFY(!e->status());
        CartaoServidor c(e.get());
        c.resize(400, 300);
        c.show();
        auto *conexoes = c.findChild<ContagemGrande *>(QStringLiteral("conexoes"));
        QCOMPARE(conexoes->numero(), 0);
        QCOMPARE(conexoes->palavras(), QStringLiteral("conexões agora"));
        QCOMPARE(c.findChild<Texto *>(QStringLiteral("ocioso"))->texto(),
                 QStringLiteral("Servidor fora — nada a interromper."));
        QVERIFY(botao(&c, "Iniciar servidor")->isVisible());
        QVERIFY(!botao(&c, "Parar")->isVisible());
        QVERIFY(!c.findChild<Texto *>(QStringLiteral("adotado"))->isVisible());
        auto *etiqueta = c.findChild<EtiquetaDeEstado *>(QStringLiteral("etiqueta-servidor"));
        QCOMPARE(etiqueta->texto(), QStringLiteral("Parado · porta 1440"));
        QVERIFY(!etiqueta->cor());

        e->setToken(ServidorLocal::tokenDemo());
        publicar(sessoes(1, "lan-local"));
        s.controle(QStringLiteral("status"), {{"ocioso", false}, {"correndo", true}});
        pollar();
        QCOMPARE(conexoes->numero(), 1);
        QCOMPARE(conexoes->palavras(), QStringLiteral("conexão agora"));
        QCOMPARE(c.findChild<Texto *>(QStringLiteral("ocioso"))->texto(),
                 QStringLiteral("Algo está rodando no set agora."));
        QVERIFY(!botao(&c, "Iniciar servidor")->isVisible());
        QVERIFY(botao(&c, "Abrir o Varkelo")->isVisible());
        QVERIFY(botao(&c, "Parar")->isVisible());
        QCOMPARE(etiqueta->texto(), QStringLiteral("No ar · geração 77"));
        QCOMPARE(etiqueta->cor(), std::optional<QColor>(TemaAtual::atual().verde));
        // The badge sits 14 in from the right and above the surface.
        QCOMPARE(etiqueta->geometry().right() + 1, c.width() - 14);
        QCOMPARE(etiqueta->y(), 0);
        s.controle(QStringLiteral("status"), {{"ocioso", true}, {"correndo", false}});
        // A theme change recolours the badge at once.
        TemaAtual::instancia()->definirTemaId(QStringLiteral("theme-apple-light"));
        QCOMPARE(etiqueta->cor(), std::optional<QColor>(TemaAtual::atual().verde));
        TemaAtual::instancia()->definirTemaId(QStringLiteral("theme-apple-dark"));
    }

    // A new count counts over from the shown one; under reduced motion (and
    // while hidden) it changes at once.
    void contagemAnimada()
    {
        ContagemGrande c(Estilos::mono(44, QFont::DemiBold), Estilos::inter(13), 8);
        c.setContagemAnimada(Molas::contagem);
        c.definir(3, QStringLiteral("conexões agora"));
        QCOMPARE(c.numeroMostrado(), 3); // hidden: at once
        c.show();
        qputenv("ONDREL_REDUZIR_MOVIMENTO", "0");
        QSet<qint64> vistos;
        QTimer amostra;
        connect(&amostra, &QTimer::timeout, &c, [&] { vistos.insert(c.numeroMostrado()); });
        amostra.start(5);
        c.definir(40, QStringLiteral("conexões agora"));
        QCOMPARE(c.numero(), 40);
        QVERIFY(c.numeroMostrado() < 40);
        QTRY_COMPARE(c.numeroMostrado(), 40);
        amostra.stop();
        QVERIFY2(vistos.size() > 3, "the number passes through values between 3 and 40");
        QVERIFY(c.sizeHint().width() >= QFontMetricsF(Estilos::mono(44, QFont::DemiBold)).horizontalAdvance("40"));
        qputenv("ONDREL_REDUZIR_MOVIMENTO", "1");
        c.definir(2, QStringLiteral("conexões agora"));
        QCOMPARE(c.numeroMostrado(), 2);
    }

    void cartoesDeProjetosPessoasRedeEDiario()
    {
        // Seven active projects and one archived, on the stand-in's own data.
        QJsonArray projetos;
        for (int i = 0; i < 8; ++i)
            projetos.append(QJsonObject{{"id", QStringLiteral("p%1").arg(i)},
                                        {"nome", QStringLiteral("Projeto %1").arg(i)},
                                        {"arquivado", i == 7}});
        QFile f(s.pasta() + QStringLiteral("/data/projetos.json"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QJsonDocument(projetos).toJson());
        f.close();
        // Two preferred servers: the first one is the meeting point.
        auto quilvo = [](const QString &id, const QString &rotulo, bool preferido) {
            return QJsonObject{
                {"nodeId", id},    {"url", "http://10.0.0.9:1440"}, {"rotulo", rotulo}, {"preferido", preferido},
                {"fixado", false}, {"temCertificado", false},       {"certUrl", ""}};
        };
        s.controle(QStringLiteral("status"),
                   {{"euSou", "q-b"},
                    {"quilvos",
                     QJsonArray{quilvo("q-a", "ilha-1", false), quilvo("q-b", "estudio", true),
                                quilvo("q-c", "palco", true)}}});
        e->setToken(ServidorLocal::tokenDemo());
        e->carregarEscopo(6);
        QTRY_VERIFY(e->escopo());
        pollar();

        e->setPerfil(Perfil::gestao);
        VisaoGeral v(e.get());
        v.resize(800, 900);
        v.show();
        QCOMPARE(v.findChild<ContagemGrande *>(QStringLiteral("ativos"))->numero(), 7);
        QCOMPARE(v.findChild<ContagemGrande *>(QStringLiteral("ativos"))->palavras(),
                 QStringLiteral("ativos · 1 arquivados"));
        QCOMPARE(v.findChild<Texto *>(QStringLiteral("mais"))->texto(), QStringLiteral("+2"));
        // One more archived: the same number counts over from 7 to 6, as
        // the other counts do, instead of a new one appearing at 6.
        {
            QPointer<ContagemGrande> ativos = v.findChild<ContagemGrande *>(QStringLiteral("ativos"));
            projetos[0] = QJsonObject{{"id", "p0"}, {"nome", "Projeto 0"}, {"arquivado", true}};
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(QJsonDocument(projetos).toJson());
            f.close();
            qputenv("ONDREL_REDUZIR_MOVIMENTO", "0");
            std::optional<qint64> mostradoNaMudanca;
            auto c = connect(e.get(), &AppState::escopoChanged, this, [&] {
                if (ativos)
                    mostradoNaMudanca = ativos->numeroMostrado();
            });
            e->carregarEscopo(6);
            QTRY_VERIFY(mostradoNaMudanca);
            disconnect(c);
            QVERIFY(ativos);
            QCOMPARE(v.findChild<ContagemGrande *>(QStringLiteral("ativos")), ativos.data());
            QCOMPARE(ativos->numero(), 6);
            QCOMPARE(*mostradoNaMudanca, 7);
            QTRY_COMPARE(ativos->numeroMostrado(), 6);
            qputenv("ONDREL_REDUZIR_MOVIMENTO", "1");
        }
        QVERIFY(v.findChild<BotaoOndrel *>(QStringLiteral("ir-projetos")));
        QVERIFY(v.findChild<BotaoOndrel *>(QStringLiteral("emitir"))->isEnabled());
        // "Emitir token…" opens the people section.
        QTest::mouseClick(v.findChild<BotaoOndrel *>(QStringLiteral("emitir")), Qt::LeftButton);
        QCOMPARE(e->secaoPainel(), SecaoPainel::pessoas);

        e->setPerfil(Perfil::tecnico);
        QStringList textos;
        for (Texto *t : v.findChildren<Texto *>())
            textos << t->texto();
        QVERIFY(textos.contains(QStringLiteral("A equipe se encontra em estudio.")));
        QVERIFY(!textos.contains(QStringLiteral("A equipe se encontra em palco.")));
        for (const QString &t : textos)
            QVERIFY2(!t.contains(QLatin1String("Mac")), qPrintable(t));
        const auto etiquetas = v.findChildren<EtiquetaDeEstado *>();
        QCOMPARE(std::count_if(etiquetas.begin(), etiquetas.end(),
                               [](EtiquetaDeEstado *x) { return x->texto() == QStringLiteral("este computador"); }),
                 1);
        QCOMPARE(v.findChild<Texto *>(QStringLiteral("diario-vazio"))->texto(), QStringLiteral("Nada anotado ainda."));
        // Lines of the server's log, the last seven.
        for (int i = 0; i < 9; ++i)
            e->processo()->adicionarLog(QStringLiteral("linha %1").arg(i));
        QVERIFY(!v.findChild<Texto *>(QStringLiteral("diario-vazio")));
        QStringList diario;
        for (Texto *t : v.findChildren<Texto *>())
            if (t->texto().startsWith(QLatin1String("linha ")))
                diario << t->texto();
        QCOMPARE(diario.size(), 7);
        QCOMPARE(diario.first(), QStringLiteral("linha 2"));

        // A token that administers nothing: the refusal, no "Abrir", no issuing.
        e->setToken(ServidorLocal::tokenLimitado());
        e->carregarEscopo(6);
        QTRY_VERIFY(e->escopo() && !e->escopo()->administra());
        e->setPerfil(Perfil::gestao);
        QVERIFY(v.findChild<Texto *>(QStringLiteral("recusa")));
        QVERIFY(!v.findChild<BotaoOndrel *>(QStringLiteral("ir-projetos")));
        QVERIFY(!v.findChild<BotaoOndrel *>(QStringLiteral("emitir"))->isEnabled());
        s.controle(QStringLiteral("status"), {{"euSou", QJsonValue::Null}, {"quilvos", QJsonValue::Null}});
    }

    void confirmacaoDeCopia()
    {
        CartaoLinkDireto c(nullptr, false);
        const QString nome = QStringLiteral("https://studio.local:1441/"),
                      ip = QStringLiteral("http://192.168.1.20:1440/");
        c.fixarEnderecos(nome, ip);
        c.resize(420, 400);
        c.show();
        auto rotulo = [&](const QString &linha) {
            return c.findChild<QWidget *>(linha)->findChild<BotaoOndrel *>(QStringLiteral("copiar"))->text();
        };
        QCOMPARE(rotulo("linha-nome"), QStringLiteral("Copiar"));
        QTest::mouseClick(c.findChild<QWidget *>("linha-nome")->findChild<BotaoOndrel *>("copiar"), Qt::LeftButton);
        QElapsedTimer desdeNome;
        desdeNome.start();
        QCOMPARE(QGuiApplication::clipboard()->text(), nome);
        QCOMPARE(rotulo("linha-nome"), QStringLiteral("Copiado"));
        QTest::qWait(300);
        QTest::mouseClick(c.findChild<QWidget *>("linha-ip")->findChild<BotaoOndrel *>("copiar"), Qt::LeftButton);
        QElapsedTimer desdeIp;
        desdeIp.start();
        QCOMPARE(QGuiApplication::clipboard()->text(), ip);
        // "Nome" returns to "Copiar" at once; "IP" confirms.
        QCOMPARE(rotulo("linha-nome"), QStringLiteral("Copiar"));
        QCOMPARE(rotulo("linha-ip"), QStringLiteral("Copiado"));
        // The first copy's timer runs out without touching the second.
        while (desdeNome.elapsed() < 1750)
            QTest::qWait(50);
        if (desdeIp.elapsed() < 1550)
            QCOMPARE(rotulo("linha-ip"), QStringLiteral("Copiado"));
        QTRY_COMPARE_WITH_TIMEOUT(rotulo("linha-ip"), QStringLiteral("Copiar"), 5000);
        QVERIFY(desdeIp.elapsed() >= 1600);
        // The rows show the address without its trailing "/".
        QCOMPARE(c.findChild<QWidget *>("linha-nome")->findChild<QLabel *>()->text(),
                 QStringLiteral("https://studio.local:1441"));
    }

    void qrLidoDeVolta()
    {
        CartaoLinkDireto c(nullptr, false);
        const QString nome = QStringLiteral("https://studio.local:1441/"),
                      ip = QStringLiteral("http://192.168.1.20:1440/");
        c.fixarEnderecos(nome, ip);
        c.resize(420, 600);
        c.show();
        QWidget *quadro = c.findChild<QWidget *>(QStringLiteral("qr"));
        QVERIFY(!quadro->isVisible());
        QTest::mouseClick(c.findChild<BotaoOndrel *>(QStringLiteral("botao-qr")), Qt::LeftButton);
        QTRY_VERIFY(quadro->isVisible());
        QVERIFY(c.findChild<QWidget *>(QStringLiteral("seletor-qr"))->isVisible());
        QCOMPARE(c.enderecoDoQr(), std::optional<QString>(nome));
        c.setQrPeloIp(true);
        QCOMPARE(c.enderecoDoQr(), std::optional<QString>(ip));

        // The card's own pixels, read by zbar.
        const QString zbar = QStandardPaths::findExecutable(QStringLiteral("zbarimg"));
        if (zbar.isEmpty())
            QSKIP("zbarimg (zbar-tools) is not installed");
        QTemporaryDir pasta;
        const QString png = pasta.filePath(QStringLiteral("qr.png"));
        QVERIFY(quadro->grab().toImage().save(png));
        QProcess p;
        p.start(zbar, {QStringLiteral("--raw"), QStringLiteral("-q"), png});
        QVERIFY(p.waitForFinished(20000));
        QCOMPARE(QString::fromUtf8(p.readAllStandardOutput()).trimmed(), ip);

        // Only an IP: no picker, the code carries the IP.
        c.fixarEnderecos(std::nullopt, ip);
        c.setQrPeloIp(false);
        QVERIFY(!c.findChild<QWidget *>(QStringLiteral("seletor-qr"))->isVisible());
        QCOMPARE(c.enderecoDoQr(), std::optional<QString>(ip));
        // Neither: the card says so and draws no code.
        c.fixarEnderecos(std::nullopt, std::nullopt);
        QVERIFY(c.findChild<Texto *>(QStringLiteral("sem-rede"))->isVisible());
        QVERIFY(!quadro->isVisible());

        // With motion the code fades out before it goes, and back in.
        qputenv("ONDREL_REDUZIR_MOVIMENTO", "0");
        c.fixarEnderecos(nome, ip);
        QTRY_VERIFY(quadro->isVisible());
        c.setVerQr(false);
        QVERIFY(quadro->isVisible());
        QTRY_VERIFY(!quadro->isVisible());
        c.setVerQr(true);
        QVERIFY(quadro->isVisible());
        qputenv("ONDREL_REDUZIR_MOVIMENTO", "1");
    }

    // The name is asked of the network off the window thread: a name that
    // resolves keeps the picker and the name as the QR's default; one that
    // no one answers for is said so, loses the picker, and the QR goes by IP.
    void nomeQueNaoRespondeVaiPeloIp()
    {
        CartaoLinkDireto c(nullptr, false);
        const QString ip = QStringLiteral("http://192.168.1.20:1440/");
        c.resize(420, 600);
        c.show();
        c.setVerQr(true);
        auto *aviso = c.findChild<Texto *>(QStringLiteral("nome-sem-resposta"));
        QWidget *seletor = c.findChild<QWidget *>(QStringLiteral("seletor-qr"));
        QVERIFY(aviso && seletor);

        const QString responde = QStringLiteral("https://localhost:1441/");
        c.fixarEnderecos(responde, ip, true);
        auto *resolucao = c.findChild<ResolucaoDoNome *>();
        QVERIFY(resolucao);
        QTRY_VERIFY(resolucao->resposta() == ResolucaoDoNome::Resposta::responde);
        QVERIFY(c.nomeResponde());
        QVERIFY(!aviso->isVisible());
        QVERIFY(seletor->isVisible());
        QCOMPARE(c.enderecoDoQr(), std::optional<QString>(responde));

        const QString ninguem = QStringLiteral("https://ninguem-publica-este-nome.invalid:1441/");
        c.fixarEnderecos(ninguem, ip, true);
        QTRY_VERIFY_WITH_TIMEOUT(!c.nomeResponde(), 15000);
        QVERIFY(aviso->isVisible());
        QCOMPARE(aviso->texto(), QStringLiteral("Este nome não responde nesta rede agora: use o IP."));
        QVERIFY(!seletor->isVisible());
        QCOMPARE(c.enderecoDoQr(), std::optional<QString>(ip));
        QVERIFY(c.findChild<QWidget *>(QStringLiteral("linha-nome"))); // still there to copy
        // Without an IP the name is all there is: the QR carries it anyway.
        c.fixarEnderecos(ninguem, std::nullopt, true);
        QCOMPARE(aviso->texto(), QStringLiteral("Este nome não responde nesta rede agora."));
        QCOMPARE(c.enderecoDoQr(), std::optional<QString>(ninguem));
        // A fixed network without asking: the name counts as answering.
        c.fixarEnderecos(ninguem, ip);
        QVERIFY(c.nomeResponde());
        QVERIFY(!aviso->isVisible());
        QCOMPARE(c.enderecoDoQr(), std::optional<QString>(ninguem));
    }

    void qrDaImagem()
    {
        // Whole-pixel modules: every side is a multiple of the module count.
        const std::optional<QImage> img = QrDoLink::qr(QStringLiteral("http://10.0.0.2:1440/"), 220);
        QVERIFY(img);
        QCOMPARE(img->width(), img->height());
        QVERIFY(img->width() <= 220);
        QVERIFY(img->width() > 110);
        // A text the encoder refuses (beyond a QR code's capacity) gives none.
        QVERIFY(!QrDoLink::qr(QString(8000, QLatin1Char('x')), 220));
        QVERIFY(!QrDoLink::qr(QString(), 220));
    }
};

QV_TESTE_COM_GUI(TesteSecoesVisuais)
#include "tst_secoes_visuais.moc"
