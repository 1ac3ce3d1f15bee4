#include "varkelo/ui/JanelaVarkelo.h"

#include "varkelo/ui/Abrindo.h"
#include "varkelo/ui/BarraDeBusca.h"
#include "varkelo/ui/BrilhoNoAr.h"
#include "ondrel/FundoDoTema.h"
#include "ondrel/Esmaecer.h"
#include "ondrel/Movimento.h"
#include "varkelo/ui/PaginaVarkelo.h"
#include "varkelo/ui/TelaDeFalha.h"
#include "varkelo/ui/TextoDoAtalho.h"
#include "plataforma/EsteComputador.h"
#include "ondrel/TemaAtual.h"
#include "varkelo/ui/VistaSemCromo.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QGraphicsOpacityEffect>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

namespace {
QPointer<JanelaVarkelo> principal;
} // namespace

JanelaVarkelo::JanelaVarkelo(EstadoVarkelo *estado, QWidget *parent) : QWidget(parent, Qt::Window), estado_(estado)
{
    principal = this;
    semCromo_ = new VistaSemCromo(this, estado);
    setWindowTitle(QStringLiteral("Varkelo"));
    setMinimumSize(900, 600);
    // 1280 by 820, or less on a smaller screen (a 1366 by 768 laptop).
    const QScreen *tela = QGuiApplication::primaryScreen();
    setGeometry(VistaSemCromo::quadroInicial(tela ? tela->availableGeometry() : QRect(), minimumSize()));
    setMouseTracking(true);

    TemaAtual::instancia()->definirTemaId(estado->temaId());
    connect(estado, &EstadoVarkelo::temaIdMudou, this,
            [this] { TemaAtual::instancia()->definirTemaId(estado_->temaId()); });
    janelaOndrel(this);
    // A theme change crossfades the whole window along a 0.5 s spring.
    connect(TemaAtual::instancia(), &TemaAtual::temaVaiMudar, this, [this] { esmaecerDe(this, Molas::contagem); });

    abrindo_ = new Abrindo(estado, this);
    opacidadeAbrindo_ = new QGraphicsOpacityEffect(abrindo_);
    opacidadeAbrindo_->setOpacity(1);
    opacidadeAbrindo_->setEnabled(false);
    abrindo_->setGraphicsEffect(opacidadeAbrindo_);
    fadeAbrindo_ = new AnimacaoMola(Molas::suave, this);
    connect(fadeAbrindo_, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        const qreal o = v.toReal();
        opacidadeAbrindo_->setEnabled(o < 0.999);
        opacidadeAbrindo_->setOpacity(o);
        abrindo_->setVisible(o > 0.001);
    });

    // A stuck opening or a failed load: our own screen with the ways out.
    falha_ = new TelaDeFalha(this);
    falha_->hide();
    espera_ = new QTimer(this);
    espera_->setSingleShot(true);
    espera_->setInterval(segundosDeEspera * 1000);
    connect(espera_, &QTimer::timeout, this, &JanelaVarkelo::demorou);
    connect(falha_, &TelaDeFalha::tentarDeNovo, this, &JanelaVarkelo::tentarDeNovo);
    connect(falha_, &TelaDeFalha::escolherOrigem, this, [this](const QPoint &p) { menuOrigem_->popup(p); });
    connect(falha_, &TelaDeFalha::abrirNoNavegador, this, [this] {
        if (enderecoQueFalhou_.isValid() && !enderecoQueFalhou_.isEmpty())
            abrirNoNavegador(enderecoQueFalhou_);
        else if (estado_ && estado_->origem())
            abrirNoNavegador(*estado_->origem());
    });

    brilho_ = new VistaBrilho(this);
    brilhoNoAr_ = new BrilhoNoAr(estado, brilho_);

    connect(estado, &EstadoVarkelo::origemMudou, this, &JanelaVarkelo::origemMudou);
    connect(estado, &EstadoVarkelo::carregandoMudou, this, &JanelaVarkelo::carregandoMudou);

    // Page requests and the careful close go through this window.
    estado->pedidoDeJanela = [](const QString &acao) {
        QWidget *j = janelaAlvo();
        if (!j)
            return false;
        if (acao == QLatin1String("minimizar")) {
            if (!j->isFullScreen())
                j->showMinimized();
        } else if (acao == QLatin1String("telaCheia")) {
            alternarTelaCheia(j);
        }
        return true;
    };
    estado->confirmarFechar = [this](const QString &titulo, const QString &texto) {
        QMessageBox m(QMessageBox::Warning, titulo, titulo, QMessageBox::NoButton, this);
        m.setInformativeText(texto);
        QPushButton *fechar = m.addButton(QStringLiteral("Fechar"), QMessageBox::AcceptRole);
        m.addButton(QStringLiteral("Continuar aberto"), QMessageBox::RejectRole);
        m.setDefaultButton(fechar);
        m.exec();
        return m.clickedButton() == fechar;
    };

    montarComandos();
    connect(semCromo_, &VistaSemCromo::menuPedido, this, [this](const QPoint &p) { menu_->popup(p); });
    connect(semCromo_, &VistaSemCromo::telaCheiaMudou, this, [this](bool cheia) {
        if (pagina_)
            pagina_->contarTelaCheia(cheia);
    });
}

QWidget *JanelaVarkelo::janelaAlvo()
{
    if (QWidget *a = QApplication::activeWindow())
        return a;
    if (principal)
        return principal;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->isWindow() && !(w->windowFlags() & Qt::Popup))
            return w;
    return nullptr;
}

void JanelaVarkelo::alternarTelaCheia(QWidget *j) { VistaSemCromo::alternarTelaCheia(j); }

void JanelaVarkelo::abrirNoNavegador(const QUrl &url) { QDesktopServices::openUrl(url); }

void JanelaVarkelo::montarComandos()
{
    recarregar_ = new QAction(QStringLiteral("Recarregar"), this);
    recarregar_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    connect(recarregar_, &QAction::triggered, this, [this] {
        if (estado_)
            estado_->pedirRecarga();
    });
    navegador_ = new QAction(QStringLiteral("Abrir no navegador"), this);
    navegador_->setShortcut(QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_B));
    connect(navegador_, &QAction::triggered, this, [this] {
        if (estado_ && estado_->origem())
            abrirNoNavegador(*estado_->origem());
    });
    telaCheia_ = new QAction(QStringLiteral("Tela cheia"), this);
    telaCheia_->setShortcut(QKeySequence(Qt::CTRL | Qt::META | Qt::Key_F));
    connect(telaCheia_, &QAction::triggered, this, [] { alternarTelaCheia(janelaAlvo()); });
    auto *fechar = new QAction(QStringLiteral("Fechar"), this);
    fechar->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_W));
    connect(fechar, &QAction::triggered, this, [] {
        if (QWidget *j = janelaAlvo())
            j->close();
    });

    for (QAction *a : {recarregar_, navegador_, telaCheia_, fechar}) {
        a->setShortcutContext(Qt::WindowShortcut);
        addAction(a);
    }

    menu_ = new QMenu(this);
    menu_->addAction(recarregar_);
    menu_->addAction(navegador_);
    menu_->addSeparator();
    montarComandosDaPagina();
    for (QAction *a : std::as_const(acoesDaPagina_))
        menu_->addAction(a);
    menu_->addSeparator();
    menu_->addAction(telaCheia_);
    menuOrigem_ = menu_->addMenu(QStringLiteral("Origem"));
    agora_ = menuOrigem_->addAction(QString());
    agora_->setEnabled(false);
    menuOrigem_->addSeparator();
    origens_ = new QActionGroup(this);
    origens_->setExclusive(true);
    for (FonteEscolhida f : Fontes::todas()) {
        QAction *a = menuOrigem_->addAction(Fontes::rotulo(f));
        a->setCheckable(true);
        a->setData(Fontes::valorBruto(f));
        origens_->addAction(a);
        connect(a, &QAction::triggered, this, [this, f] {
            if (estado_)
                estado_->escolherFonte(f);
        });
    }
    menu_->addSeparator();
    menu_->addAction(fechar);
    // Shortcuts in the words of "--help" (Super, never Meta).
    TextoDoAtalho::noMenu(menu_);

    // The menu itself: F10, or Control+Super with a right click.
    auto *abrirMenu = new QAction(this);
    abrirMenu->setShortcut(QKeySequence(Qt::Key_F10));
    abrirMenu->setShortcutContext(Qt::WindowShortcut);
    connect(abrirMenu, &QAction::triggered, this, [this] { menu_->popup(QCursor::pos()); });
    addAction(abrirMenu);

    for (auto sinal : {&EstadoVarkelo::origemMudou, &EstadoVarkelo::fonteMudou})
        connect(estado_, sinal, this, &JanelaVarkelo::atualizarMenu);
    atualizarMenu();
}

void JanelaVarkelo::montarComandosDaPagina()
{
    busca_ = new BarraDeBusca(this);
    const auto acao = [this](const QString &texto, const QList<QKeySequence> &atalhos, auto fazer) {
        auto *a = new QAction(texto, this);
        a->setShortcuts(atalhos);
        a->setShortcutContext(Qt::WindowShortcut);
        connect(a, &QAction::triggered, this, [this, fazer] {
            if (pagina_)
                fazer(pagina_);
        });
        addAction(a);
        acoesDaPagina_ << a;
        return a;
    };
    acao(QStringLiteral("Voltar"), {QKeySequence(Qt::ALT | Qt::Key_Left)}, [](PaginaVarkelo *p) { p->voltar(); });
    acao(QStringLiteral("Avançar"), {QKeySequence(Qt::ALT | Qt::Key_Right)}, [](PaginaVarkelo *p) { p->avancar(); });
    acao(QStringLiteral("Procurar na página"), {QKeySequence(Qt::CTRL | Qt::Key_F)}, [this](PaginaVarkelo *p) {
        busca_->move(width() - busca_->width() - 16, 16);
        busca_->abrir(p->web()->page());
    });
    acao(QStringLiteral("Aumentar"), {QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Equal)},
         [](PaginaVarkelo *p) { p->mudarZoom(1); });
    acao(QStringLiteral("Diminuir"), {QKeySequence(Qt::CTRL | Qt::Key_Minus)}, [](PaginaVarkelo *p) { p->mudarZoom(-1); });
    acao(QStringLiteral("Tamanho original"), {QKeySequence(Qt::CTRL | Qt::Key_0)},
         [](PaginaVarkelo *p) { p->mudarZoom(0); });
    auto *inspetor = new QAction(this);
    inspetor->setShortcut(QKeySequence(Qt::Key_F12));
    inspetor->setShortcutContext(Qt::WindowShortcut);
    connect(inspetor, &QAction::triggered, this, [this] {
        if (inspetorPermitido_ && pagina_)
            pagina_->abrirInspetor();
    });
    addAction(inspetor);
}

void JanelaVarkelo::atualizarMenu()
{
    if (!estado_)
        return;
    agora_->setText(estado_->linhaAgora());
    for (QAction *a : origens_->actions())
        a->setChecked(a->data().toString() == Fontes::valorBruto(estado_->fonte()));
}

void JanelaVarkelo::origemMudou()
{
    const std::optional<QUrl> o = estado_ ? estado_->origem() : std::nullopt;
    if (pagina_ && (!o || pagina_->origem() != *o)) {
        // Another address gets a fresh page host.
        pagina_->deleteLater();
        pagina_ = nullptr;
    }
    if (o && !pagina_) {
        pagina_ = new PaginaVarkelo(estado_, *o, this);
        pagina_->setGeometry(rect());
        pagina_->show();
        pagina_->stackUnder(abrindo_);
        // The ring keeps a copy of the page under its bands while it moves.
        brilho_->copiarDeBaixo(pagina_);
        connect(pagina_->coordenador(), &Coordenador::principalFalhou, this, &JanelaVarkelo::paginaFalhou);
        connect(pagina_->coordenador(), &Coordenador::principalCarregou, this, [this] {
            enderecoQueFalhou_ = QUrl();
            falha_->hide();
        });
    }
    if (!o) {
        // Deciding again: the opening screen is back, and so is its clock.
        enderecoQueFalhou_ = QUrl();
        falha_->hide();
        espera_->start();
    }
    carregandoMudou();
}

void JanelaVarkelo::demorou()
{
    if (!estado_ || !estado_->carregando() || falha_->isVisible())
        return;
    QString onde;
    if (!estado_->origem())
        onde = QStringLiteral("o Quilvo ") + EsteComputador::deste();
    else if (estado_->tipoOrigem() == TipoOrigem::dev)
        onde = QStringLiteral("o servidor de desenvolvimento");
    else if (estado_->viaQuilvo())
        onde = QStringLiteral("o Quilvo ") + EsteComputador::deste();
    else
        onde = QStringLiteral("a nuvem");
    falha_->setGeometry(rect());
    falha_->mostrar(TelaDeFalha::tituloDaDemora(), TelaDeFalha::detalheDaDemora(onde, segundosDeEspera));
    brilho_->raise();
    manterEsmaecerPorCima(this);
}

void JanelaVarkelo::paginaFalhou(const QUrl &url, int dominio, int codigo)
{
    enderecoQueFalhou_ = url;
    espera_->stop();
    falha_->setGeometry(rect());
    falha_->mostrar(TelaDeFalha::tituloDaFalha(), TelaDeFalha::detalheDaFalha(url, dominio, codigo));
    brilho_->raise();
    manterEsmaecerPorCima(this);
}

void JanelaVarkelo::tentarDeNovo()
{
    falha_->hide();
    enderecoQueFalhou_ = QUrl();
    if (!estado_)
        return;
    if (!estado_->origem()) {
        estado_->escolherFonte(estado_->fonte());
        return;
    }
    // Back to the origin when the page has left it (PaginaVarkelo).
    estado_->pedirRecarga();
    if (estado_->carregando())
        espera_->start();
}

void JanelaVarkelo::carregandoMudou()
{
    const bool mostrar = estado_ && estado_->carregando();
    const qreal alvo = mostrar ? 1.0 : 0.0;
    if (!mostrar) {
        espera_->stop();
        if (!enderecoQueFalhou_.isValid())
            falha_->hide();
    } else if (!espera_->isActive() && !falha_->isVisible()) {
        espera_->start();
    }
    if (mostrar) {
        abrindo_->setVisible(true);
        abrindo_->raise();
        brilho_->raise();
        // A theme change under way stays in front until it is done.
        manterEsmaecerPorCima(this);
    }
    if (!isVisible()) {
        fadeAbrindo_->stop();
        opacidadeAbrindo_->setEnabled(false);
        abrindo_->setVisible(mostrar);
        return;
    }
    if (fadeAbrindo_->state() != QAbstractAnimation::Running && !fadeAbrindo_->currentValue().isValid())
        fadeAbrindo_->setStartValue(mostrar ? 0.0 : 1.0);
    fadeAbrindo_->animarPara(alvo);
}

void JanelaVarkelo::resizeEvent(QResizeEvent *)
{
    const QRect r = rect();
    if (pagina_)
        pagina_->setGeometry(r);
    abrindo_->setGeometry(r);
    if (falha_)
        falha_->setGeometry(r);
    if (busca_)
        busca_->move(r.width() - busca_->width() - 16, 16);
    brilho_->setGeometry(r);
}

void JanelaVarkelo::showEvent(QShowEvent *)
{
    if (mostrada_)
        return;
    mostrada_ = true;
    semCromo_->configurar();
    // Decide where the page comes from once the opening screen is on the
    // screen: building the engine must not hold back the first paint.
    auto *primeira = new QMetaObject::Connection;
    *primeira = connect(abrindo_, &Abrindo::pintado, this, [this, primeira] {
        disconnect(*primeira);
        delete primeira;
        QTimer::singleShot(0, this, [this] {
            if (estado_)
                estado_->decidirOrigem();
        });
    });
}

void JanelaVarkelo::closeEvent(QCloseEvent *e)
{
    e->accept();
    // The app ends with its main window; the server is not touched.
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
}
