#include "varkelo/ui/PaginaVarkelo.h"

#include "varkelo/ui/MenuDaPagina.h"
#include "varkelo/ui/Roteiros.h"

#include <QVBoxLayout>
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
    web_->load(origem);
}

PaginaVarkelo::~PaginaVarkelo() = default;

void PaginaVarkelo::atualizar()
{
    if (!estado_ || estado_->recarregar() == recarregarVisto_)
        return;
    recarregarVisto_ = estado_->recarregar();
    web_->reload();
}

// --- full screen for the page ----------------------------------------------

void PaginaVarkelo::contarTelaCheia(bool cheia) { web_->page()->runJavaScript(Roteiros::classeDeTelaCheia(cheia)); }
