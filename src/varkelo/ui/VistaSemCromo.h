#pragma once
// What makes Varkelo's main window chromeless: no title bar or window
// buttons, resizable from its edges, moved by a Control+Super drag (the page
// never sees that click), its full screen announced (the window tells the
// page) and remembered in "telaCheia" (outside workbench mode) and restored
// shortly after set-up. Knows the window and the state, not the page.
#include "varkelo/EstadoVarkelo.h"

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QWidget>

class VistaSemCromo : public QObject {
    Q_OBJECT
public:
    // Hides the window's buttons at once; the rest waits for `configurar`.
    VistaSemCromo(QWidget *janela, EstadoVarkelo *estado);
    ~VistaSemCromo() override;

    // Once, when the window is first shown: installs the mouse monitor and
    // the full-screen observer and restores full screen 0.25 s later.
    void configurar();
    bool configurada() const { return configurada_; }

    // A window without title bar and buttons (a frameless top level).
    static void esconderBotoes(QWidget *janela);

    // Full screen in and out: leaving returns to maximised when the window
    // was maximised as it went in, else to its normal frame.
    static void entrarEmTelaCheia(QWidget *janela);
    static void sairDaTelaCheia(QWidget *janela);
    static void alternarTelaCheia(QWidget *janela);
    // The default frame: 1280 by 820 points fitted into the screen's
    // available area (never under the window's minimum), centred there.
    static QRect quadroInicial(const QRect &disponivel, const QSize &minimo);

    static constexpr int bordaDeRedimensionar = 6;

Q_SIGNALS:
    // Control+Super with a right click asks for the window's menu.
    void menuPedido(const QPoint &global);
    // The window went into or out of full screen.
    void telaCheiaMudou(bool cheia);

protected:
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void verTelaCheia();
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
