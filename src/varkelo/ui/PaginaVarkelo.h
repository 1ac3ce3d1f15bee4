#pragma once
// The page host: the view the main window shows for one origin, one
// QWebEngineView whose pages its `Coordenador` sets up, reloaded when the
// state asks.
#include "varkelo/EstadoVarkelo.h"
#include "varkelo/ui/Coordenador.h"

#include <QPointer>
#include <QUrl>
#include <QWidget>

class QWebEngineView;

// The view the main window shows for one origin.
class PaginaVarkelo : public QWidget {
    Q_OBJECT
public:
    PaginaVarkelo(EstadoVarkelo *estado, const QUrl &origem, QWidget *parent = nullptr);
    ~PaginaVarkelo() override;

    QUrl origem() const { return origem_; }
    QWebEngineView *web() const { return web_; }
    Coordenador *coordenador() const { return coordenador_; }
    // Toggles the page's full-screen class ("em-tela-cheia").
    void contarTelaCheia(bool cheia);

private:
    void atualizar();

    QPointer<EstadoVarkelo> estado_;
    QUrl origem_;
    Coordenador *coordenador_ = nullptr;
    QWebEngineView *web_ = nullptr;
    int recarregarVisto_ = 0;
};
