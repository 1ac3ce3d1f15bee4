// The Desenvolvimento section offscreen against the panel stand-in: entering on
// show, the admin and read-only faces, the pending rows and buttons that open
// the panel window, the terminal's count and window, and a question answered
// and saved as a note. QV_FOTOS=<folder> also saves PNG renders (dark, light).
#include "Ambiente.h"
#include "core/supervisao/AppState.h"
#include "ondrel/BotaoOndrel.h"
#include "EstadoDeTeste.h"
#include "ondrel/FundoDoTema.h"
#include "core/painel/JanelaDoPainel.h"
#include "ondrel/OndrelFontes.h"
#include "PainelDeTeste.h"
#include "core/painel/PainelRemoto.h"
#include "core/rede/Rede.h"
#include "quilvo/ui/secoes/SecaoDesenvolvimento.h"
#include "ondrel/TemaAtual.h"
#include "quilvo/ui/componentes/Texto.h"
#include "quilvo/ui/componentes/TextoDeFora.h"

#include <QRegularExpression>
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QScopeGuard>
#include <QTextBlock>
#include <QLabel>
#include <QListView>
#include <QNetworkAccessManager>
#include <QNetworkCookieJar>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QFile>
#include <QTextDocument>
#include <QVBoxLayout>

namespace {

BotaoOndrel *botao(QWidget *raiz, const QString &nome) { return raiz->findChild<BotaoOndrel *>(nome); }

QString texto(QWidget *raiz, const QString &nome)
{
    auto *t = raiz->findChild<Texto *>(nome);
    return t ? t->texto() : QStringLiteral("<nenhum %1>").arg(nome);
}

bool visivel(QWidget *raiz, const QString &nome)
{
    auto *w = raiz->findChild<QWidget *>(nome);
    return w && w->isVisibleTo(raiz);
}

} // namespace

// Stands in for the desktop's handler of a URL scheme: notes what it opened.
class Abridor : public QObject {
    Q_OBJECT
public:
    QStringList abertos;
public slots:
    void abrir(const QUrl &u) { abertos << u.toString(); }
};

class TesteSecaoDesenvolvimento : public QObject {
    Q_OBJECT
    PainelDeTeste servico;
    std::unique_ptr<AppState> estado;

    struct Tela {
        std::unique_ptr<PainelRemoto> painel;
        std::unique_ptr<JanelaDoPainel> janela;
        std::unique_ptr<FundoDoTema> fundo;
        SecaoDesenvolvimento *secao = nullptr;
    };
    Tela abrir(const QString &token, const QString &ajudante = QStringLiteral("/bin/true"))
    {
        qputenv("QUILVO_BANCADA_TOKEN", token.toUtf8());
        AppState::recalcularBancadaParaTestes();
        Tela t;
        t.painel = std::make_unique<PainelRemoto>(QUrl(servico.url()), PainelRemoto::Ritmo{30000, 300, 90000});
        t.janela = std::make_unique<JanelaDoPainel>(t.painel.get(), ajudante);
        t.fundo = std::make_unique<FundoDoTema>();
        auto *v = new QVBoxLayout(t.fundo.get());
        v->setContentsMargins(28, 22, 28, 22);
        t.secao = new SecaoDesenvolvimento(estado.get(), t.painel.get(), t.janela.get());
        v->addWidget(t.secao);
        t.fundo->resize(900, 700);
        t.fundo->show();
        return t;
    }
    void foto(Tela &t, const QString &nome)
    {
        const QString pasta = qEnvironmentVariable("QV_FOTOS");
        if (pasta.isEmpty())
            return;
        QDir().mkpath(pasta);
        for (const auto &[id, sufixo] :
             {std::pair{"theme-apple-dark", "escuro"}, std::pair{"theme-apple-light", "claro"}}) {
            TemaAtual::instancia()->definirTemaId(QString::fromLatin1(id));
            t.fundo->resize(
                900, t.fundo->heightForWidth(900) > 0 ? t.fundo->heightForWidth(900) : t.fundo->sizeHint().height());
            QApplication::processEvents();
            QTest::qWait(100);
            t.fundo->grab().save(QDir(pasta).filePath(nome + QLatin1Char('-') + QLatin1String(sufixo) + ".png"));
        }
    }

private slots:
    void initTestCase()
    {
        qputenv("ONDREL_REDUZIR_MOVIMENTO", "1");
        OndrelFontes::registrar();
        QVERIFY2(servico.iniciar(), qPrintable(servico.saida()));
        estado = estadoPara(QStringLiteral("http://127.0.0.1:1"), QString());
    }

    void init()
    {
        // Painting must never trip Qt's painter checks (nested effects do).
        QTest::failOnWarning(QRegularExpression(QStringLiteral("QPainter|paint device")));
        servico.controlar(QStringLiteral("restaurar"));
        Rede::gerenciador()->setCookieJar(new QNetworkCookieJar);
    }

    void admin()
    {
        servico.controlar(QStringLiteral("ritmo"), {{QStringLiteral("passoMs"), 250}});
        Tela t = abrir(PainelDeTeste::tokenAdmin());
        QWidget *s = t.secao;
        QTRY_COMPARE(t.painel->situacao().caso, Situacao::Caso::dentro); // entered on show
        QTRY_COMPARE(texto(s, QStringLiteral("quem")), QString::fromUtf8("Ana Demo · admin"));
        QVERIFY(!visivel(s, QStringLiteral("cartao-entrada")) && !visivel(s, QStringLiteral("cartao-leitura")));
        for (const char *c : {"cartao-estado", "cartao-pendencias", "cartao-conversa", "cartao-terminal"})
            QVERIFY2(visivel(s, QLatin1String(c)), c);

        // Versions: equal to the code green, other orange, none "—" in red.
        QTRY_VERIFY(s->findChild<Texto *>(QStringLiteral("versao-app")));
        const auto cor = [&](const char *id) {
            return s->findChild<Texto *>(QStringLiteral("versao-") + id)->corAtual();
        };
        const Tema &tema = TemaAtual::atual();
        QCOMPARE(cor("web"), tema.verde);
        QCOMPARE(cor("servidor"), tema.laranja);
        QCOMPARE(cor("app"), tema.vermelho);
        QCOMPARE(texto(s, QStringLiteral("versao-app")), QString::fromUtf8("—"));

        // Pending rows and the buttons open the panel window on their view.
        QTRY_VERIFY(s->findChild<QWidget *>(QStringLiteral("pendencia-p1")));
        QSignalSpy pedidas(t.janela.get(), &JanelaDoPainel::pedida);
        QTest::mouseClick(s->findChild<QWidget *>(QStringLiteral("pendencia-p1")), Qt::LeftButton);
        botao(s, QStringLiteral("levar"))->click();
        botao(s, QStringLiteral("abrir-no-painel"))->click();
        botao(s, QStringLiteral("abrir-completo"))->click();
        QCOMPARE(pedidas.count(), 4);
        QCOMPARE(pedidas.at(0).at(0).toUrl().query(), QStringLiteral("j=pd:p1"));
        QCOMPARE(pedidas.at(1).at(0).toUrl().query(), QStringLiteral("j=ac:esteira"));
        QCOMPARE(pedidas.at(2).at(0).toUrl().query(), QStringLiteral("j=cv:"));
        QCOMPARE(pedidas.at(3).at(0).toUrl(), QUrl(servico.url()));

        // The terminal: 400 kept and counted, the last 200 listed.
        QTRY_VERIFY(servico.controlar(QStringLiteral("estado")).value(QStringLiteral("terminais")).toInt() == 1);
        servico.controlar(QStringLiteral("terminal"), {{QStringLiteral("n"), 450}});
        QTRY_COMPARE(texto(s, QStringLiteral("contagem-linhas")), QStringLiteral("400 linhas"));
        QTRY_COMPARE(s->findChild<QListView *>(QStringLiteral("terminal"))->model()->rowCount(), 200);
        QTRY_VERIFY(t.painel->agora().has_value());
        QVERIFY(texto(s, QStringLiteral("agora")).startsWith(QString::fromUtf8("Iara · ")));

        // A question: sent, "Respondendo…" and the field off while the AI answers.
        QVERIFY(!botao(s, QStringLiteral("perguntar"))->isEnabled()); // blank question
        t.secao->setPergunta(QStringLiteral("onde mora o contador?"));
        QVERIFY(botao(s, QStringLiteral("perguntar"))->isEnabled());
        botao(s, QStringLiteral("perguntar"))->click();
        QCOMPARE(t.secao->pergunta(), QString());
        QTRY_VERIFY(t.painel->respondendo() && t.painel->falas().size() == 2);
        QCOMPARE(botao(s, QStringLiteral("perguntar"))->text(), QString::fromUtf8("Respondendo…"));
        QVERIFY(!botao(s, QStringLiteral("perguntar"))->isEnabled());
        QVERIFY(!s->findChild<QPlainTextEdit *>(QStringLiteral("pergunta"))->isEnabled());
        QVERIFY(visivel(s, QStringLiteral("parar")));
        QTRY_VERIFY(s->findChild<QWidget *>(QStringLiteral("fala-1")));
        QCOMPARE(
            s->findChild<QWidget *>(QStringLiteral("fala-1"))->findChild<QLabel *>(QStringLiteral("texto"))->text(),
            QString::fromUtf8("escrevendo…"));
        foto(t, QStringLiteral("desenvolvimento-respondendo"));
        QTRY_VERIFY_WITH_TIMEOUT(!t.painel->respondendo() && t.painel->falas().at(1).proposta, 10000);
        QTRY_VERIFY(
            s->findChild<QWidget *>(QStringLiteral("fala-1"))->findChild<QAbstractButton *>(QStringLiteral("guardar")));
        auto *guardar =
            s->findChild<QWidget *>(QStringLiteral("fala-1"))->findChild<QAbstractButton *>(QStringLiteral("guardar"));
        QCOMPARE(guardar->text(), QStringLiteral("Guardar como pedido"));
        guardar->click();
        QTRY_VERIFY(t.painel->falas().at(1).guardada);
        QTRY_COMPARE(s->findChild<QWidget *>(QStringLiteral("fala-1"))
                         ->findChild<QAbstractButton *>(QStringLiteral("guardar"))
                         ->text(),
                     QString::fromUtf8("✓ Guardado em Ns"));
        QVERIFY(!s->findChild<QWidget *>(QStringLiteral("fala-1"))
                     ->findChild<QAbstractButton *>(QStringLiteral("guardar"))
                     ->isEnabled());
        foto(t, QStringLiteral("desenvolvimento-admin"));

        // "Conversa nova" empties the list; "Sair" brings the entry card back.
        botao(s, QStringLiteral("conversa-nova"))->click();
        QTRY_VERIFY(!visivel(s, QStringLiteral("falas")));
        botao(s, QStringLiteral("sair"))->click();
        QVERIFY(visivel(s, QStringLiteral("cartao-entrada")));
        QCOMPARE(texto(s, QStringLiteral("recado-entrada")),
                 QString::fromUtf8("Entra com o token que este Quilvo já guarda."));
    }

    // A full-panel helper that cannot start, fails or crashes says why under
    // the title; the reason stays until the person opens the panel again.
    void janelaQueFalhaDizPorque_data()
    {
        QTest::addColumn<QString>("conteudo"); // the helper's script; empty = no such program
        QTest::addColumn<QString>("razao");
        QTest::newRow("nao-existe") << QString()
                                    << QString::fromUtf8("Não deu para abrir o Painel completo: o programa não "
                                                         "existe ou não pôde ser iniciado.");
        QTest::newRow("sai-com-erro") << QStringLiteral("#!/bin/sh\nexit 3\n")
                                      << QString::fromUtf8("O Painel completo fechou sozinho: o Varkelo saiu com o "
                                                           "código 3.");
        QTest::newRow("cai") << QStringLiteral("#!/bin/sh\nkill -SEGV $$\n")
                             << QString::fromUtf8("O Painel completo fechou sozinho: o programa parou de repente.");
    }
    void janelaQueFalhaDizPorque()
    {
        QFETCH(QString, conteudo);
        QFETCH(QString, razao);
        QTemporaryDir pasta;
        const QString ajudante = pasta.filePath(QStringLiteral("varkelo"));
        if (!conteudo.isEmpty()) {
            QFile f(ajudante);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(conteudo.toUtf8());
            f.close();
            f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        }
        if (conteudo.isEmpty())
            QTest::ignoreMessage(QtWarningMsg, "JanelaDoPainel: could not start the panel window helper");
        Tela t = abrir(PainelDeTeste::tokenAdmin(), ajudante);
        auto *falha = t.secao->findChild<Texto *>(QStringLiteral("falha-da-janela"));
        QVERIFY(falha);
        QVERIFY(!falha->isVisible());
        t.janela->abrir();
        QTRY_COMPARE(falha->texto(), razao);
        QVERIFY(falha->isVisible());
        QTRY_VERIFY(!t.janela->aberta());
        QTest::qWait(200); // nothing clears it by itself
        QVERIFY(falha->isVisible());
        if (QByteArray(QTest::currentDataTag()) == "sai-com-erro")
            foto(t, QStringLiteral("desenvolvimento-falha-da-janela"));
        // The person tries again with a helper that works: the reason goes.
        QFile::remove(ajudante);
        QVERIFY(QFile::link(QStringLiteral("/bin/true"), ajudante));
        t.janela->abrir();
        QVERIFY(!falha->isVisible());
        QTRY_VERIFY(!t.janela->aberta());
        QVERIFY(!falha->isVisible());
    }

    void primeiraPerguntaRecusadaVoltaAoCampo()
    {
        Tela t = abrir(PainelDeTeste::tokenAdmin());
        QTRY_COMPARE(t.painel->situacao().caso, Situacao::Caso::dentro);
        servico.controlar(QStringLiteral("conversas"), {{QStringLiteral("itens"), QJsonArray{}}});
        t.painel->conversaNova();
        servico.controlar(QStringLiteral("responder"),
                          {{QStringLiteral("metodo"), QStringLiteral("POST")},
                           {QStringLiteral("caminho"), QStringLiteral("/api/conversa")},
                           {QStringLiteral("status"), 503}});
        t.secao->setPergunta(QStringLiteral("e agora?"));
        t.secao->mandar();
        QTRY_COMPARE(texto(t.secao, QStringLiteral("recado")), QString::fromUtf8("O Painel não aceitou a pergunta."));
        QTRY_COMPARE(t.secao->pergunta(), QStringLiteral("e agora?"));
    }

    void soLeitura()
    {
        Tela t = abrir(PainelDeTeste::tokenLeitura());
        QWidget *s = t.secao;
        QTRY_COMPARE(texto(s, QStringLiteral("quem")), QString::fromUtf8("Bruno Demo · só leitura"));
        QVERIFY(visivel(s, QStringLiteral("cartao-leitura")));
        for (const char *c : {"cartao-pendencias", "cartao-conversa", "cartao-terminal", "levar"})
            QVERIFY2(!visivel(s, QLatin1String(c)), c);
        QTRY_VERIFY(s->findChild<Texto *>(QStringLiteral("versao-app")));
        foto(t, QStringLiteral("desenvolvimento-leitura"));
    }

    void entradaRecusadaNaoRepete()
    {
        Tela t = abrir(QStringLiteral("token-que-nao-abre"));
        QWidget *s = t.secao;
        QTRY_COMPARE(texto(s, QStringLiteral("recado-entrada")),
                     QString::fromUtf8("O token deste Quilvo não abre o Painel."));
        QCOMPARE(s->findChild<Texto *>(QStringLiteral("recado-entrada"))->corAtual(), TemaAtual::atual().laranja);
        foto(t, QStringLiteral("desenvolvimento-entrada"));
        // Shown again after a failed entry: no retry on its own; "Entrar" retries.
        t.fundo->hide();
        t.fundo->show();
        QTest::qWait(300);
        QCOMPARE(servico.contagem(QStringLiteral("POST"), QStringLiteral("/entrar")), 1);
        botao(s, QStringLiteral("entrar"))->click();
        QTRY_COMPARE(servico.contagem(QStringLiteral("POST"), QStringLiteral("/entrar")), 2);
    }

    void marcas_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QString>("lido");      // what a person reads
        QTest::addColumn<QStringList>("links"); // the links that may open
        const QStringList nenhum;
        QTest::newRow("ênfase e código") << "**mora** em `src/a.js`"
                                         << "mora em src/a.js" << nenhum;
        QTest::newRow("linhas mantidas") << "um\ndois"
                                         << "um\ndois" << nenhum;
        QTest::newRow("sem blocos") << "# não é título\n- nem lista\n2. nem esta"
                                    << "# não é título\n- nem lista\n2. nem esta" << nenhum;
        QTest::newRow("imagem vira o texto alternativo") << "antes ![foto](/tmp/fifo) depois"
                                                         << "antes foto depois" << nenhum;
        QTest::newRow("imagem de arquivo") << "![x](file:///dev/zero)"
                                           << "x" << nenhum;
        QTest::newRow("link de arquivo") << "[l](file:///etc/passwd)"
                                         << "l" << nenhum;
        QTest::newRow("link relativo") << "[r](/etc/passwd)"
                                       << "r" << nenhum;
        QTest::newRow("javascript") << "[j](javascript:alert(1))"
                                    << "j" << nenhum;
        QTest::newRow("https") << "[site](https://exemplo.com/a?b=1)"
                               << "site" << QStringList{"https://exemplo.com/a?b=1"};
        QTest::newRow("http") << "veja [aqui](http://exemplo.com)"
                              << "veja aqui" << QStringList{"http://exemplo.com"};
        QTest::newRow("autolink https") << "<https://exemplo.com>"
                                        << "https://exemplo.com" << QStringList{"https://exemplo.com"};
        QTest::newRow("autolink de arquivo") << "<file:///etc/passwd>"
                                             << "file:///etc/passwd" << nenhum;
        QTest::newRow("html é texto") << "<img src='/tmp/fifo'> <b>x</b>"
                                      << "<img src='/tmp/fifo'> <b>x</b>" << nenhum;
        QTest::newRow("entidades") << "a &lt;b&gt; &amp;"
                                   << "a <b> &" << nenhum;
    }
    void marcas()
    {
        QFETCH(QString, texto);
        QFETCH(QString, lido);
        QFETCH(QStringList, links);
        const auto m = SecaoDesenvolvimento::comMarcas(texto);
        QVERIFY(m.rico);
        QCOMPARE(m.lido, lido);
        QCOMPARE(m.links, links);
        // The rich text is ours: read back, it asks for no resource and says
        // what `lido` says, with exactly the allowed links.
        struct Vigia : QTextDocument {
            QStringList pedidos;
            QVariant loadResource(int, const QUrl &u) override
            {
                pedidos << u.toString();
                return {};
            }
        } d;
        d.setHtml(m.texto);
        d.setTextWidth(400);
        QVERIFY(d.size().height() > 0); // laid out
        QCOMPARE(d.pedidos, QStringList());
        QCOMPARE(d.toPlainText(), lido);
        QStringList ancoras;
        for (QTextBlock b = d.begin(); b.isValid(); b = b.next())
            for (auto it = b.begin(); !it.atEnd(); ++it)
                if (it.fragment().charFormat().isAnchor())
                    ancoras << it.fragment().charFormat().anchorHref();
        QCOMPARE(ancoras, links);
    }

    void marcasLongas()
    {
        // A message past the cap: the start shows, marked as going on.
        const QString longa = QStringLiteral("**a** ") + QString(20000, QLatin1Char('x'));
        const auto m = SecaoDesenvolvimento::comMarcas(longa);
        QVERIFY(m.cortado);
        QVERIFY(m.lido.size() <= TextoDeFora::limite + 1);
        QVERIFY(m.lido.endsWith(QChar(0x2026)));
        QCOMPARE(SecaoDesenvolvimento::rotuloDoTipo(QStringLiteral("correcao")), QString::fromUtf8("correção"));
        QCOMPARE(SecaoDesenvolvimento::rotuloDoTipo(QStringLiteral("x")), QStringLiteral("nota"));
    }

    void linksAbremSoNaWeb()
    {
        // Every scheme's handler notes what it was asked to open: only http
        // and https reach the browser, anything else nothing at all.
        Abridor abridor;
        for (const char *esquema : {"http", "https", "file", "javascript", "ftp"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(esquema), &abridor, "abrir");
        const auto limpar = qScopeGuard([] {
            for (const char *esquema : {"http", "https", "file", "javascript", "ftp"})
                QDesktopServices::unsetUrlHandler(QString::fromLatin1(esquema));
        });
        servico.controlar(QStringLiteral("ritmo"), {{QStringLiteral("passoMs"), 250}});
        Tela t = abrir(PainelDeTeste::tokenAdmin());
        QTRY_COMPARE(t.painel->situacao().caso, Situacao::Caso::dentro);
        // A label of a message, as the conversation builds it.
        QLabel *rotulo = nullptr;
        t.secao->setPergunta(QStringLiteral("[a](file:///etc/passwd) [b](https://exemplo.com/x) [c](ftp://h/x)"));
        t.secao->mandar();
        QTRY_VERIFY_WITH_TIMEOUT((rotulo = t.secao->findChild<QLabel *>(QStringLiteral("texto"))) != nullptr, 20000);
        for (const QString &l : {QStringLiteral("file:///etc/passwd"), QStringLiteral("ftp://h/x"),
                                 QStringLiteral("javascript:alert(1)"), QStringLiteral("https://exemplo.com/x")})
            emit rotulo->linkActivated(l);
        QCOMPARE(abridor.abertos, QStringList{QStringLiteral("https://exemplo.com/x")});
        QVERIFY(!rotulo->openExternalLinks());
    }
};

QV_TESTE_COM_GUI(TesteSecaoDesenvolvimento)
#include "tst_secao_desenvolvimento.moc"
