#pragma once
// The page host: the view the main window shows for one origin, one
// QWebEngineView whose pages its `Coordenador` sets up, reloaded when the
// state asks; its zoom (remembered per origin in the setting "zoom"),
// back and forward (also the mouse's side buttons) and the web inspector.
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
    // Same scheme, host and port.
    static bool mesmaOrigem(const QUrl &a, const QUrl &b);

    // One step bigger (+1), smaller (-1), or back to 100 % (0); the factor
    // is kept for the page's origin (not in workbench mode).
    void mudarZoom(int passo);
    qreal zoom() const;
    static qreal proximoZoom(qreal atual, int passo);
    void voltar();
    void avancar();
    // A window with the engine's inspector on this page.
    void abrirInspetor();

protected:
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void atualizar();
    void aplicarZoomSalvo();
    static QString chaveDoZoom(const QUrl &url);

    QPointer<EstadoVarkelo> estado_;
    QUrl origem_;
    Coordenador *coordenador_ = nullptr;
    QWebEngineView *web_ = nullptr;
    int recarregarVisto_ = 0;
    QPointer<QWidget> inspetor_;
};
