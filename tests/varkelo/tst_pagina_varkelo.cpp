// The page host with the real engine: the message-handler contract, the token
// script, navigation rules, the bridges kept from foreign pages, the file
// bridge and its bounds, downloads, popups and the accessibility script.
#include "varkelo/ui/Acessibilidade.h"
#include "Ambiente.h"
#include "varkelo/EstadoVarkelo.h"
#include "MemoriaDoProcesso.h"
#include "NavegadorDeTeste.h"
#include "varkelo/ui/Baixador.h"
#include "varkelo/ui/BarraDeBusca.h"
#include "varkelo/ui/PaginaVarkelo.h"
#include "varkelo/ui/PonteDeArquivo.h"
#include "plataforma/Plataforma.h"
#include "ScriptDaPagina.h"
#include "ServidorDeTeste.h"

#include <sys/stat.h>

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QMimeData>
#include <QPrintDialog>
#include <QPrinter>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QLineEdit>
#include <QMouseEvent>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineView>

namespace {

// The engine wants shared GL contexts before the application exists.
const bool contextosCompartilhados = (QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts), true);
constexpr int espera = 30000;

QByteArray pagina(const QByteArray &corpo)
{
    return "<!doctype html><html><head><meta charset=utf-8></head><body>" + corpo + "</body></html>";
}

void escreverToken(const QByteArray &conteudo)
{
    QDir().mkpath(QFileInfo(Plataforma::arquivoToken()).absolutePath());
    QFile f(Plataforma::arquivoToken());
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(conteudo);
}

} // namespace

class TestePaginaVarkelo : public QObject {
    Q_OBJECT

    ServidorDeTeste casa, fora;
    NavegadorDeTeste navegador;
    std::unique_ptr<EstadoVarkelo> estado;
    std::unique_ptr<QWidget> janela;
    PaginaVarkelo *host = nullptr;

    // Opens `caminho` of the home server in a fresh page host.
    bool abrir(const QByteArray &caminho, const QString &origem = {})
    {
        host = nullptr;
        janela.reset();
        estado = std::make_unique<EstadoVarkelo>(EstadoVarkelo::Enderecos{}, std::nullopt);
        janela = std::make_unique<QWidget>();
        janela->resize(800, 600);
        const QUrl url(origem.isEmpty() ? casa.base() + QString::fromLatin1(caminho.mid(1)) : origem);
        host = new PaginaVarkelo(estado.get(), url, janela.get());
        host->resize(800, 600);
        janela->show();
        return QTest::qWaitFor([&] { return !estado->carregando(); }, espera);
    }
    QWebEnginePage *page() { return host->web()->page(); }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(casa.ouvir());
        // Another host than the home one, on loopback.
        QVERIFY(fora.ouvir(0, QHostAddress(QStringLiteral("127.0.0.2"))));
        QDesktopServices::setUrlHandler(QStringLiteral("http"), &navegador, "abrir");
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &navegador, "abrir");
        fora.definir("/", 200, pagina("fora"), "text/html");
    }

    void cleanup()
    {
        if (QByteArray(QTest::currentTestFunction()) == "pontesDeArquivo" && !QTest::currentTestFailed())
            return;
        host = nullptr;
        janela.reset();
        estado.reset();
        navegador.abertos.clear();
        QFile::remove(Plataforma::arquivoToken());
    }

    void mensagensChegamEmOrdem()
    {
        // Posted while the document is still being parsed, before the
        // channel can be up: they must queue and keep their order.
        casa.definir("/ordem", 200, pagina(R"(<script>
            var h = window.webkit && window.webkit.messageHandlers;
            h.varkelo.postMessage('tem ponte: ' + (typeof h.varkelo.postMessage));
            h.varkelo.postMessage({ tema: 'theme-ocean', rec: true });
            h.varkeloDiario.postMessage('linha do diario');
            console.error('falhou', { codigo: 7 }, 'x'.repeat(2000));
            h.varkeloArquivo.postMessage('texto no canal de arquivos');
            h.varkelo.postMessage(42);
            Promise.reject(new Error('sem tratamento'));
            setTimeout(function () { h.varkelo.postMessage({ cronometro: true }); h.varkelo.postMessage('fim'); }, 0);
          </script>)"),
                     "text/html");
        QVERIFY(abrir("/ordem"));
        QTRY_VERIFY_WITH_TIMEOUT(estado->diario().contains(QStringLiteral("fim")), espera);
        const QStringList d = estado->diario();
        QCOMPARE(d.value(0), QStringLiteral("tem ponte: function"));
        QCOMPARE(d.value(1), QStringLiteral("linha do diario"));
        QVERIFY2(d.value(2).startsWith(QStringLiteral("ERROR falhou {\"codigo\":7} xxx")), qPrintable(d.value(2)));
        QCOMPARE(d.value(2).size(), int(QStringLiteral("ERROR ").size()) + 1200);
        QCOMPARE(d.value(3), QStringLiteral("texto no canal de arquivos"));
        QVERIFY2(d.value(4).startsWith(QStringLiteral("PROMESSA Error: sem tratamento")), qPrintable(d.value(4)));
        QCOMPARE(d.value(5), QStringLiteral("fim"));
        QCOMPARE(d.size(), 6); // the number 42 is ignored
        QCOMPARE(estado->temaId(), QStringLiteral("theme-ocean"));
        QVERIFY(estado->noAr().cronometro);
        QVERIFY(!estado->noAr().rec); // every state message carries all flags
    }

    void erroDaJanelaEPrint()
    {
        casa.definir("/erro", 200, pagina(R"(<script>
            window.print();
            setTimeout(function () { nadaAqui(); }, 0);
          </script>)"),
                     "text/html");
        QVERIFY(abrir("/erro"));
        QTRY_VERIFY_WITH_TIMEOUT(!estado->diario().isEmpty(), espera);
        const QString linha = estado->diario().first();
        QVERIFY2(linha.startsWith(QStringLiteral("ERRO Uncaught ReferenceError: nadaAqui is not defined @ ")),
                 qPrintable(linha));
        QVERIFY(linha.contains(QStringLiteral("/erro:")));
        // window.print went to the shell instead of the engine's own dialog.
        QCOMPARE(js(page(), QStringLiteral("window.print.toString().indexOf('imprimir') > 0")).toBool(), true);
    }

    // Frames: one of the app's own origin reaches the diary through the top
    // document, a foreign one is refused, and no script timer keeps running
    // in any frame once the page has loaded.
    void quadrosDaPagina()
    {
        casa.definir("/quadro", 200, pagina("<script>console.error('erro do quadro');"
                                            "window.webkit.messageHandlers.varkelo.postMessage('linha do quadro');"
                                            "</script>"),
                     "text/html");
        fora.definir("/quadro-fora", 200, pagina("<script>"
                                                  "window.webkit.messageHandlers.varkelo.postMessage('linha de fora');"
                                                  "</script>"),
                     "text/html");
        casa.definir("/com-quadros", 200,
                     pagina("<iframe id=c src='/quadro'></iframe><iframe src='" + fora.base().toLatin1()
                            + "quadro-fora'></iframe>"),
                     "text/html");
        QVERIFY(abrir("/com-quadros"));
        // Every timer the shell's own world starts, counted on the document.
        QWebEngineScript contador;
        contador.setName(QStringLiteral("contador-de-temporizadores"));
        contador.setWorldId(QWebEngineScript::ApplicationWorld);
        contador.setInjectionPoint(QWebEngineScript::DocumentCreation);
        contador.setRunsOnSubFrames(true);
        contador.setSourceCode(QStringLiteral(
            "(function () { var n = 0, t = window.setTimeout, i = window.setInterval;"
            "  function contar() { n++; try { document.documentElement.setAttribute('data-temporizadores', n); }"
            "    catch (e) {} }"
            "  window.setTimeout = function () { contar(); return t.apply(this, arguments); };"
            "  window.setInterval = function () { contar(); return i.apply(this, arguments); }; })();"));
        page()->scripts().insert(contador);
        estado->setCarregando(true);
        page()->triggerAction(QWebEnginePage::Reload);
        QTRY_VERIFY_WITH_TIMEOUT(!estado->carregando(), espera);
        QTRY_VERIFY_WITH_TIMEOUT(estado->diario().count(QStringLiteral("ERROR erro do quadro")) >= 2, espera);
        QVERIFY(estado->diario().contains(QStringLiteral("linha do quadro")));
        QVERIFY(!estado->diario().contains(QStringLiteral("linha de fora")));
        QVERIFY(!estado->diario().filter(QStringLiteral("(documento de ") + fora.base().chopped(1)).isEmpty());
        QTest::qWait(500);
        const QString temporizadores = js(page(),
                                          QStringLiteral("[document.documentElement.getAttribute('data-temporizadores'),"
                                                         " document.getElementById('c').contentDocument"
                                                         ".documentElement.getAttribute('data-temporizadores')]"
                                                         ".join(',')"))
                                           .toString();
        QCOMPARE(temporizadores, QStringLiteral(","));
    }

    // Printing and copying asked by a frame of the app's own origin are done
    // for that frame: the print holds what the frame shows, the copy lands
    // where the top document's would and the frame gets the answer. A foreign
    // frame beside it is refused both.
    void quadroDaCasaImprimeECopia()
    {
        const QByteArray respostas =
            "<script>window.respostas = [];"
            "addEventListener('varkelo-arquivo', function (e) { respostas.push(JSON.stringify(e.detail)); });"
            "function copiar(nome, dados) {"
            "  window.webkit.messageHandlers.varkeloArquivo.postMessage({ acao: 'copiar', nome: nome, dados: dados });"
            "}</script>";
        casa.definir("/quadro-da-casa", 200,
                     pagina("<p id=texto>conteudo do quadro</p>" + respostas
                            + "<script>document.getElementById('texto').textContent += ' mudado';</script>"),
                     "text/html");
        fora.definir("/quadro-estranho", 200, pagina(respostas + R"(<script>
            addEventListener('message', function (e) {
              if (e.data !== 'vai') return;
              window.print();
              copiar('estranho.txt', btoa('de fora'));
              window.webkit.messageHandlers.varkelo.postMessage('estranho passou');
            });
          </script>)"),
                     "text/html");
        casa.definir("/dois-quadros", 200,
                     pagina("<p>topo da pagina</p>" + respostas + "<iframe id=c src='/quadro-da-casa'></iframe>"
                            + "<iframe id=f src='" + fora.base().toLatin1() + "quadro-estranho'></iframe>"),
                     "text/html");
        const QString pasta = PonteDeArquivo::pastaDaCopia();
        QDir(pasta).removeRecursively();
        QGuiApplication::clipboard()->setText(QStringLiteral("antes"));
        QVERIFY(abrir("/dois-quadros"));
        const auto noQuadro = [&](const QString &codigo) {
            return js(page(), QStringLiteral("document.getElementById('c').contentWindow.") + codigo);
        };
        QTRY_VERIFY_WITH_TIMEOUT(noQuadro(QStringLiteral("document.readyState")).toString()
                                     == QLatin1String("complete"),
                                 espera);
        QSignalSpy impressoes(host->coordenador(), &Coordenador::impressaoPedida);
        const auto textoDe = [](QWebEngineView *v) {
            QString html;
            bool pronto = false;
            v->page()->toHtml([&](const QString &h) {
                html = h;
                pronto = true;
            });
            QTest::qWaitFor([&] { return pronto; }, espera);
            return html;
        };
        const auto dialogo = [&]() -> QPrintDialog * {
            for (QPrintDialog *d : janela->findChildren<QPrintDialog *>())
                if (d->isVisible())
                    return d;
            return nullptr;
        };

        // The frame's print: a page of its own with the frame's document as
        // it is now (its script had run), not the top document.
        noQuadro(QStringLiteral("print()"));
        QTRY_COMPARE_WITH_TIMEOUT(impressoes.size(), 1, espera);
        QPointer<QWebEngineView> copia = impressoes.first().first().value<QWebEngineView *>();
        QVERIFY(copia && copia != host->web());
        QVERIFY(!copia->isVisible());
        const QString impresso = textoDe(copia);
        QVERIFY2(impresso.contains(QStringLiteral("conteudo do quadro mudado")), qPrintable(impresso));
        QVERIFY(!impresso.contains(QStringLiteral("topo da pagina")));
        QCOMPARE(copia->page()->url(), QUrl(casa.base() + QStringLiteral("quadro-da-casa")));
        // Printed to a file, the copy goes with its job.
        // (with no printer on this machine the dialog prints to a PDF file)
        QTRY_VERIFY_WITH_TIMEOUT(dialogo(), espera);
        QPrinter *impressora = dialogo()->printer();
        dialogo()->accept();
        const QString pdf = impressora->outputFileName();
        QVERIFY(!pdf.isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(pdf).size() > 0, espera);
        QTRY_VERIFY_WITH_TIMEOUT(!copia, espera);
        // The top document's print is the page itself.
        js(page(), QStringLiteral("print()"));
        QTRY_COMPARE_WITH_TIMEOUT(impressoes.size(), 2, espera);
        QCOMPARE(impressoes.last().first().value<QWebEngineView *>(), host->web());
        QTRY_VERIFY_WITH_TIMEOUT(dialogo(), espera);
        dialogo()->reject();

        // The frame's copy: the same folder and clipboard as the top
        // document's, and the answer in the frame that asked.
        noQuadro(QStringLiteral("copiar('do-quadro.txt', btoa('copiado no quadro'))"));
        const QString arquivo = QDir(pasta).filePath(QStringLiteral("do-quadro.txt"));
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(arquivo), espera);
        QFile f(arquivo);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("copiado no quadro"));
        QCOMPARE(QGuiApplication::clipboard()->mimeData()->urls().value(0), QUrl::fromLocalFile(arquivo));
        QTRY_COMPARE_WITH_TIMEOUT(noQuadro(QStringLiteral("respostas.join()")).toString(),
                                  QStringLiteral(R"({"acao":"copiar","ok":true})"), espera);
        noQuadro(QStringLiteral("copiar('x.txt', '***')"));
        QTRY_COMPARE_WITH_TIMEOUT(noQuadro(QStringLiteral("respostas.length")).toInt(), 2, espera);
        QCOMPARE(noQuadro(QStringLiteral("respostas[1]")).toString(), QStringLiteral(R"({"acao":"copiar","ok":false})"));
        QCOMPARE(js(page(), QStringLiteral("respostas.length")).toInt(), 0);

        // The foreign frame asks for both: refused, no print, no file, no answer.
        const QString recusa = QStringLiteral("RECUSADA mensagem de página de fora: ") + casa.base().chopped(1)
            + QStringLiteral(" (documento de ") + fora.base().chopped(1) + QLatin1Char(')');
        js(page(), QStringLiteral("document.getElementById('f').contentWindow.postMessage('vai', '*')"));
        QTRY_VERIFY_WITH_TIMEOUT(estado->diario().contains(recusa), espera);
        // A later message of the home frame shows the foreign ones went first.
        js(page(), QStringLiteral("window.webkit.messageHandlers.varkelo.postMessage('depois')"));
        QTRY_VERIFY_WITH_TIMEOUT(estado->diario().contains(QStringLiteral("depois")), espera);
        QCOMPARE(impressoes.size(), 2);
        QVERIFY(!QFile::exists(QDir(pasta).filePath(QStringLiteral("estranho.txt"))));
        QCOMPARE(QGuiApplication::clipboard()->mimeData()->urls().value(0), QUrl::fromLocalFile(arquivo));
        QVERIFY(!estado->diario().contains(QStringLiteral("estranho passou")));
    }

    // A message past 64 KiB leaves one diary line saying so.
    void mensagemGrandeDemaisNoDiario()
    {
        casa.definir("/longa", 200,
                     pagina("<script>window.webkit.messageHandlers.varkelo.postMessage('x'.repeat(70000));"
                            "window.webkit.messageHandlers.varkelo.postMessage('depois');</script>"),
                     "text/html");
        QVERIFY(abrir("/longa"));
        QTRY_VERIFY_WITH_TIMEOUT(estado->diario().contains(QStringLiteral("depois")), espera);
        QCOMPARE(estado->diario().first(),
                 QStringLiteral("RECUSADA mensagem de 70002 caracteres em varkelo: passa de 64 KiB"));
    }

    // Zoom steps remembered for the origin; back and forward by the
    // commands and by the mouse's side buttons.
    void zoomEHistorico()
    {
        casa.definir("/a", 200, pagina("<p>a</p>"), "text/html");
        casa.definir("/b", 200, pagina("<p>b</p>"), "text/html");
        QVERIFY(abrir("/a"));
        host->mudarZoom(1);
        host->mudarZoom(1);
        QCOMPARE(host->zoom(), 1.25);
        QVERIFY(abrir("/a"));
        QTRY_COMPARE_WITH_TIMEOUT(host->zoom(), 1.25, espera);
        host->mudarZoom(-1);
        QCOMPARE(host->zoom(), 1.1);
        host->mudarZoom(0);
        QCOMPARE(host->zoom(), 1.0);
        QVERIFY(EstadoVarkelo::ajustes().value(QStringLiteral("zoom")).toMap().isEmpty());
        QCOMPARE(PaginaVarkelo::proximoZoom(5.0, 1), 5.0);
        QCOMPARE(PaginaVarkelo::proximoZoom(0.25, -1), 0.25);

        // (A script's navigation without a gesture is skipped by going back.)
        page()->load(QUrl(casa.base() + QStringLiteral("b")));
        QTRY_COMPARE_WITH_TIMEOUT(page()->url().path(), QStringLiteral("/b"), espera);
        host->voltar();
        QTRY_COMPARE_WITH_TIMEOUT(page()->url().path(), QStringLiteral("/a"), espera);
        host->avancar();
        QTRY_COMPARE_WITH_TIMEOUT(page()->url().path(), QStringLiteral("/b"), espera);
        QWidget *alvo = host->web()->focusProxy();
        QVERIFY(alvo);
        QMouseEvent lado(QEvent::MouseButtonPress, QPointF(10, 10), alvo->mapToGlobal(QPointF(10, 10)),
                         Qt::BackButton, Qt::BackButton, Qt::NoModifier);
        QApplication::sendEvent(alvo, &lado);
        QTRY_COMPARE_WITH_TIMEOUT(page()->url().path(), QStringLiteral("/a"), espera);
    }

    void procurarNaPagina()
    {
        casa.definir("/gatos", 200, pagina("<p>gato</p><p>outro gato</p><p>mais um gato</p>"), "text/html");
        QVERIFY(abrir("/gatos"));
        BarraDeBusca barra(janela.get());
        barra.abrir(page());
        QVERIFY(barra.isVisible());
        barra.campo()->setText(QStringLiteral("gato"));
        QTRY_COMPARE_WITH_TIMEOUT(barra.contagem(), QStringLiteral("1 de 3"), espera);
        barra.procurar();
        QTRY_COMPARE_WITH_TIMEOUT(barra.contagem(), QStringLiteral("2 de 3"), espera);
        barra.procurar(true);
        QTRY_COMPARE_WITH_TIMEOUT(barra.contagem(), QStringLiteral("1 de 3"), espera);
        barra.campo()->setText(QStringLiteral("cachorro"));
        QTRY_COMPARE_WITH_TIMEOUT(barra.contagem(), QStringLiteral("Nada encontrado"), espera);
        QTest::keyClick(barra.campo(), Qt::Key_Escape);
        QVERIFY(!barra.isVisible());
    }

    void scriptDoToken_data()
    {
        QTest::addColumn<QString>("origem");     // "" = the page's own origin with "/"
        QTest::addColumn<QString>("jaGuardado"); // token the page already holds
        QTest::addColumn<QString>("esperado");
        const QString token = QStringLiteral("to'k\"en</script>\\ã");
        QTest::newRow("mesma origem, nada guardado") << ""
                                                     << "" << token;
        QTest::newRow("não sobrescreve") << ""
                                         << "da-pagina"
                                         << "da-pagina";
        QTest::newRow("origem com caminho") << "/app/"
                                            << ""
                                            << "";
    }

    void scriptDoToken()
    {
        QFETCH(QString, origem);
        QFETCH(QString, jaGuardado);
        QFETCH(QString, esperado);
        escreverToken(QStringLiteral("to'k\"en</script>\\ã\n").toUtf8());
        casa.definir("/", 200, pagina("<p>casa</p>"), "text/html");
        casa.definir("/app/", 200, pagina("<p>app</p>"), "text/html");
        // Same origin for every row: clear what an earlier row stored.
        QVERIFY(abrir("/"));
        js(page(),
           jaGuardado.isEmpty() ? QStringLiteral("localStorage.clear()")
                                : QStringLiteral("localStorage.setItem('qlv_access_token', '%1')").arg(jaGuardado));
        QVERIFY(abrir(origem.isEmpty() ? "/" : origem.toLatin1()));
        const QVariant v = js(page(), QStringLiteral("localStorage.getItem('qlv_access_token')"));
        QCOMPARE(v.isNull() ? QString() : v.toString(), esperado);
    }

    void linkDeForaVaiProNavegador()
    {
        const QByteArray foraUrl = fora.base().toLatin1();
        casa.definir("/links", 200, pagina("<a id=f href='" + foraUrl + "'>fora</a><a id=c href='/dentro'>dentro</a>"),
                     "text/html");
        casa.definir("/dentro", 200, pagina("dentro"), "text/html");
        QVERIFY(abrir("/links"));
        js(page(), QStringLiteral("document.getElementById('f').click()"));
        QTRY_COMPARE_WITH_TIMEOUT(navegador.abertos.size(), 1, espera);
        QCOMPARE(navegador.abertos.first(), QUrl(QString::fromLatin1(foraUrl)));
        QTest::qWait(300);
        QCOMPARE(page()->url().path(), QStringLiteral("/links"));

        // A link inside navigates inside.
        js(page(), QStringLiteral("document.getElementById('c').click()"));
        QTRY_COMPARE_WITH_TIMEOUT(page()->url().path(), QStringLiteral("/dentro"), espera);

        // A scripted navigation to a foreign host stays in the view.
        js(page(), QStringLiteral("location.href = '%1'").arg(QString::fromLatin1(foraUrl)));
        QTRY_COMPARE_WITH_TIMEOUT(page()->url().port(), int(fora.porta()), espera);
        QCOMPARE(navegador.abertos.size(), 1);
    }

    void daCasa_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("dentro");
        QTest::newRow("sem host") << "about:blank" << true;
        QTest::newRow("host da origem") << "http://servidor-do-set:1440/x" << true;
        QTest::newRow("localhost") << "http://localhost:9/" << true;
        QTest::newRow(".local") << "https://estudio.local:1441/" << true;
        const QString dominio = EstadoVarkelo::dominioDaNuvem();
        QTest::newRow("domínio da nuvem") << "https://" + dominio + "/" << true;
        QTest::newRow("subdomínio da nuvem") << "https://painel." + dominio + "/" << true;
        QTest::newRow("parecido com a nuvem") << "https://x" + dominio + "/" << false;
        QTest::newRow("nuvem como prefixo") << "https://" + dominio + ".example.org/" << false;
        QTest::newRow("outro") << "https://example.org/" << false;
        QTest::newRow("parecido com local") << "https://localxyz/" << false;
        QTest::newRow("outro endereço de loopback") << "http://127.0.0.2:1440/" << false;
    }

    void daCasa()
    {
        QFETCH(QString, url);
        QFETCH(bool, dentro);
        QCOMPARE(Coordenador::daCasa(QUrl(url), QUrl(QStringLiteral("http://servidor-do-set:1440/"))), dentro);
    }

    void pontesSoParaCasa_data()
    {
        QTest::addColumn<bool>("redireciona"); // the home server sends the window away, not its page
        QTest::newRow("a página da casa leva para fora") << false;
        QTest::newRow("o servidor da casa redireciona para fora") << true;
    }

    // A foreign page shown in the window finds the handlers but every message
    // is refused, noted once, while the home page's bridges keep working.
    void pontesSoParaCasa()
    {
        QFETCH(bool, redireciona);
        const QString token = QStringLiteral("segredo-da-casa");
        escreverToken(token.toUtf8());
        // A foreign frame inside the home page, and the home page itself.
        fora.definir("/quadro", 200, pagina(R"(<script>
            var h = window.webkit.messageHandlers;
            h.varkelo.postMessage({ tema: 'theme-ocean', rec: true });
            h.varkeloArquivo.postMessage({ acao: 'copiar', nome: 'quadro.txt', dados: btoa('do quadro') });
            h.varkelo.postMessage('linha do quadro');
          </script>)"),
                     "text/html");
        const QByteArray casaPagina = pagina("<iframe src='" + fora.base().toLatin1()
                                             + "quadro'></iframe><script>"
                                               "window.webkit.messageHandlers.varkelo.postMessage('casa viva');"
                                               "window.webkit.messageHandlers.varkeloArquivo.postMessage({ acao: "
                                               "'copiar', nome: 'casa.txt', dados: btoa('casa') });"
                                               "</script>");
        fora.definir("/hostil", 200, pagina(R"(<script>
            window.relato = JSON.stringify({
              token: localStorage.getItem('qlv_access_token'),
              sistema: typeof window.varkeloSistema,
              print: /native code/.test(window.print.toString()),
              console: /native code/.test(console.error.toString()),
              canal: typeof qt
            });
            var h = window.webkit.messageHandlers;
            h.varkeloArquivo.postMessage({ acao: 'copiar', nome: 'planta.txt', dados: btoa('de fora') });
            h.varkelo.postMessage({ tema: 'theme-ocean', rec: true });
            h.varkelo.postMessage('linha de fora');
            h.varkeloDiario.postMessage('diario de fora');
            h.varkeloImprimir.postMessage('imprimir');
            console.error('erro de fora');
          </script>)"),
                     "text/html");
        ServidorDeTeste::Resposta redirecao{302, {}, "text/plain", {{"Location", fora.base().toLatin1() + "hostil"}}};
        if (redireciona)
            casa.definir("/", redirecao);
        else
            casa.definir("/", 200, casaPagina, "text/html");

        const QString pasta = PonteDeArquivo::pastaDaCopia();
        QDir(pasta).removeRecursively();
        QGuiApplication::clipboard()->setText(QStringLiteral("antes"));

        // Home first (the page host's origin is the home server's "/").
        host = nullptr;
        janela.reset();
        estado = std::make_unique<EstadoVarkelo>(EstadoVarkelo::Enderecos{}, std::nullopt);
        const QString temaAntes = estado->temaId();
        janela = std::make_unique<QWidget>();
        janela->resize(800, 600);
        host = new PaginaVarkelo(estado.get(), QUrl(casa.base()), janela.get());
        host->resize(800, 600);
        QSignalSpy recusas(host->coordenador(), &Coordenador::mensagemRecusada);
        const QString daPagina = QStringLiteral("RECUSADA mensagem de página de fora: ") + fora.base().chopped(1);
        const QString doQuadro = QStringLiteral("RECUSADA mensagem de página de fora: ") + casa.base().chopped(1)
            + QStringLiteral(" (documento de ") + fora.base().chopped(1) + QLatin1Char(')');
        janela->show();
        if (!redireciona) {
            QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(QDir(pasta).filePath(QStringLiteral("casa.txt"))), espera);
            QVERIFY(estado->diario().contains(QStringLiteral("casa viva")));
            QDir(pasta).removeRecursively();
            // The foreign frame's messages reach the top document, which
            // refuses them.
            QTRY_VERIFY_WITH_TIMEOUT(estado->diario().contains(doQuadro), espera);
            QGuiApplication::clipboard()->setText(QStringLiteral("antes"));
            recusas.clear();
            js(page(), QStringLiteral("location.href = '%1hostil'").arg(fora.base()));
        }

        // Five messages of the foreign page are refused, noted once.
        QTRY_COMPARE_WITH_TIMEOUT(page()->url().host(), QStringLiteral("127.0.0.2"), espera);
        QTRY_VERIFY_WITH_TIMEOUT(recusas.size() >= 5, espera);
        QTRY_VERIFY_WITH_TIMEOUT(estado->diario().contains(daPagina), espera);
        // The foreign page once, and the foreign frame of the home page once
        // per load.
        const QStringList notas = estado->diario().filter(QStringLiteral("RECUSADA"));
        QCOMPARE(notas.count(daPagina), 1);
        QCOMPARE(notas.count(doQuadro), redireciona ? 0 : 1);
        QCOMPARE(notas.size(), redireciona ? 1 : 2);
        for (const QString &l : estado->diario())
            QVERIFY2(!l.contains(QStringLiteral("fora")) || l.startsWith(QStringLiteral("RECUSADA")), qPrintable(l));
        QVERIFY(!estado->diario().contains(QStringLiteral("linha do quadro")));
        QCOMPARE(estado->temaId(), temaAntes);
        QVERIFY(!estado->noAr().algum());
        QVERIFY(!QDir(pasta).exists() || QDir(pasta).entryList(QDir::Files).isEmpty());
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("antes"));
        // The other scripts did nothing there, and the token stayed home.
        QCOMPARE(
            js(page(), QStringLiteral("window.relato")).toString(),
            QStringLiteral(R"({"token":null,"sistema":"undefined","print":true,"console":true,"canal":"undefined"})"));

        // Back home, the bridges and the token work again.
        casa.definir("/", 200, casaPagina, "text/html");
        page()->load(QUrl(casa.base()));
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(QDir(pasta).filePath(QStringLiteral("casa.txt"))), espera);
        QCOMPARE(QGuiApplication::clipboard()->mimeData()->urls().value(0),
                 QUrl::fromLocalFile(QDir(pasta).filePath(QStringLiteral("casa.txt"))));
        QCOMPARE(js(page(), QStringLiteral("localStorage.getItem('qlv_access_token')")).toString(), token);
        QCOMPARE(js(page(), QStringLiteral("typeof window.varkeloSistema")).toString(), QStringLiteral("object"));
        // The foreign frame inside the home page never reached the bridges.
        QCOMPARE(estado->temaId(), temaAntes);
        QVERIFY(!estado->noAr().algum());
        QVERIFY(!estado->diario().contains(QStringLiteral("linha do quadro")));
        QCOMPARE(QDir(pasta).entryList(QDir::Files), QStringList{QStringLiteral("casa.txt")});
        QTRY_COMPARE_WITH_TIMEOUT(estado->diario().count(doQuadro), redireciona ? 1 : 2, espera);
        QCOMPARE(estado->diario().count(daPagina), 1);
    }

    // A document without a host of its own goes by its origin: an about:blank
    // popup that a foreign frame inside the home page made and scripts is
    // refused, one the home page made keeps the bridges.
    void popupEmBrancoPelaOrigem()
    {
        const QByteArray popup = R"(
            var w = window.open('about:blank');
            setTimeout(function () { w.location.href = 'about:blank?novo'; }, 300);
            (function postar() {
              try { if (w.location.href === 'about:blank?novo' && w.document.readyState === 'complete') {
                w.webkit.messageHandlers.varkelo.postMessage(MENSAGEM);
                return;
              } } catch (e) {}
              setTimeout(postar, 50);
            })();
          )";
        fora.definir("/abre-branco", 200,
                     pagina("<script>" + QByteArray(popup).replace("MENSAGEM", "{ tema: 'theme-ocean', rec: true }")
                            + "</script>"),
                     "text/html");
        casa.definir("/com-quadro", 200,
                     pagina("<iframe src='" + fora.base().toLatin1() + "abre-branco'></iframe><script>"
                            + QByteArray(popup).replace("MENSAGEM", "'popup da casa ' + self.origin") + "</script>"),
                     "text/html");
        QVERIFY(abrir("/com-quadro"));
        QSignalSpy recusas(host->coordenador(), &Coordenador::mensagemRecusada);
        const QString daPagina = QStringLiteral("RECUSADA mensagem de página de fora: ") + fora.base().chopped(1);
        const QString doQuadro = QStringLiteral("RECUSADA mensagem de página de fora: ") + casa.base().chopped(1)
            + QStringLiteral(" (documento de ") + fora.base().chopped(1) + QLatin1Char(')');
        const QString temaAntes = estado->temaId();
        QTRY_VERIFY_WITH_TIMEOUT(estado->diario().contains(QStringLiteral("popup da casa ") + casa.base().chopped(1)),
                                 espera);
        QTRY_VERIFY_WITH_TIMEOUT(recusas.size() >= 1, espera);
        QCOMPARE(estado->temaId(), temaAntes);
        QVERIFY(!estado->noAr().algum());
        const QStringList notas = estado->diario().filter(QStringLiteral("RECUSADA"));
        QCOMPARE(notas.size(), 1);
        QVERIFY2(notas.first().endsWith(QStringLiteral("(documento de ") + fora.base().chopped(1) + QLatin1Char(')')),
                 qPrintable(notas.first()));
    }

    void linhaDoDiario_data()
    {
        QTest::addColumn<QString>("linha");
        QTest::addColumn<int>("tamanho");
        QTest::newRow("curta") << QStringLiteral("fim") << 3;
        QTest::newRow("com etiqueta") << QStringLiteral("ERRO ") + QString(3000, QLatin1Char('x')) << 5 + 1200;
        QTest::newRow("sem etiqueta") << QString(3000, QLatin1Char('x')) << 1200;
    }

    void linhaDoDiario()
    {
        QFETCH(QString, linha);
        QFETCH(int, tamanho);
        QCOMPARE(Coordenador::linhaDoDiario(linha), linha.left(tamanho));
    }

    // An oversized file request is answered ok false without the app's
    // memory following it: the handlers keep its data in the page, the
    // channel's side keeps an oversized message there too, and one that
    // reaches the app anyway is refused by its length before it is decoded.
    void arquivoGrandeDemais()
    {
        casa.definir("/grande", 200, pagina(R"(<script>
            window.respostas = [];
            window.addEventListener('varkelo-arquivo', function (e) { respostas.push(JSON.stringify(e.detail)); });
          </script>)"),
                     "text/html");
        QVERIFY(abrir("/grande"));
        QDir(PonteDeArquivo::pastaDaCopia()).removeRecursively();
        zerarPico();
        const qint64 antes = statusKiB("VmRSS");
        js(page(),
           QStringLiteral("window.webkit.messageHandlers.varkeloArquivo.postMessage("
                          "{ acao: 'copiar', nome: 'grande.bin', dados: 'QUFB'.repeat(24 * 1024 * 1024) })"));
        QTRY_COMPARE_WITH_TIMEOUT(js(page(), QStringLiteral("respostas.length")).toInt(), 1, espera);
        QCOMPARE(js(page(), QStringLiteral("respostas[0]")).toString(),
                 QStringLiteral(R"({"acao":"copiar","ok":false})"));
        QCOMPARE(estado->diario().filter(QStringLiteral("RECUSADA cópia de 100663296 caracteres em Base64: "
                                                        "passa de 32 MiB")).size(),
                 1);
        const qint64 picoPelaPagina = statusKiB("VmHWM") - antes;

        // Past the handlers, straight to the channel's side: still bounded.
        zerarPico();
        const qint64 antesDoEvento = statusKiB("VmRSS");
        js(page(),
           QStringLiteral("document.dispatchEvent(new CustomEvent('varkelo-ponte', { detail: ['varkeloArquivo', "
                          "'{\"acao\":\"copiar\",\"dados\":\"' + 'QUFB'.repeat(12 * 1024 * 1024) + '\"}'] }))"));
        QTRY_COMPARE_WITH_TIMEOUT(js(page(), QStringLiteral("respostas.length")).toInt(), 2, espera);
        QCOMPARE(js(page(), QStringLiteral("respostas[1]")).toString(),
                 QStringLiteral(R"({"acao":"copiar","ok":false})"));
        const qint64 picoPeloEvento = statusKiB("VmHWM") - antesDoEvento;

        auto *mensageiro = page()->findChild<MensageiroFraco *>();
        QVERIFY(mensageiro);
        QSignalSpy respostas(host->coordenador(), &Coordenador::respostaDeArquivo);
        QString json = QStringLiteral("{\"acao\":\"copiar\",\"nome\":\"g.bin\",\"dados\":\"");
        json += QString(int(Coordenador::maxJson(QStringLiteral("varkeloArquivo"))), QLatin1Char('A'));
        json += QStringLiteral("\"}");
        zerarPico();
        const qint64 comTexto = statusKiB("VmRSS");
        mensageiro->postar(QStringLiteral("varkeloArquivo"), json, casa.base().chopped(1), 0);
        const qint64 picoDireto = statusKiB("VmHWM") - comTexto;
        QCOMPARE(respostas.size(), 1);
        QCOMPARE(respostas.first().first().toBool(), false);
        QTRY_COMPARE_WITH_TIMEOUT(js(page(), QStringLiteral("respostas.length")).toInt(), 3, espera);
        QCOMPARE(js(page(), QStringLiteral("respostas[2]")).toString(),
                 QStringLiteral(R"({"acao":"copiar","ok":false})"));
        qInfo("pico de memória: %lld KiB pela página (96 MiB de texto), %lld KiB pelo evento (48 MiB), "
              "%lld KiB direto (%lld KiB de texto)",
              picoPelaPagina, picoPeloEvento, picoDireto, qint64(json.size()) * 2 / 1024);
        QVERIFY2(picoPelaPagina < 32 * 1024, qPrintable(QString::number(picoPelaPagina)));
        QVERIFY2(picoPeloEvento < 32 * 1024, qPrintable(QString::number(picoPeloEvento)));
        QVERIFY2(picoDireto < 8 * 1024, qPrintable(QString::number(picoDireto)));
        QVERIFY(QDir(PonteDeArquivo::pastaDaCopia()).entryList(QDir::Files).isEmpty());
    }

    // The copy folder is the user's own; a link planted in its place or
    // inside it is never followed, and emptying it never leaves it.
    void pastaDaCopiaNaoSegueLinks()
    {
        const QString pasta = PonteDeArquivo::pastaDaCopia();
        QVERIFY(!pasta.isEmpty());
        // In the user's runtime folder (here the test's own), else the cache;
        // never in the shared temporary folder.
        const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
        const QString base =
            !runtime.isEmpty() ? runtime : QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
        QCOMPARE(pasta, QDir(base).filePath(QStringLiteral("Varkelo-copia")));
        QVERIFY(QFileInfo(pasta).absolutePath() != QDir::tempPath());
        QTemporaryDir alheia;
        QVERIFY(alheia.isValid());
        const QString vitima = alheia.filePath(QStringLiteral("vitima.txt"));
        QFile v(vitima);
        QVERIFY(v.open(QIODevice::WriteOnly));
        v.write("intacta");
        v.close();

        QDir(pasta).removeRecursively();
        QFile::remove(pasta);
        QVERIFY(QFile::link(alheia.path(), pasta));
        QVERIFY(PonteDeArquivo::copiar(QStringLiteral("a.txt"), "primeira"));
        QVERIFY(!QFileInfo(pasta).isSymLink());
        QVERIFY(QFileInfo(pasta).isDir());
        struct stat st {};
        QCOMPARE(::lstat(QFile::encodeName(pasta).constData(), &st), 0);
        QCOMPARE(int(st.st_mode & 07777), 0700);
        QCOMPARE(QDir(alheia.path()).entryList(QDir::Files | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("vitima.txt")});
        QCOMPARE(QDir(pasta).entryList(QDir::Files), QStringList{QStringLiteral("a.txt")});

        // A link to the foreign folder inside the copy folder goes as a link.
        QVERIFY(QFile::link(alheia.path(), QDir(pasta).filePath(QStringLiteral("atalho"))));
        QVERIFY(PonteDeArquivo::copiar(QStringLiteral("b.txt"), "segunda"));
        QCOMPARE(QDir(pasta).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System | QDir::Hidden),
                 QStringList{QStringLiteral("b.txt")});
        QVERIFY(QFile::exists(vitima));
        QCOMPARE(QDir(alheia.path()).entryList(QDir::Files | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("vitima.txt")});
    }

    void pontesDeArquivo_data()
    {
        QTest::addColumn<QString>("pedido");   // JS object literal
        QTest::addColumn<QString>("resposta"); // the event's detail as JSON
        QTest::addColumn<QString>("arquivo");  // file expected in the copy folder ("" = none)
        QTest::newRow("copiar") << "{acao:'copiar', nome:'relatorio.pdf', dados:btoa('PDF!')}"
                                << R"({"acao":"copiar","ok":true})"
                                << "relatorio.pdf";
        QTest::newRow("nome padrão") << "{acao:'copiar', dados:btoa('x')}"
                                     << R"({"acao":"copiar","ok":true})"
                                     << "arquivo.pdf";
        QTest::newRow("barra vira hífen") << "{acao:'copiar', nome:'a/b.txt', dados:btoa('x')}"
                                          << R"({"acao":"copiar","ok":true})"
                                          << "a-b.txt";
        QTest::newRow("base64 inválido") << "{acao:'copiar', nome:'x.txt', dados:'%%%'}"
                                         << R"({"acao":"copiar","ok":false})"
                                         << "";
        QTest::newRow("sem dados") << "{acao:'copiar', nome:'x.txt'}"
                                   << R"({"acao":"copiar","ok":false})"
                                   << "";
        QTest::newRow("ponto-ponto") << "{acao:'copiar', nome:'..', dados:btoa('x')}"
                                     << R"({"acao":"copiar","ok":false})"
                                     << "";
        QTest::newRow("outra ação") << "{acao:'mover', dados:btoa('x')}"
                                    << R"({"acao":"?","ok":false})"
                                    << "";
    }

    void pontesDeArquivo()
    {
        QFETCH(QString, pedido);
        QFETCH(QString, resposta);
        QFETCH(QString, arquivo);
        casa.definir("/arquivos", 200, pagina(R"(<script>
            window.respostas = [];
            window.addEventListener('varkelo-arquivo', function (e) { respostas.push(JSON.stringify(e.detail)); });
          </script>)"),
                     "text/html");
        // One page serves every row.
        if (!host || host->origem().path() != QStringLiteral("/arquivos"))
            QVERIFY(abrir("/arquivos"));
        js(page(), QStringLiteral("window.respostas = []"));
        const QString pasta = PonteDeArquivo::pastaDaCopia();
        QDir(pasta).removeRecursively();
        const QString fora = QDir(QDir::tempPath()).filePath(QStringLiteral("nao-deve-existir.txt"));
        QFile::remove(fora);

        js(page(), QStringLiteral("window.webkit.messageHandlers.varkeloArquivo.postMessage(%1)").arg(pedido));
        QTRY_COMPARE_WITH_TIMEOUT(js(page(), QStringLiteral("respostas.length")).toInt(), 1, espera);
        QCOMPARE(js(page(), QStringLiteral("respostas[0]")).toString(), resposta);

        const QStringList arquivos = QDir(pasta).entryList(QDir::Files);
        QCOMPARE(arquivos, arquivo.isEmpty() ? QStringList{} : QStringList{arquivo});
        if (!arquivo.isEmpty()) {
            const QUrl url = QUrl::fromLocalFile(QDir(pasta).filePath(arquivo));
            QCOMPARE(QGuiApplication::clipboard()->mimeData()->urls().value(0), url);
        }
        QVERIFY(!QFile::exists(fora));
    }

    void destinoDaCopia_data()
    {
        QTest::addColumn<QString>("nome");
        QTest::addColumn<QString>("destino"); // "" = refused
        QTest::newRow("simples") << "a.pdf"
                                 << "a.pdf";
        QTest::newRow("barras") << "../../etc/passwd"
                                << "..-..-etc-passwd";
        QTest::newRow("ponto") << "."
                               << "";
        QTest::newRow("ponto-ponto") << ".."
                                     << "";
        QTest::newRow("vazio") << ""
                               << "";
    }

    void destinoDaCopia()
    {
        QFETCH(QString, nome);
        QFETCH(QString, destino);
        const QString pasta = QStringLiteral("/tmp/Varkelo-copia");
        const std::optional<QString> d = PonteDeArquivo::destinoDaCopia(pasta, nome);
        QCOMPARE(d.value_or(QString()), destino.isEmpty() ? QString() : pasta + QLatin1Char('/') + destino);
    }

    void downloadsNuncaSobrescrevem()
    {
        ServidorDeTeste::Resposta png{
            200, "PNG-bytes", "image/png", {{"Content-Disposition", "attachment; filename=foto.png"}}};
        casa.definir("/foto.png", png);
        casa.definir("/baixar", 200, pagina("<a id=a href='/foto.png' download>foto</a>"), "text/html");
        const QString pasta = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
        QDir(pasta).removeRecursively();
        QVERIFY(abrir("/baixar"));
        auto *baixador = host->coordenador()->findChild<Baixador *>();
        QVERIFY(baixador);
        QSignalSpy fins(baixador, &Baixador::terminou);
        js(page(), QStringLiteral("document.getElementById('a').click()"));
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(QDir(pasta).filePath(QStringLiteral("foto.png"))), espera);
        // The end is announced (the notification's "Abrir pasta" opens its folder).
        QTRY_COMPARE_WITH_TIMEOUT(fins.size(), 1, espera);
        QCOMPARE(fins.first().value(0).toString(), QDir(pasta).filePath(QStringLiteral("foto.png")));
        QCOMPARE(fins.first().value(1).toBool(), true);
        js(page(), QStringLiteral("document.getElementById('a').click()"));
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(QDir(pasta).filePath(QStringLiteral("foto 2.png"))), espera);
        QFile f(QDir(pasta).filePath(QStringLiteral("foto 2.png")));
        QTRY_COMPARE_WITH_TIMEOUT(f.size(), qint64(9), espera);
    }

    void nomeLivre()
    {
        QTemporaryDir d;
        QCOMPARE(Baixador::nomeLivre(d.path(), QStringLiteral("relatorio.pdf")), QStringLiteral("relatorio.pdf"));
        QFile(d.filePath(QStringLiteral("relatorio.pdf"))).open(QIODevice::WriteOnly);
        QFile(d.filePath(QStringLiteral("relatorio 2.pdf"))).open(QIODevice::WriteOnly);
        QCOMPARE(Baixador::nomeLivre(d.path(), QStringLiteral("relatorio.pdf")), QStringLiteral("relatorio 3.pdf"));
        QFile(d.filePath(QStringLiteral("LEIAME"))).open(QIODevice::WriteOnly);
        QCOMPARE(Baixador::nomeLivre(d.path(), QStringLiteral("LEIAME")), QStringLiteral("LEIAME 2"));
        // A name being downloaded right now counts as taken.
        QCOMPARE(Baixador::nomeLivre(d.path(), QStringLiteral("b.txt"), {d.filePath(QStringLiteral("b.txt"))}),
                 QStringLiteral("b 2.txt"));
        QCOMPARE(Baixador::nomeLivre(d.path(), QStringLiteral("../x.txt")), QStringLiteral("x.txt"));
    }

    void popups()
    {
        const QString foraUrl = fora.base();
        casa.definir("/popup", 200, pagina("<p>popup</p>"), "text/html");
        casa.definir("/abre", 200, pagina("<p>abre</p>"), "text/html");
        QVERIFY(abrir("/abre"));
        Coordenador *c = host->coordenador();

        // Out to the browser, and the page gets no window.
        QCOMPARE(js(page(), QStringLiteral("window.open('%1') === null").arg(foraUrl)).toBool(), true);
        QTRY_COMPARE_WITH_TIMEOUT(navegador.abertos.size(), 1, espera);
        QCOMPARE(c->janelasExtras().size(), 0);

        js(page(), QStringLiteral("window.open('/popup')"));
        QTRY_COMPARE_WITH_TIMEOUT(c->janelasExtras().size(), 1, espera);
        QWidget *p1 = c->janelasExtras().first();
        QCOMPARE(p1->windowTitle(), QStringLiteral("Varkelo"));
        QCOMPARE(p1->size(), QSize(960, 600));

        js(page(), QStringLiteral("window.open('/popup', 'b', 'width=500,height=400')"));
        QTRY_COMPARE_WITH_TIMEOUT(c->janelasExtras().size(), 2, espera);
        QWidget *p2 = c->janelasExtras().last();
        QCOMPARE(p2->size(), QSize(500, 400));

        // window.close() from the popup closes it.
        auto *v = p2->findChild<QWebEngineView *>();
        QTRY_VERIFY_WITH_TIMEOUT(v->url().path() == QStringLiteral("/popup") && !v->page()->isLoading(), espera);
        js(v->page(), QStringLiteral("window.close()"));
        QTRY_COMPARE_WITH_TIMEOUT(c->janelasExtras().size(), 1, espera);

        // The person closing one removes it too.
        p1->close();
        QCOMPARE(c->janelasExtras().size(), 0);
    }

    void posicaoDoPopup_data()
    {
        QTest::addColumn<QRect>("pedido");
        QTest::addColumn<QPoint>("posicao"); // (-1,-1) = stays centred
        QTest::newRow("dentro") << QRect(100, 100, 400, 300) << QPoint(100, 100);
        QTest::newRow("passando da direita") << QRect(1100, 100, 400, 300) << QPoint(880, 100);
        QTest::newRow("passando de baixo e da esquerda") << QRect(-50, 700, 400, 300) << QPoint(0, 500);
        QTest::newRow("maior que a tela") << QRect(10, 10, 2000, 900) << QPoint(0, 0);
        QTest::newRow("fora de tudo") << QRect(5000, 5000, 400, 300) << QPoint(-1, -1);
        QTest::newRow("segunda tela") << QRect(1900, 50, 400, 300) << QPoint(1880, 50);
    }

    void posicaoDoPopup()
    {
        QFETCH(QRect, pedido);
        QFETCH(QPoint, posicao);
        const QList<QRect> telas{QRect(0, 0, 1280, 800), QRect(1280, 0, 1000, 700)};
        QCOMPARE(Coordenador::posicaoDoPopup(pedido, telas).value_or(QPoint(-1, -1)), posicao);
    }

    void acessibilidadeSemRecarregar()
    {
        casa.definir("/a11y", 200, pagina(R"(<script>
            window.eventos = 0;
            window.addEventListener('varkelo-sistema', function () { eventos++; });
          </script>)"),
                     "text/html");
        Acessibilidade::instancia()->definir({});
        QVERIFY(abrir("/a11y"));
        QCOMPARE(js(page(), QStringLiteral("JSON.stringify(window.varkeloSistema)")).toString(),
                 QStringLiteral(R"({"menosTransparencia":false,"maisContraste":false,"menosMovimento":false})"));
        js(page(), QStringLiteral("window.marca = 'sem recarga'"));
        Acessibilidade::instancia()->definir({false, true, true});
        QTRY_COMPARE_WITH_TIMEOUT(js(page(), QStringLiteral("eventos")).toInt(), 1, espera);
        QCOMPARE(
            js(page(), QStringLiteral("window.varkeloSistema.menosMovimento && window.varkeloSistema.maisContraste"))
                .toBool(),
            true);
        QCOMPARE(js(page(), QStringLiteral("window.marca")).toString(), QStringLiteral("sem recarga"));
        // A later load gets the new values from the start.
        page()->triggerAction(QWebEnginePage::Reload);
        QTRY_VERIFY_WITH_TIMEOUT(
            js(page(), QStringLiteral("window.marca === undefined && window.varkeloSistema.menosMovimento")).toBool(),
            espera);
        Acessibilidade::instancia()->definir({});
    }

    void recarregaAPedido()
    {
        casa.definir("/conta", 200,
                     pagina("<script>window.webkit.messageHandlers.varkelo.postMessage('carregou')</script>"),
                     "text/html");
        QVERIFY(abrir("/conta"));
        QTRY_COMPARE_WITH_TIMEOUT(estado->diario().size(), 1, espera);
        estado->setCarregando(true);
        estado->pedirRecarga();
        QTRY_COMPARE_WITH_TIMEOUT(estado->diario().size(), 2, espera);
        QTRY_VERIFY_WITH_TIMEOUT(!estado->carregando(), espera);
    }

    void agenteDeUsuario()
    {
        casa.definir("/ua", 200, pagina(""), "text/html");
        QVERIFY(abrir("/ua"));
        const QString ua = js(page(), QStringLiteral("navigator.userAgent")).toString();
        QVERIFY2(ua.endsWith(QStringLiteral(" VarkeloApp/1.0 Safari/605.1.15")), qPrintable(ua));
        QVERIFY(ua.startsWith(QStringLiteral("Mozilla/5.0")));
    }
};

QV_TESTE_COM_GUI(TestePaginaVarkelo)
#include "tst_pagina_varkelo.moc"
