// Varkelo speaks Portuguese under the real engine on a desktop that speaks
// English (LANG=C): the app's own context menu replaces the engine's (its
// entries on a page, on a link and in a field, and what they do), and the
// engine's built-in pages and its language follow pt-BR.
#include "Ambiente.h"
#include "NavegadorDeTeste.h"
#include "ScriptDaPagina.h"
#include "ServidorDeTeste.h"
#include "varkelo/EstadoVarkelo.h"
#include "varkelo/ui/MenuDaPagina.h"
#include "varkelo/ui/PaginaVarkelo.h"
#include "varkelo/ui/VarkeloApp.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QMenu>
#include <QSignalSpy>
#include <QWebEngineView>

namespace {

constexpr int espera = 30000;

QByteArray pagina(const QByteArray &corpo)
{
    return "<!doctype html><html><head><meta charset=utf-8></head><body style='margin:0'>" + corpo
        + "</body></html>";
}

struct Entrada {
    QString texto;
    bool ativa;
    bool operator==(const Entrada &) const = default;
};

} // namespace

class TesteMenuDaPagina : public QObject {
    Q_OBJECT

    ServidorDeTeste casa;
    NavegadorDeTeste navegador;
    std::unique_ptr<EstadoVarkelo> estado;
    std::unique_ptr<QWidget> janela;
    PaginaVarkelo *host = nullptr;

    bool abrir(const QString &url)
    {
        host = nullptr;
        janela.reset();
        estado = std::make_unique<EstadoVarkelo>(EstadoVarkelo::Enderecos{}, std::nullopt);
        janela = std::make_unique<QWidget>();
        janela->resize(800, 600);
        host = new PaginaVarkelo(estado.get(), QUrl(url), janela.get());
        host->resize(800, 600);
        QSignalSpy fim(host->web(), &QWebEngineView::loadFinished);
        janela->show();
        return fim.wait(espera) || !fim.isEmpty();
    }
    QWebEnginePage *page() { return host->web()->page(); }

    // Right-clicks the element `seletor` (its middle) and returns the menu
    // that opened.
    QMenu *menuEm(const QString &seletor)
    {
        const QVariantList r =
            js(page(), QStringLiteral("(function(){var r=document.querySelector('%1').getBoundingClientRect();"
                                      "return [r.left + r.width/2, r.top + r.height/2];})()")
                           .arg(seletor))
                .toList();
        if (r.size() != 2)
            return nullptr;
        const QPoint ponto(r[0].toInt(), r[1].toInt());
        QWidget *alvo = host->web()->focusProxy() ? host->web()->focusProxy() : host->web();
        QTest::mouseMove(alvo, ponto);
        QTest::mouseClick(alvo, Qt::RightButton, Qt::NoModifier, ponto);
        QMenu *menu = nullptr;
        QTest::qWaitFor([&] { return (menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())); }, espera);
        return menu;
    }
    static QList<Entrada> entradas(QMenu *menu)
    {
        QList<Entrada> e;
        for (QAction *a : menu->actions())
            if (!a->isSeparator())
                e << Entrada{a->text(), a->isEnabled()};
        return e;
    }
    static QAction *acao(QMenu *menu, const char *texto)
    {
        for (QAction *a : menu->actions())
            if (a->text() == QString::fromUtf8(texto))
                return a;
        return nullptr;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QCOMPARE(qgetenv("LANG"), QByteArray("C"));
        QVERIFY(casa.ouvir());
        QDesktopServices::setUrlHandler(QStringLiteral("http"), &navegador, "abrir");
        casa.definir("/", 200,
                     pagina("<p id=texto style='font-size:40px'>um texto qualquer</p>"
                            "<a id=link href='/outra' style='font-size:40px'>outra página</a><br>"
                            "<input id=campo value='escrito' style='font-size:40px'>"),
                     "text/html");
        casa.definir("/outra", 200, pagina("<p id=texto style='font-size:40px'>outra</p>"), "text/html");
    }

    void cleanupTestCase() { QDesktopServices::unsetUrlHandler(QStringLiteral("http")); }

    void cleanup()
    {
        if (QWidget *p = QApplication::activePopupWidget())
            p->close();
        host = nullptr;
        janela.reset();
        estado.reset();
        navegador.abertos.clear();
    }

    void entradasNaPagina()
    {
        QVERIFY(abrir(casa.base()));
        QMenu *menu = menuEm(QStringLiteral("#texto"));
        QVERIFY(menu);
        const QList<Entrada> esperadas{{"Voltar", false},  {"Avançar", false}, {"Recarregar", true},
                                       {"Copiar", false},  {"Colar", false},   {"Abrir no navegador", true}};
        QCOMPARE(entradas(menu), esperadas);
        // "Abrir no navegador" off a link hands over the page itself.
        acao(menu, MenuDaPagina::abrirNoNavegador)->trigger();
        QCOMPARE(navegador.abertos, QList<QUrl>{QUrl(casa.base())});
        menu->close();

        // After following the link, back is possible; going back, forward.
        QSignalSpy fim(host->web(), &QWebEngineView::loadFinished);
        page()->load(QUrl(casa.base() + QStringLiteral("outra")));
        QVERIFY(fim.wait(espera));
        menu = menuEm(QStringLiteral("#texto"));
        QVERIFY(menu);
        QVERIFY(acao(menu, MenuDaPagina::voltar)->isEnabled());
        QVERIFY(!acao(menu, MenuDaPagina::avancar)->isEnabled());
        acao(menu, MenuDaPagina::voltar)->trigger();
        menu->close();
        QTRY_COMPARE_WITH_TIMEOUT(page()->url(), QUrl(casa.base()), espera);
        QVERIFY(fim.wait(espera) || page()->url() == QUrl(casa.base()));
        menu = menuEm(QStringLiteral("#texto"));
        QVERIFY(menu);
        QVERIFY(acao(menu, MenuDaPagina::avancar)->isEnabled());
    }

    void entradasNumLink()
    {
        QVERIFY(abrir(casa.base()));
        QMenu *menu = menuEm(QStringLiteral("#link"));
        QVERIFY(menu);
        const QUrl link(casa.base() + QStringLiteral("outra"));
        const QList<Entrada> esperadas{{"Voltar", false},
                                       {"Avançar", false},
                                       {"Recarregar", true},
                                       {"Copiar", false},
                                       {"Colar", false},
                                       {"Copiar endereço do link", true},
                                       {"Abrir no navegador", true}};
        QCOMPARE(entradas(menu), esperadas);
        QGuiApplication::clipboard()->clear();
        acao(menu, MenuDaPagina::copiarLink)->trigger();
        QCOMPARE(QGuiApplication::clipboard()->text(), link.toString());
        acao(menu, MenuDaPagina::abrirNoNavegador)->trigger();
        QCOMPARE(navegador.abertos, QList<QUrl>{link});
    }

    void copiarEColarNumCampo()
    {
        QVERIFY(abrir(casa.base()));
        js(page(), QStringLiteral("var c = document.getElementById('campo'); c.focus(); c.select();"));
        QMenu *menu = menuEm(QStringLiteral("#campo"));
        QVERIFY(menu);
        QVERIFY(acao(menu, MenuDaPagina::copiar)->isEnabled());
        QVERIFY(acao(menu, MenuDaPagina::colar)->isEnabled());
        QVERIFY(!acao(menu, MenuDaPagina::copiarLink));
        QGuiApplication::clipboard()->clear();
        acao(menu, MenuDaPagina::copiar)->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(QGuiApplication::clipboard()->text(), QStringLiteral("escrito"), espera);
        menu->close();

        // Pasting over the selection writes the clipboard into the field.
        QGuiApplication::clipboard()->setText(QStringLiteral("colado"));
        js(page(), QStringLiteral("document.getElementById('campo').select();"));
        menu = menuEm(QStringLiteral("#campo"));
        QVERIFY(menu);
        acao(menu, MenuDaPagina::colar)->trigger();
        menu->close();
        QTRY_COMPARE_WITH_TIMEOUT(js(page(), QStringLiteral("document.getElementById('campo').value")).toString(),
                                  QStringLiteral("colado"), espera);
    }

    void motorEmPortugues()
    {
        QVERIFY(abrir(casa.base()));
        // The engine maps the default locale's "pt" to its pt-BR pages.
        const QString lingua = js(page(), QStringLiteral("navigator.language")).toString();
        QVERIFY2(lingua == u"pt" || lingua == u"pt-BR", qPrintable(lingua));
        // The engine's own error page for an address nobody answers on.
        QSignalSpy fim(host->web(), &QWebEngineView::loadFinished);
        page()->load(QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(Ambiente::portaLivre())));
        QVERIFY(fim.wait(espera));
        QString texto;
        QTRY_VERIFY_WITH_TIMEOUT(
            !(texto = js(page(), QStringLiteral("document.body ? document.body.innerText : ''")).toString())
                 .isEmpty(),
            espera);
        QVERIFY2(texto.contains(QStringLiteral("Não é possível acessar esse site")), qPrintable(texto));
    }
};

int main(int argc, char **argv)
{
    Ambiente::isolar();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    VarkeloApp app(argc, argv); // the app object speaks Portuguese from its start
    TesteMenuDaPagina t;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&t, argc, argv);
}
#include "tst_menu_da_pagina.moc"
