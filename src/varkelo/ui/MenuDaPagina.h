#pragma once
// The page's context menu: a short Portuguese menu of our own in place of
// the engine's (no "view source", no "save page"): Voltar, Avançar,
// Recarregar, Copiar, Colar, and on a link "Copiar endereço do link"; then
// "Abrir no navegador", for the link under the pointer or else the page.
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <functional>

class QMenu;
class QWebEngineView;

class MenuDaPagina : public QObject {
    Q_OBJECT
public:
    // Hands an address to the person's browser.
    using AbrirFora = std::function<void(const QUrl &)>;

    // Takes over `web`'s context menu for as long as the view lives (the
    // menu is the view's child). Without `abrirFora` addresses go to
    // Navegador::abrir.
    explicit MenuDaPagina(QWebEngineView *web, AbrirFora abrirFora = {});

    // The menu for the engine's last context-menu request: what is under
    // the pointer decides which entries show and which are enabled. The
    // caller owns it.
    QMenu *montar() const;

    // The entries' texts, in order.
    static inline const char *const voltar = "Voltar";
    static inline const char *const avancar = "Avançar";
    static inline const char *const recarregar = "Recarregar";
    static inline const char *const copiar = "Copiar";
    static inline const char *const colar = "Colar";
    static inline const char *const copiarLink = "Copiar endereço do link";
    static inline const char *const abrirNoNavegador = "Abrir no navegador";

private:
    void mostrar(const QPoint &local);

    QPointer<QWebEngineView> web_;
    AbrirFora abrirFora_;
};
