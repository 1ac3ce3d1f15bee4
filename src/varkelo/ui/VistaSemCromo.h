#pragma once
// What makes Varkelo's main window chromeless: no title bar or window
// buttons, resizable from its edges, moved by a Control+Super drag (the page
// never sees that click), its full screen told to the page and remembered in
// "telaCheia" (outside workbench mode) and restored shortly after set-up.
#include "varkelo/EstadoVarkelo.h"

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QWidget>

class QWebEngineView;

class VistaSemCromo : public QObject
{
    Q_OBJECT
public:
    // Hides the window's buttons at once; the rest waits for `configurar`.
    VistaSemCromo(QWidget *janela, EstadoVarkelo *estado);
    ~VistaSemCromo() override;

    // Once, when the window is first shown: installs the mouse monitor and
    // the full-screen observer and restores full screen 0.25 s later.
    void configurar();
    bool configurada() const { return configurada_; }

    // Tells the page of `janela` whether it is in full screen: the first web
    // view found depth-first gets the "em-tela-cheia" class toggled.
    static void contarTelaCheia(QWidget *janela, bool cheia);
    static QWebEngineView *primeiraVista(QObject *raiz);
    // A window without title bar and buttons (a frameless top level).
    static void esconderBotoes(QWidget *janela);

    static constexpr int bordaDeRedimensionar = 6;

Q_SIGNALS:
    // Control+Super with a right click asks for the window's menu.
    void menuPedido(const QPoint &global);

protected:
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void telaCheiaMudou();
    bool mouse(QObject *o, QEvent *e);
    Qt::Edges bordasEm(const QPoint &local) const;

    QPointer<QWidget> janela_;
    QPointer<EstadoVarkelo> estado_;
    bool configurada_ = false;
    bool monitor_ = false;
    bool cheiaAntes_ = false;
    // Control+Super drag, when the window manager cannot move it for us.
    bool arrastando_ = false;
    QPoint arrasteInicio_, janelaInicio_;
};
