#pragma once
// Owner of the main window: created on the first open, hidden on close and
// shown again on a later open; a window left hidden for a minute is released
// and its memory handed back to the system, and the next open builds it
// anew (on the section last shown). Its size and place are kept under the
// settings key "QuilvoPainel".
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <optional>

#include "core/janela/Secoes.h"

class AppState;
#include "quilvo/ui/janela/PainelPrincipal.h"

class GerenciadorJanelas : public QObject {
    Q_OBJECT
public:
    static GerenciadorJanelas *instancia();

    // Shows the main window (on `secao` when given), brings it to the front
    // and reloads the token's scope.
    void abrirConfiguracoes(AppState *estado, std::optional<SecaoPainel> secao = std::nullopt);
    PainelPrincipal *janela() const { return m_janela; }
    // How many windows were ever created (one, after any number of opens
    // while it was not released).
    int janelasCriadas() const { return m_criadas; }

    // How long a closed window is kept before it is released.
    static constexpr int liberarAposMs = 60000;
    // Tests and benchmarks shorten the wait.
    void definirEsperaParaLiberar(int ms);

    void guardarGeometria();

    // Whether the person looks at `secao` now: the window shown, not
    // minimised, active, on that section.
    bool olhando(SecaoPainel secao) const;

signals:
    // The window became the active one: what the person looks at may have
    // changed.
    void ativada();

protected:
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    GerenciadorJanelas();
    void liberar();

    QPointer<PainelPrincipal> m_janela;
    int m_criadas = 0;
    QTimer *m_liberar = nullptr;
};
