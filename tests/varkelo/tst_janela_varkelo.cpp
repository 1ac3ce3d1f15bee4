// The main window with the real engine: opening screen, full screen and its
// page class, the remembered setting, the Control+Super drag, the commands.
#include "varkelo/ui/Abrindo.h"
#include "Ambiente.h"
#include "varkelo/ui/BrilhoNoAr.h"
#include "varkelo/EstadoVarkelo.h"
#include "varkelo/ui/JanelaVarkelo.h"
#include "ondrel/OndrelFontes.h"
#include "varkelo/ui/PaginaVarkelo.h"
#include "ScriptDaPagina.h"
#include "NavegadorDeTeste.h"
#include "ServidorDeTeste.h"
#include "ondrel/TemaAtual.h"
#include "ondrel/BotaoOndrel.h"
#include "ondrel/FundoDoTema.h"
#include "varkelo/ui/TelaDeFalha.h"
#include "varkelo/ui/VistaSemCromo.h"

#include <QApplication>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QPainter>
#include <QScopeGuard>
#include <QSettings>
#include <QSignalSpy>
#include <QWebEngineView>

namespace {
const bool contextosCompartilhados = (QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts), true);
constexpr int espera = 30000;

QSettings ajustes() { return QSettings(QStringLiteral("Varkelo"), QStringLiteral("Varkelo")); }

// A state whose origins nobody answers: the window stays on its opening
// screen and never builds the engine.
EstadoVarkelo::Enderecos semServidor()
{
    EstadoVarkelo::Enderecos e;
    e.local = e.dev = QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(Ambiente::portaLivre()));
    return e;
}

int distancia(const QColor &a, const QColor &b)
{
    return qMax(qMax(qAbs(a.red() - b.red()), qAbs(a.green() - b.green())), qAbs(a.blue() - b.blue()));
}

} // namespace

class TesteJanelaVarkelo : public QObject {
    Q_OBJECT

    ServidorDeTeste servidor;
    std::unique_ptr<EstadoVarkelo> estado;
    std::unique_ptr<JanelaVarkelo> janela;

    void abrir(std::optional<Bancada> bancada = std::nullopt)
    {
        janela.reset();
        EstadoVarkelo::Enderecos e;
        e.local = QUrl(servidor.base());
        e.dev = QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(Ambiente::portaLivre()));
        estado = std::make_unique<EstadoVarkelo>(e, bancada);
        janela = std::make_unique<JanelaVarkelo>(estado.get());
        janela->show();
    }
    QWebEnginePage *page() { return janela->pagina()->web()->page(); }
    bool classe()
    {
        return js(page(), QStringLiteral("document.documentElement.classList.contains('em-tela-cheia')")).toBool();
    }

private Q_SLOTS:
    void initTestCase()
    {
        OndrelFontes::registrar();
        QVERIFY(servidor.ouvir());
        servidor.definir("/netinfo", 200, "{}", "application/json");
        servidor.definir("/", 200, R"(<!doctype html><html><body style="background:transparent">
            <script>window.descidas = 0; addEventListener('mousedown', function () { descidas++; });</script>
            </body></html>)",
                         "text/html");
    }

    void cleanup()
    {
        janela.reset();
        estado.reset();
        ajustes().clear();
    }

    void aberturaEPagina()
    {
        abrir();
        QCOMPARE(janela->abrindo()->texto(), QStringLiteral("Procurando o Quilvo…"));
        QVERIFY(janela->abrindo()->isVisible());
        // 1280 by 820 fitted into the screen (this one is 1280 by 800).
        QCOMPARE(janela->width(), 1280);
        QVERIFY(janela->screen()->availableGeometry().contains(janela->geometry()));
        QVERIFY(janela->windowFlags() & Qt::FramelessWindowHint);
        QTRY_VERIFY_WITH_TIMEOUT(estado->origem().has_value(), espera);
        QCOMPARE(janela->abrindo()->texto(), QStringLiteral("Abrindo pelo Quilvo deste computador"));
        QTRY_VERIFY_WITH_TIMEOUT(!estado->carregando(), espera);
        // The opening screen fades out once the page has loaded.
        QTRY_VERIFY_WITH_TIMEOUT(!janela->abrindo()->isVisible(), 3000);

        // It cannot be made smaller than 900 by 600.
        janela->resize(500, 400);
        QVERIFY(janela->width() >= 900 && janela->height() >= 600);

        // Menu line and choices.
        QVERIFY(janela->acaoAgora()->text().startsWith(QStringLiteral("Agora: Quilvo · ")));
        QVERIFY(!janela->acaoAgora()->isEnabled());
        QStringList rotulos;
        for (QAction *a : janela->acoesDeOrigem())
            rotulos << a->text() + (a->isChecked() ? QStringLiteral(" ✓") : QString());
        QCOMPARE(rotulos,
                 (QStringList{QStringLiteral("Automática (Quilvo ou nuvem) ✓"), QStringLiteral("Nuvem"),
                              QStringLiteral("Desenvolvimento (porta 1442)")}));

        // Ctrl+R reloads, also with the page focused.
        janela->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(janela.get()));
        janela->pagina()->web()->setFocus();
        QWidget *foco =
            janela->pagina()->web()->focusProxy() ? janela->pagina()->web()->focusProxy() : janela->pagina()->web();
        QTest::keyClick(foco, Qt::Key_R, Qt::ControlModifier);
        QCOMPARE(estado->recarregar(), 1);

        // Choosing another source brings the opening screen back.
        janela->acoesDeOrigem()[1]->trigger();
        QVERIFY(janela->abrindo()->isVisible());
        QCOMPARE(janela->pagina(), nullptr);
        QCOMPARE(janela->abrindo()->texto(), QStringLiteral("Procurando o Quilvo…"));
        QTRY_VERIFY_WITH_TIMEOUT(estado->origem().has_value(), espera);
        QCOMPARE(janela->abrindo()->texto(), QStringLiteral("Abrindo pela nuvem"));
        QVERIFY(janela->acaoAgora()->text().startsWith(QStringLiteral("Agora: Nuvem · ")));
        QVERIFY(janela->acoesDeOrigem()[1]->isChecked());
    }

    void telaCheiaMarcaAPaginaEFicaGuardada()
    {
        abrir();
        QTRY_VERIFY_WITH_TIMEOUT(!estado->carregando(), espera);
        QVERIFY(!classe());
        janela->acaoTelaCheia()->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(classe(), espera);
        QCOMPARE(ajustes().value(QStringLiteral("telaCheia")).toBool(), true);

        // A load in full screen gets the class again.
        estado->pedirRecarga();
        QTest::qWait(200);
        QTRY_VERIFY_WITH_TIMEOUT(!page()->isLoading() && classe(), espera);

        janela->acaoTelaCheia()->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(!classe(), espera);
        QCOMPARE(ajustes().value(QStringLiteral("telaCheia")).toBool(), false);

        // The page's own request toggles it too.
        estado->receber({{"janela", "telaCheia"}});
        QTRY_VERIFY_WITH_TIMEOUT(janela->isFullScreen(), 2000);
    }

    void telaCheiaRestaurada()
    {
        ajustes().setValue(QStringLiteral("telaCheia"), true);
        abrir();
        QVERIFY(!janela->isFullScreen());
        QTRY_VERIFY_WITH_TIMEOUT(janela->isFullScreen(), 3000);
    }

    void bancadaNaoRestauraNemGuarda()
    {
        ajustes().setValue(QStringLiteral("telaCheia"), true);
        abrir(Bancada{QUrl(servidor.base()), QStringLiteral("t")});
        QTest::qWait(700);
        QVERIFY(!janela->isFullScreen());
        ajustes().setValue(QStringLiteral("telaCheia"), false);
        JanelaVarkelo::alternarTelaCheia(janela.get());
        QTRY_VERIFY(janela->isFullScreen());
        QCOMPARE(ajustes().value(QStringLiteral("telaCheia")).toBool(), false);
    }

    void arrastoComControleESuper()
    {
        abrir();
        QTRY_VERIFY_WITH_TIMEOUT(!estado->carregando(), espera);
        QVERIFY(QTest::qWaitForWindowExposed(janela.get()));
        janela->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(janela.get()));
        QWidget *alvo = janela->pagina()->web()->focusProxy();
        QVERIFY(alvo);
        // The page takes input once its first frame is on the screen.
        QTest::qWait(500);

        // A plain drag reaches the page and leaves the window where it is.
        const QPoint antes = janela->pos();
        QTest::mousePress(alvo, Qt::LeftButton, Qt::NoModifier, QPoint(300, 300));
        QTest::mouseMove(alvo, QPoint(360, 340));
        QTest::mouseRelease(alvo, Qt::LeftButton, Qt::NoModifier, QPoint(360, 340));
        QTRY_COMPARE_WITH_TIMEOUT(js(page(), QStringLiteral("descidas")).toInt(), 1, espera);
        QCOMPARE(janela->pos(), antes);

        // With Control and Super held the window moves and the page sees nothing.
        const Qt::KeyboardModifiers cs = Qt::ControlModifier | Qt::MetaModifier;
        QTest::mousePress(alvo, Qt::LeftButton, cs, QPoint(300, 300));
        QTest::mouseMove(alvo, QPoint(360, 340));
        QTest::mouseRelease(alvo, Qt::LeftButton, cs, QPoint(360, 340));
        QTRY_COMPARE(janela->pos(), antes + QPoint(60, 40));
        QTest::qWait(300);
        QCOMPARE(js(page(), QStringLiteral("descidas")).toInt(), 1);
    }

    void anelAcendeComOQueEstaNoAr()
    {
        abrir();
        QTRY_VERIFY_WITH_TIMEOUT(!estado->carregando(), espera);
        QVERIFY(!janela->brilho()->aceso());
        estado->receber({{"rec", true}});
        QVERIFY(janela->brilho()->aceso());
        QCOMPARE(janela->brilho()->cores().first(), TemaAtual::atual().vermelho);
        estado->receber({});
        QVERIFY(!janela->brilho()->aceso());
    }

    // While the ring moves it paints over its own copy of the page: what
    // the page draws under a band shows there at once, in its place; any
    // other screen below the ring, a page that draws all the time or a ring
    // at rest sends the bands back over what Qt paints.
    void anelSobreACopiaDaPagina()
    {
        abrir();
        QTRY_VERIFY_WITH_TIMEOUT(!estado->carregando(), espera);
        QTRY_VERIFY_WITH_TIMEOUT(!janela->abrindo()->isVisible(), 3000);
        QVERIFY(QTest::qWaitForWindowExposed(janela.get()));
        // A black page with a black bar under the top band, 200 points in.
        js(page(), QStringLiteral("document.body.style.background = '#000';"
                                  "var b = document.createElement('div'); b.id = 'barra';"
                                  "b.style.cssText = 'position:fixed;left:200px;top:10px;width:40px;height:60px;background:#000';"
                                  "document.body.appendChild(b); 1"));
        VistaBrilho *anel = janela->brilho();
        const auto naTela = [&](int x, int y) {
            // What the X server shows, when there is one.
            if (QGuiApplication::platformName() == QLatin1String("xcb"))
                return janela->screen()->grabWindow(janela->winId(), x, y, 1, 1).toImage().pixelColor(0, 0);
            return janela->grab(QRect(x, y, 1, 1)).toImage().pixelColor(0, 0);
        };
        estado->receber({{"rec", true}});
        QTRY_VERIFY_WITH_TIMEOUT(anel->sobreCopia(), 3000);
        QTRY_VERIFY(anel->opacidadeAtual() > 0.999);
        QVERIFY2(naTela(220, 40).blue() < 80, qPrintable(naTela(220, 40).name()));

        // The bar turns blue: the band shows it at once, edge to edge.
        const int copias = anel->copiasDeBaixo();
        js(page(), QStringLiteral("document.getElementById('barra').style.background = '#0000ff'; 1"));
        QTRY_VERIFY_WITH_TIMEOUT(naTela(220, 40).blue() > 200, 2000);
        QVERIFY(anel->sobreCopia());
        QVERIFY(anel->copiasDeBaixo() > copias);
        for (const auto &[x, azul] : {std::pair{199, false}, {200, true}, {239, true}, {240, false}})
            QVERIFY2((naTela(x, 40).blue() > 200) == azul, qPrintable(QStringLiteral("%1: %2").arg(x).arg(naTela(x, 40).name())));

        // Another screen under the ring: the bands go back over it.
        janela->falha()->setGeometry(janela->rect());
        janela->falha()->mostrar(TelaDeFalha::tituloDaFalha(), QStringLiteral("Teste"));
        anel->raise(); // as the window does: the ring stays on top
        QVERIFY(!anel->sobreCopia());
        QTRY_VERIFY_WITH_TIMEOUT(naTela(220, 40).blue() < 200, 2000);
        janela->falha()->hide();
        QTRY_VERIFY_WITH_TIMEOUT(anel->sobreCopia(), 2000);
        QTRY_VERIFY_WITH_TIMEOUT(naTela(220, 40).blue() > 200, 2000);

        // A page that draws all the time is painted as it comes.
        js(page(), QStringLiteral("var n = 0; window.pisca = setInterval(function () {"
                                  " document.getElementById('barra').style.width = (40 + (n++ % 2)) + 'px'; }, 16); 1"));
        QTRY_VERIFY_WITH_TIMEOUT(!anel->sobreCopia(), 3000);
        js(page(), QStringLiteral("clearInterval(window.pisca); 1"));
        QTRY_VERIFY_WITH_TIMEOUT(anel->sobreCopia(), 3000);

        // Off: once dark, the page shows under the bands as it is.
        estado->receber({});
        QTRY_VERIFY_WITH_TIMEOUT(!anel->animando(), 3000);
        QVERIFY(!anel->sobreCopia());
        QTRY_COMPARE_WITH_TIMEOUT(naTela(220, 40), QColor(0, 0, 255), 2000);
        QTRY_COMPARE_WITH_TIMEOUT(naTela(180, 40), QColor(0, 0, 0), 2000);
    }

    // The cloud never answers: after a few seconds our own screen says so,
    // and each of its ways out works.
    void telaTravadaComANuvemFora()
    {
        ServidorDeTeste mudo;
        QVERIFY(mudo.ouvir());
        mudo.silenciar(true);
        NavegadorDeTeste navegador;
        QDesktopServices::setUrlHandler(QStringLiteral("http"), &navegador, "abrir");
        ajustes().setValue(QStringLiteral("fonte"), QStringLiteral("nuvem"));
        janela.reset();
        EstadoVarkelo::Enderecos e;
        e.nuvem = QUrl(mudo.base());
        estado = std::make_unique<EstadoVarkelo>(e, std::nullopt);
        janela = std::make_unique<JanelaVarkelo>(estado.get());
        janela->show();
        QTRY_VERIFY_WITH_TIMEOUT(estado->origem().has_value(), espera);
        QCOMPARE(janela->abrindo()->texto(), QStringLiteral("Abrindo pela nuvem"));
        QVERIFY(!janela->falha()->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(janela->falha()->isVisible(), (JanelaVarkelo::segundosDeEspera + 5) * 1000);
        QCOMPARE(janela->falha()->titulo(), TelaDeFalha::tituloDaDemora());
        QVERIFY2(janela->falha()->detalhe().startsWith(QStringLiteral("A nuvem ainda não respondeu")),
                 qPrintable(janela->falha()->detalhe()));
        if (const QString saida = qEnvironmentVariable("VARKELO_PNG_DIR"); !saida.isEmpty())
            janela->grab().save(saida + QStringLiteral("/tela-travada.png"));

        // "Abrir no navegador": the cloud's address.
        janela->falha()->botaoNavegador()->click();
        QCOMPARE(navegador.abertos, QList<QUrl>{QUrl(mudo.base())});
        // "Escolher outra origem": the origin menu.
        janela->falha()->botaoOrigem()->click();
        QTRY_VERIFY(QApplication::activePopupWidget() != nullptr);
        QApplication::activePopupWidget()->close();
        // "Tentar de novo": the page asks again, and the screen returns later.
        const int pedidos = mudo.contar("/");
        janela->falha()->botaoTentar()->click();
        QVERIFY(!janela->falha()->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(mudo.contar("/") > pedidos, espera);
        QTRY_VERIFY_WITH_TIMEOUT(janela->falha()->isVisible(), (JanelaVarkelo::segundosDeEspera + 5) * 1000);
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    }

    // A failed load shows our screen, never the engine's; "Recarregar" then
    // goes back to the origin the page had left.
    void falhaDeCarregamentoVoltaAOrigem()
    {
        abrir();
        QTRY_VERIFY_WITH_TIMEOUT(!estado->carregando(), espera);
        const QString fechado = QStringLiteral("http://127.0.0.1:%1/").arg(Ambiente::portaLivre());
        js(page(), QStringLiteral("location.href = '%1'").arg(fechado));
        QTRY_VERIFY_WITH_TIMEOUT(janela->falha()->isVisible(), espera);
        QCOMPARE(janela->falha()->titulo(), TelaDeFalha::tituloDaFalha());
        QCOMPARE(janela->falha()->detalhe(),
                 QStringLiteral("127.0.0.1: a conexão foi recusada (nada atende nesse endereço)."));
        janela->acaoRecarregar()->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(!janela->falha()->isVisible(), espera);
        QCOMPARE(page()->url(), QUrl(servidor.base()));
    }

    void telaCheiaVoltaAoEstadoDeAntes_data()
    {
        QTest::addColumn<bool>("maximizada");
        QTest::newRow("normal") << false;
        QTest::newRow("maximizada") << true;
    }
    void telaCheiaVoltaAoEstadoDeAntes()
    {
        QFETCH(bool, maximizada);
        abrir();
        if (maximizada)
            janela->showMaximized();
        QTRY_COMPARE(janela->isMaximized(), maximizada);
        for (int vez = 0; vez < 2; ++vez) {
            janela->acaoTelaCheia()->trigger();
            QTRY_VERIFY(janela->isFullScreen());
            janela->acaoTelaCheia()->trigger();
            QTRY_VERIFY(!janela->isFullScreen());
            QTRY_COMPARE(janela->isMaximized(), maximizada);
        }
    }

    void quadroInicialCabeNaTela_data()
    {
        QTest::addColumn<QRect>("disponivel");
        QTest::addColumn<QRect>("esperado");
        QTest::newRow("1366 x 768 com painel") << QRect(0, 27, 1366, 741) << QRect(43, 27, 1280, 741);
        QTest::newRow("1920 x 1080") << QRect(0, 0, 1920, 1080) << QRect(320, 130, 1280, 820);
        QTest::newRow("menor que o mínimo") << QRect(0, 0, 800, 500) << QRect(0, 0, 900, 600);
    }
    void quadroInicialCabeNaTela()
    {
        QFETCH(QRect, disponivel);
        QFETCH(QRect, esperado);
        QCOMPARE(VistaSemCromo::quadroInicial(disponivel, QSize(900, 600)), esperado);
    }

    // The page switches theme: the window crossfades along its 0.5 s spring,
    // showing colours between the two themes on the way (also when the
    // failure screen comes up again meanwhile), and lands on the new theme's
    // background.
    void temaMudaComAnimacao()
    {
        const QByteArray reduzir = qgetenv("ONDREL_REDUZIR_MOVIMENTO");
        qputenv("ONDREL_REDUZIR_MOVIMENTO", "0");
        const auto restaurar = qScopeGuard([&] { qputenv("ONDREL_REDUZIR_MOVIMENTO", reduzir); });
        const QString escuro = QStringLiteral("theme-apple-dark"), claro = QStringLiteral("theme-apple-light");
        ajustes().setValue(QStringLiteral("tema"), escuro);
        // Nothing answers anywhere: the page fails at once, every time.
        EstadoVarkelo::Enderecos enderecos = semServidor();
        enderecos.nuvem = enderecos.local;
        EstadoVarkelo e(enderecos, std::nullopt);
        JanelaVarkelo j(&e);
        j.resize(900, 600);
        j.show();
        QVERIFY(QTest::qWaitForWindowExposed(&j));
        QTRY_VERIFY_WITH_TIMEOUT(j.falha()->isVisible(), espera);
        // A point of the background away from the texts and buttons.
        const QPoint ponto(40, j.height() - 40);
        const auto naTela = [&] { return j.grab(QRect(ponto, QSize(1, 1))).toImage().pixelColor(0, 0); };
        const auto fundo = [&](const QString &id) {
            QImage img(j.size(), QImage::Format_ARGB32_Premultiplied);
            QPainter p(&img);
            FundoDoTema::pintar(p, QRectF(img.rect()), Tema::porId(id));
            p.end();
            return img.pixelColor(ponto);
        };
        const QColor de = fundo(escuro), para = fundo(claro);
        QVERIFY(distancia(de, para) > 100);
        QTRY_VERIFY2(distancia(naTela(), de) <= 4, qPrintable(naTela().name()));

        QElapsedTimer relogio;
        relogio.start();
        e.receber({{QStringLiteral("tema"), claro}});
        QCOMPARE(e.temaId(), claro);
        QCOMPARE(TemaAtual::instancia()->temaId(), claro);
        const auto foto = [&] { return j.findChild<QWidget *>(QStringLiteral("fotoQueSome")); };
        QVERIFY(foto());
        // Right after the change the window still looks as before.
        QVERIFY2(distancia(naTela(), de) <= 12, qPrintable(naTela().name()));
        // Reloading fails again and brings the failure screen to the front.
        QSignalSpy falhas(j.pagina()->coordenador(), &Coordenador::principalFalhou);
        j.acaoRecarregar()->trigger();
        QList<QColor> caminho;
        while (foto() && relogio.elapsed() < 5000) {
            caminho << naTela();
            QTest::qWait(20);
        }
        const qint64 duracao = relogio.elapsed();
        QCOMPARE(falhas.size(), 1);
        QVERIFY(!foto());
        QVERIFY2(distancia(naTela(), para) <= 4, qPrintable(naTela().name()));
        // On the way: colours strictly between the two, getting lighter.
        int entre = 0;
        QStringList luzes;
        for (int i = 0; i < caminho.size(); ++i) {
            const int l = caminho[i].lightness();
            luzes << QString::number(l);
            if (l > de.lightness() + 8 && l < para.lightness() - 8)
                ++entre;
            if (i > 0)
                QVERIFY2(l + 2 >= caminho[i - 1].lightness(), qPrintable(luzes.join(QLatin1Char(' '))));
        }
        QVERIFY2(entre >= 3, qPrintable(luzes.join(QLatin1Char(' '))));
        // A spring of 0.5 s response: longer than a blink, done within 2 s.
        QVERIFY2(duracao >= 400 && duracao < 2500, qPrintable(QString::number(duracao)));
    }

    // The opening screen in a dark and a light theme, for a look.
    void imagens()
    {
        const QString saida = qEnvironmentVariable("VARKELO_PNG_DIR");
        for (const QString &id : {QStringLiteral("theme-apple-dark"), QStringLiteral("theme-apple-light")}) {
            ajustes().setValue(QStringLiteral("tema"), id);
            // No server at all: the screen stays on "Procurando o Quilvo…".
            EstadoVarkelo e(semServidor(), std::nullopt);
            JanelaVarkelo j(&e);
            j.resize(900, 600);
            j.show();
            QVERIFY(QTest::qWaitForWindowExposed(&j));
            j.abrindo()->fixarLuz(1);
            const QImage img = j.grab().toImage();
            QVERIFY(!img.isNull());
            if (!saida.isEmpty())
                img.save(saida + QStringLiteral("/abrindo-%1.png").arg(id));
        }
    }
};

QV_TESTE_COM_GUI(TesteJanelaVarkelo)
#include "tst_janela_varkelo.moc"
