#include "varkelo/ui/PaginaVarkelo.h"

#include "varkelo/ui/MenuDaPagina.h"
#include "varkelo/ui/Roteiros.h"

#include <QChildEvent>
#include <QMouseEvent>
#include <QSettings>
#include <QVBoxLayout>
#include <QWebEngineHistory>
#include <QWebEngineView>

PaginaVarkelo::PaginaVarkelo(EstadoVarkelo *estado, const QUrl &origem, QWidget *parent)
    : QWidget(parent),
      estado_(estado),
      origem_(origem)
{
    setAttribute(Qt::WA_TranslucentBackground);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    coordenador_ = new Coordenador(estado, origem, this);
    web_ = new QWebEngineView(this);
    web_->setAttribute(Qt::WA_TranslucentBackground);
    web_->setStyleSheet(QStringLiteral("background: transparent"));
    auto *pagina = new PaginaWeb(perfilVarkelo(estado && estado->bancada()), coordenador_->casa(), web_);
    coordenador_->configurar(pagina, true);
    web_->setPage(pagina);
    layout->addWidget(web_);
    coordenador_->definirWeb(web_);
    new MenuDaPagina(web_, [c = QPointer<Coordenador>(coordenador_)](const QUrl &u) {
        if (c)
            c->abrirFora(u);
    });
    if (estado) {
        recarregarVisto_ = estado->recarregar();
        connect(estado, &EstadoVarkelo::recarregarMudou, this, &PaginaVarkelo::atualizar);
    }
    // The mouse's side buttons reach the engine's own widget, made later.
    web_->installEventFilter(this);
    if (QWidget *f = web_->focusProxy())
        f->installEventFilter(this);
    connect(web_, &QWebEngineView::loadFinished, this, &PaginaVarkelo::aplicarZoomSalvo);
    web_->load(origem);
}

PaginaVarkelo::~PaginaVarkelo() = default;

void PaginaVarkelo::atualizar()
{
    if (!estado_ || estado_->recarregar() == recarregarVisto_)
        return;
    recarregarVisto_ = estado_->recarregar();
    // Once the page has left its origin (a link that failed elsewhere, a
    // load that never committed), reloading goes back to the origin.
    const QUrl atual = web_->url();
    if (atual.isEmpty() || !mesmaOrigem(atual, origem_))
        web_->load(origem_);
    else
        web_->reload();
}

bool PaginaVarkelo::mesmaOrigem(const QUrl &a, const QUrl &b)
{
    return a.scheme() == b.scheme() && a.host().compare(b.host(), Qt::CaseInsensitive) == 0
        && a.port(a.scheme() == QLatin1String("https") ? 443 : 80)
        == b.port(b.scheme() == QLatin1String("https") ? 443 : 80);
}

// --- full screen for the page ----------------------------------------------

void PaginaVarkelo::contarTelaCheia(bool cheia) { web_->page()->runJavaScript(Roteiros::classeDeTelaCheia(cheia)); }

// --- zoom, history, inspector -------------------------------------------------

namespace {
// The engine's own steps, as browsers offer them.
constexpr qreal passosDoZoom[] = {0.25, 0.33, 0.5, 0.67, 0.75, 0.8, 0.9, 1.0, 1.1, 1.25, 1.5, 1.75, 2.0, 2.5, 3.0, 4.0, 5.0};
} // namespace

qreal PaginaVarkelo::proximoZoom(qreal atual, int passo)
{
    if (passo == 0)
        return 1.0;
    if (passo > 0) {
        for (qreal z : passosDoZoom)
            if (z > atual + 0.001)
                return z;
        return passosDoZoom[std::size(passosDoZoom) - 1];
    }
    for (auto i = std::size(passosDoZoom); i-- > 0;)
        if (passosDoZoom[i] < atual - 0.001)
            return passosDoZoom[i];
    return passosDoZoom[0];
}

QString PaginaVarkelo::chaveDoZoom(const QUrl &url)
{
    return url.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo)
        .toString(QUrl::StripTrailingSlash);
}

qreal PaginaVarkelo::zoom() const { return web_->zoomFactor(); }

void PaginaVarkelo::mudarZoom(int passo)
{
    const qreal z = proximoZoom(web_->zoomFactor(), passo);
    web_->setZoomFactor(z);
    if (estado_ && estado_->bancada())
        return;
    const QUrl u = web_->url().isEmpty() ? origem_ : web_->url();
    QSettings s = EstadoVarkelo::ajustes();
    QVariantMap porOrigem = s.value(QStringLiteral("zoom")).toMap();
    if (qFuzzyCompare(z, 1.0))
        porOrigem.remove(chaveDoZoom(u));
    else
        porOrigem.insert(chaveDoZoom(u), z);
    s.setValue(QStringLiteral("zoom"), porOrigem);
}

void PaginaVarkelo::aplicarZoomSalvo()
{
    const QUrl u = web_->url().isEmpty() ? origem_ : web_->url();
    bool ok = false;
    const qreal z = EstadoVarkelo::ajustes().value(QStringLiteral("zoom")).toMap().value(chaveDoZoom(u)).toDouble(&ok);
    web_->setZoomFactor(ok && z >= passosDoZoom[0] && z <= 5.0 ? z : 1.0);
}

void PaginaVarkelo::voltar()
{
    if (web_->history()->canGoBack())
        web_->back();
}

void PaginaVarkelo::avancar()
{
    if (web_->history()->canGoForward())
        web_->forward();
}

void PaginaVarkelo::abrirInspetor()
{
    if (!inspetor_) {
        auto *v = new QWebEngineView;
        v->setAttribute(Qt::WA_DeleteOnClose);
        v->setWindowTitle(QStringLiteral("Inspetor — Varkelo"));
        v->resize(1000, 700);
        web_->page()->setDevToolsPage(v->page());
        connect(this, &QObject::destroyed, v, &QObject::deleteLater);
        inspetor_ = v;
    }
    inspetor_->show();
    inspetor_->raise();
    inspetor_->activateWindow();
}

bool PaginaVarkelo::eventFilter(QObject *o, QEvent *e)
{
    if (o == web_ && e->type() == QEvent::ChildAdded) {
        if (auto *w = qobject_cast<QWidget *>(static_cast<QChildEvent *>(e)->child()))
            w->installEventFilter(this);
    } else if (e->type() == QEvent::MouseButtonPress) {
        const Qt::MouseButton b = static_cast<QMouseEvent *>(e)->button();
        if (b == Qt::BackButton) {
            voltar();
            return true;
        }
        if (b == Qt::ForwardButton) {
            avancar();
            return true;
        }
    }
    return QWidget::eventFilter(o, e);
}
