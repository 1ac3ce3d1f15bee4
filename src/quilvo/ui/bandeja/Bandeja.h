#pragma once
// Quilvo in the tray: the status icon (our own StatusNotifierItem where a
// host is registered, so the host's click positions reach us; Qt's
// QSystemTrayIcon on the XEmbed tray otherwise) with its live image and a
// small menu, and the floating panel that opens by the icon with the panel
// content. A click on the icon toggles the panel; Escape, a mouse-down
// anywhere else or another click on the icon closes it. One per process.
#include <QElapsedTimer>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QSizeF>
#include <QSystemTrayIcon>
#include <functional>

#include "quilvo/ui/bandeja/ConteudoDaBandeja.h"
#include "quilvo/ui/bandeja/JanelaFlutuanteDaBandeja.h"

class AppState;
class CliquesFora;
class IconeDaBandeja;
class ItemDeStatus;
class QAction;
class QMenu;
class QTimer;

class Bandeja : public QObject {
    Q_OBJECT
public:
    static Bandeja *compartilhado();

    // Keeps `estado` and installs the icon as soon as a tray host exists
    // (asking again every few seconds until one does).
    void instalar(AppState *estado);
    void alternar();
    void abrir();
    void fechar();

    // The primary click on the icon (toggles, unless it is the same click
    // that just closed the panel by taking its activation away).
    void cliqueNoIcone();

    JanelaFlutuanteDaBandeja *painel() const { return m_painel; }
    ConteudoDaBandeja *conteudo() const { return m_conteudo; }
    // The XEmbed fallback's icon, or the StatusNotifierItem: one of them
    // once the icon is installed.
    QSystemTrayIcon *item() const { return m_item; }
    ItemDeStatus *itemSni() const;
    bool instalado() const;
    IconeDaBandeja *icone() const { return m_icone; }
    QMenu *menu() const { return m_menu; }
    bool aberto() const;
    QSizeF tamanho() const { return m_tamanho; }

    // Where the icon is on the screen: the tray's report when it gives one
    // (the XEmbed icon's geometry, the point a StatusNotifierItem host sends
    // with a click, remembered for later openings), else the pointer at the
    // last click, else the end of the bar where trays sit. Tests can set it.
    void definirRetanguloDoIcone(const QRect &r) { m_retanguloDado = r; }
    QRect retanguloDoIcone() const;
    // The icon's rectangle when only a point on or by it is known: from the
    // point to the bar's edge of the usable area.
    static QRect retanguloPeloPonto(const QPoint &p);

    // Shows our menu by the icon (a host's secondary click at `onde`).
    void mostrarMenu(const QPoint &onde);

    // What quitting does after stopping the server (tests replace it).
    void definirAoFechar(std::function<void()> f);

    // A mouse-down that closed the panel (or its losing activation) within
    // this time before the icon's own click, at the same place, is that same
    // click; a quick click elsewhere is another one.
    static constexpr int mesmoCliqueMs = 350;
    static constexpr int mesmoLugar = 8;
    static constexpr int esperaPorBandejaMs = 2000;
    static constexpr int tentativasFrequentes = 30;
    static constexpr int esperaLongaPorBandejaMs = 30000;
    // Where the host reports a context click and shows no menu of ours
    // within this time, the click toggles the panel.
    static constexpr int esperaPeloMenuMs = 300;
    // How long after a host opened our exported menu the mouse-down that did
    // it is surely heard.
    static constexpr int esperaPeloBotaoMs = 60;

signals:
    void iconeInstalado();
    void abriu();
    void fechou();

private:
    Bandeja() = default;
    void tentarInstalarIcone();
    void criarMenu();
    void posicionar();
    void fecharAgora();
    void medir();
    void aplicarIcone();
    void cliqueFora(const QPoint &onde);
    CliquesFora *cliques();
    bool eventFilter(QObject *o, QEvent *e) override;

    QPointer<AppState> m_estado;
    QPointer<QSystemTrayIcon> m_item;
    QPointer<ItemDeStatus> m_sni;
    CliquesFora *m_cliques = nullptr;
    QPoint m_pontoDoHost;
    bool m_ouvirSempre = false;
    // The host draws our symbolic logo itself (recoloured for its bar) with
    // the light as an overlay.
    bool m_simbolico = false;
    int m_ultimoBotao = 0;
    QElapsedTimer m_ultimoBotaoEm;
    IconeDaBandeja *m_icone = nullptr;
    QMenu *m_menu = nullptr;
    QAction *m_acaoServidor = nullptr;
    QTimer *m_esperaBandeja = nullptr;
    int m_tentativas = 0;
    QPointer<JanelaFlutuanteDaBandeja> m_painel;
    QPointer<ConteudoDaBandeja> m_conteudo;
    QSizeF m_tamanho;
    QRect m_retanguloDado;
    QPoint m_pontoDoClique;
    QElapsedTimer m_fechadoPorFora;
    QPoint m_pontoDoFechamento;
    bool m_menuApareceu = false;
    std::function<void()> m_aoFechar;
};
