#pragma once
// The one main window: the page for the current origin, the opening screen
// above it while loading, the glow ring above everything. `VistaSemCromo`
// takes its chrome away. The menu commands are reached by shortcuts and by a
// menu (F10 or Control+Super+right click).
#include "varkelo/EstadoVarkelo.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QPoint>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QWidget>

class Abrindo;
class TelaDeFalha;
class BarraDeBusca;
class PaginaVarkelo;
class VistaBrilho;
class VistaSemCromo;
class BrilhoNoAr;
class AnimacaoMola;
class QGraphicsOpacityEffect;

class JanelaVarkelo : public QWidget {
    Q_OBJECT
public:
    explicit JanelaVarkelo(EstadoVarkelo *estado, QWidget *parent = nullptr);

    EstadoVarkelo *estado() const { return estado_; }
    PaginaVarkelo *pagina() const { return pagina_; }
    Abrindo *abrindo() const { return abrindo_; }
    TelaDeFalha *falha() const { return falha_; }
    BarraDeBusca *busca() const { return busca_; }
    // "--inspetor": F12 opens the engine's inspector on the page.
    void permitirInspetor(bool sim) { inspetorPermitido_ = sim; }
    // Zoom, find, back and forward, by their shortcuts (and the menu).
    QList<QAction *> acoesDaPagina() const { return acoesDaPagina_; }
    // How long the opening may take before the stuck screen shows.
    static constexpr int segundosDeEspera = 8;
    VistaBrilho *brilho() const { return brilho_; }
    QMenu *menu() const { return menu_; }
    VistaSemCromo *semCromo() const { return semCromo_; }

    QAction *acaoRecarregar() const { return recarregar_; }
    QAction *acaoAbrirNoNavegador() const { return navegador_; }
    QAction *acaoTelaCheia() const { return telaCheia_; }
    QAction *acaoAgora() const { return agora_; }
    QList<QAction *> acoesDeOrigem() const { return origens_->actions(); }

    // Key window, else the main window, else the first visible window.
    static QWidget *janelaAlvo();
    static void alternarTelaCheia(QWidget *janela);
    // Opens the address with the default browser (QDesktopServices).
    static void abrirNoNavegador(const QUrl &url);

protected:
    void resizeEvent(QResizeEvent *) override;
    void showEvent(QShowEvent *) override;
    void closeEvent(QCloseEvent *) override;

private:
    void origemMudou();
    void carregandoMudou();
    void demorou();
    void paginaFalhou(const QUrl &url, int dominio, int codigo);
    void tentarDeNovo();
    void atualizarMenu();
    void montarComandos();
    void montarComandosDaPagina();

    QPointer<EstadoVarkelo> estado_;
    VistaSemCromo *semCromo_ = nullptr;
    QWidget *fundo_ = nullptr;
    PaginaVarkelo *pagina_ = nullptr;
    Abrindo *abrindo_ = nullptr;
    QGraphicsOpacityEffect *opacidadeAbrindo_ = nullptr;
    AnimacaoMola *fadeAbrindo_ = nullptr;
    TelaDeFalha *falha_ = nullptr;
    BarraDeBusca *busca_ = nullptr;
    QList<QAction *> acoesDaPagina_;
    bool inspetorPermitido_ = false;
    QTimer *espera_ = nullptr;
    QUrl enderecoQueFalhou_;
    VistaBrilho *brilho_ = nullptr;
    BrilhoNoAr *brilhoNoAr_ = nullptr;

    QMenu *menu_ = nullptr;
    QMenu *menuOrigem_ = nullptr;
    QAction *recarregar_ = nullptr;
    QAction *navegador_ = nullptr;
    QAction *telaCheia_ = nullptr;
    QAction *agora_ = nullptr;
    QActionGroup *origens_ = nullptr;

    bool mostrada_ = false;
};
