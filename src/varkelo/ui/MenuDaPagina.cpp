#include "varkelo/ui/MenuDaPagina.h"

#include "plataforma/Navegador.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QWebEngineContextMenuRequest>
#include <QWebEngineHistory>
#include <QWebEnginePage>
#include <QWebEngineView>

namespace {
QString texto(const char *t) { return QString::fromUtf8(t); }

// Only what a browser can open: never about:, data: or the engine's own pages.
bool abrivel(const QUrl &u) { return u.isValid() && (u.scheme() == u"http" || u.scheme() == u"https"); }
} // namespace

MenuDaPagina::MenuDaPagina(QWebEngineView *web, AbrirFora abrirFora)
    : QObject(web),
      web_(web),
      abrirFora_(abrirFora ? std::move(abrirFora) : AbrirFora([](const QUrl &u) { Navegador::abrir(u); }))
{
    web->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(web, &QWidget::customContextMenuRequested, this, &MenuDaPagina::mostrar);
}

void MenuDaPagina::mostrar(const QPoint &local)
{
    if (!web_)
        return;
    QMenu *menu = montar();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(web_->mapToGlobal(local));
}

QMenu *MenuDaPagina::montar() const
{
    auto *menu = new QMenu(web_);
    QWebEnginePage *pagina = web_ ? web_->page() : nullptr;
    if (!pagina)
        return menu;
    const QWebEngineContextMenuRequest *pedido = web_->lastContextMenuRequest();
    const QUrl link = pedido ? pedido->linkUrl() : QUrl();
    const auto edicao = pedido ? pedido->editFlags() : QWebEngineContextMenuRequest::EditFlags();
    QPointer<QWebEnginePage> p(pagina);
    auto acao = [&](const char *nome, bool ativa, auto &&fazer) {
        QAction *a = menu->addAction(texto(nome));
        a->setEnabled(ativa);
        QObject::connect(a, &QAction::triggered, menu, fazer);
        return a;
    };
    auto disparar = [p](QWebEnginePage::WebAction w) {
        return [p, w] {
            if (p)
                p->triggerAction(w);
        };
    };

    acao(voltar, pagina->history()->canGoBack(), disparar(QWebEnginePage::Back));
    acao(avancar, pagina->history()->canGoForward(), disparar(QWebEnginePage::Forward));
    acao(recarregar, true, disparar(QWebEnginePage::Reload));
    menu->addSeparator();
    acao(copiar, edicao.testFlag(QWebEngineContextMenuRequest::CanCopy), disparar(QWebEnginePage::Copy));
    acao(colar, edicao.testFlag(QWebEngineContextMenuRequest::CanPaste), disparar(QWebEnginePage::Paste));
    if (link.isValid() && !link.isEmpty())
        acao(copiarLink, true, [link] { QGuiApplication::clipboard()->setText(link.toString()); });
    menu->addSeparator();
    const QUrl fora = link.isValid() && !link.isEmpty() ? link : pagina->url();
    acao(abrirNoNavegador, abrivel(fora), [abrir = abrirFora_, fora] {
        if (abrir)
            abrir(fora);
    });
    return menu;
}
