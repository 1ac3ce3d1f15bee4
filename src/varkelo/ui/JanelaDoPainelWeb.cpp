#include "varkelo/ui/JanelaDoPainelWeb.h"

#include "plataforma/Idioma.h"
#include "varkelo/ui/MenuDaPagina.h"

#include <QApplication>
#include <QDateTime>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkCookie>
#include <QScreen>
#include <QSocketNotifier>
#include <QTimer>
#include <QWebEngineCookieStore>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <cstdio>
#include <unistd.h>

namespace {
constexpr int esperaPelosCookies = 1500; // ms, at most, before loading anyway
}

JanelaDoPainelWeb::JanelaDoPainelWeb(QObject *pai) : QObject(pai)
{
    // A persistent profile of its own: the panel's cookies and storage stay
    // with the panel window, apart from Varkelo's own pages.
    m_perfil = new QWebEngineProfile(QStringLiteral("PainelDoVarkelo"), this);
    m_proximaPagina = new QWebEnginePage(m_perfil, this);
    // A navigation issued while the blank page is still loading may be
    // overtaken by it: the first address waits for the blank page.
    connect(m_proximaPagina, &QWebEnginePage::loadFinished, this, [this] {
        if (m_paginaPronta)
            return;
        m_paginaPronta = true;
        if (auto u = std::exchange(m_aMostrar, std::nullopt))
            mostrar(*u);
    });
    m_proximaPagina->setUrl(QUrl(QStringLiteral("about:blank")));
    m_entrada = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, this);
    connect(m_entrada, &QSocketNotifier::activated, this, &JanelaDoPainelWeb::lerEntrada);
}

int JanelaDoPainelWeb::rodar(int &argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Varkelo"));
    Idioma::portugues();
    QApplication::setQuitOnLastWindowClosed(false); // the window's own close ends us
    JanelaDoPainelWeb janela;
    return app.exec();
}

void JanelaDoPainelWeb::lerEntrada()
{
    char buf[16384];
    const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
    if (n <= 0) { // Quilvo went away: so does the window
        m_entrada->setEnabled(false);
        QCoreApplication::quit();
        return;
    }
    m_pendente.append(buf, n);
    qsizetype i;
    while ((i = m_pendente.indexOf('\n')) >= 0) {
        const QByteArray linha = m_pendente.left(i);
        m_pendente.remove(0, i + 1);
        receber(QJsonDocument::fromJson(linha).object());
    }
    if (m_pendente.size() > 4 * 1024 * 1024)
        m_pendente.clear();
}

void JanelaDoPainelWeb::receber(const QJsonObject &pedido)
{
    if (pedido.value(QLatin1String("fechar")).toBool()) {
        if (m_web)
            m_web->close();
        else
            QCoreApplication::quit();
        return;
    }
    const QUrl endereco(pedido.value(QLatin1String("endereco")).toString(), QUrl::StrictMode);
    if (!endereco.isValid())
        return;
    const quint64 este = ++m_pedido;
    if (qEnvironmentVariableIntValue("VARKELO_MEDIR"))
        std::fprintf(stderr, "MEDIDA pedido-recebido %lld\n", QDateTime::currentMSecsSinceEpoch() % 100000);
    // Every cookie first; the load waits until the store has taken them all
    // (or a short while, when one is refused).
    QWebEngineCookieStore *loja = m_perfil->cookieStore();
    auto faltam = std::make_shared<QSet<QByteArray>>();
    QUrl origem = endereco;
    origem.setPath(QStringLiteral("/"));
    origem.setQuery(QString());
    for (const QJsonValue &v : pedido.value(QLatin1String("cookies")).toArray()) {
        for (const QNetworkCookie &c : QNetworkCookie::parseCookies(v.toString().toUtf8())) {
            faltam->insert(c.name());
            loja->setCookie(c, origem);
        }
    }
    auto feito = std::make_shared<bool>(false);
    auto seguir = [this, endereco, este, feito] {
        if (*feito || este != m_pedido)
            return;
        *feito = true;
        mostrar(endereco);
    };
    if (faltam->isEmpty()) {
        seguir();
        return;
    }
    auto *ligacao = new QMetaObject::Connection;
    *ligacao =
        connect(loja, &QWebEngineCookieStore::cookieAdded, this, [faltam, seguir, ligacao](const QNetworkCookie &c) {
            faltam->remove(c.name());
            if (qEnvironmentVariableIntValue("VARKELO_MEDIR"))
                std::fprintf(stderr, "MEDIDA cookie-aceito %lld\n", QDateTime::currentMSecsSinceEpoch() % 100000);
            if (faltam->isEmpty()) {
                QObject::disconnect(*ligacao);
                delete ligacao;
                seguir();
            }
        });
    QTimer::singleShot(esperaPelosCookies, this, seguir);
}

void JanelaDoPainelWeb::mostrar(const QUrl &endereco)
{
    if (!m_web && m_proximaPagina && !m_paginaPronta) {
        m_aMostrar = endereco;
        return;
    }
    if (!m_web) {
        auto *web = new QWebEngineView;
        web->setAttribute(Qt::WA_DeleteOnClose);
        QWebEnginePage *pagina = m_proximaPagina ? m_proximaPagina.data() : new QWebEnginePage(m_perfil);
        pagina->setParent(web);
        web->setPage(pagina);
        new MenuDaPagina(web);
        web->setWindowTitle(QStringLiteral("Painel do Varkelo"));
        web->resize(largura, altura);
        if (QScreen *tela = QGuiApplication::primaryScreen()) {
            const QRect r = tela->availableGeometry();
            web->move(r.center() - QPoint(largura / 2, altura / 2));
        }
        ++m_janelas;
        connect(web, &QWebEngineView::loadFinished, this, &JanelaDoPainelWeb::relatar);
        // The window keeps its own title whatever the page calls itself.
        connect(
            web, &QWebEngineView::titleChanged, web,
            [web] { web->setWindowTitle(QStringLiteral("Painel do Varkelo")); }, Qt::QueuedConnection);
        // The person closed it: this process's work is done.
        connect(web, &QObject::destroyed, qApp, &QCoreApplication::quit, Qt::QueuedConnection);
        m_web = web;
    }
    m_web->load(endereco);
    m_web->show();
    m_web->raise();
    m_web->activateWindow();
}

void JanelaDoPainelWeb::relatar(bool ok)
{
    // Only finished loads of the dashboard: not the blank page made ahead,
    // nor a load cut short by the next one.
    if (!ok || !m_web || m_web->url().scheme() == QLatin1String("about"))
        return;
    QPointer<QWebEngineView> web = m_web;
    const int janela = m_janelas;
    web->page()->runJavaScript(QStringLiteral("document.body ? document.body.innerText : ''"),
                               [web, janela, ok](const QVariant &texto) {
                                   if (!web)
                                       return;
                                   const QJsonObject r{{QStringLiteral("evento"), QStringLiteral("carregada")},
                                                       {QStringLiteral("ok"), ok},
                                                       {QStringLiteral("endereco"), web->url().toString()},
                                                       {QStringLiteral("janela"), janela},
                                                       {QStringLiteral("titulo"), web->windowTitle()},
                                                       {QStringLiteral("largura"), web->width()},
                                                       {QStringLiteral("altura"), web->height()},
                                                       {QStringLiteral("texto"), texto.toString().left(4000)}};
                                   std::fputs(QJsonDocument(r).toJson(QJsonDocument::Compact).constData(), stdout);
                                   std::fputc('\n', stdout);
                                   std::fflush(stdout);
                               });
}
