#pragma once
// The tray panel's content: the panel for the logged-in person, or the first
// login form (no way back) while there is no scope and no workbench pin.
// It follows the person's theme. `noVidro`: it sits on the floating panel's
// translucent background; otherwise it dresses itself as a window root (the
// "--bolso" window).
#include <QPointer>
#include <QWidget>
#include <functional>

#include "quilvo/ui/bandeja/PainelDaBandeja.h"
#include "quilvo/ui/janela/TelaLogin.h"

class AppState;

class ConteudoDaBandeja : public QWidget {
    Q_OBJECT
public:
    ConteudoDaBandeja(AppState *estado, bool noVidro, QWidget *pai = nullptr);

    bool noVidro() const { return m_noVidro; }
    PainelDaBandeja *painel() const { return m_painel; }
    TelaLogin *login() const { return m_login; }

    // Passed to the panel (see PainelDaBandeja) and to the login form.
    void definirAoSair(std::function<void()> f);
    void definirAoFechar(std::function<void()> f);

    static constexpr int larguraDoLogin = 320;
    static constexpr int margemDoLogin = 16;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

signals:
    // The content switched between the panel and the login form.
    void trocou();

private:
    void montar();

    QPointer<AppState> m_estado;
    bool m_noVidro;
    std::function<void()> m_aoSair;
    std::function<void()> m_aoFechar;
    QPointer<PainelDaBandeja> m_painel;
    QPointer<TelaLogin> m_login;
    bool m_esperandoEscopo = false;
    QPointer<QWidget> m_atual;
};
