#include "quilvo/ui/bandeja/Bandeja.h"

#include "core/supervisao/AppState.h"
#include "core/supervisao/ServerProcess.h"
#include "quilvo/ui/janela/GerenciadorJanelas.h"
#include "quilvo/ui/bandeja/CliquesFora.h"
#include "quilvo/ui/bandeja/IconeDaBandeja.h"
#include "quilvo/ui/bandeja/ItemDeStatus.h"
#include "quilvo/ui/bandeja/MenuDoShell.h"
#include "quilvo/ui/bandeja/MenuExportado.h"
#include "quilvo/ui/bandeja/AparenciaDaBarra.h"
#include "quilvo/ui/bandeja/ConteudoDaBandeja.h"
#include "quilvo/ui/bandeja/JanelaFlutuanteDaBandeja.h"
#include "core/bandeja/PosicaoDaBandeja.h"

#include <QCoreApplication>
#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QEvent>
#include <QGuiApplication>
#include <QApplication>
#include <QMenu>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTimer>

Bandeja *Bandeja::compartilhado()
{
    static QPointer<Bandeja> unico;
    if (!unico)
        unico = new Bandeja;
    return unico;
}

ItemDeStatus *Bandeja::itemSni() const { return m_sni.data(); }

bool Bandeja::instalado() const { return m_item || m_sni; }

void Bandeja::definirAoFechar(std::function<void()> f)
{
    m_aoFechar = std::move(f);
    if (m_conteudo)
        m_conteudo->definirAoFechar(m_aoFechar);
}

void Bandeja::instalar(AppState *estado)
{
    if (m_estado || !estado)
        return;
    // A new state after the old one ended (tests): start over.
    delete m_item.data();
    delete m_sni.data();
    delete m_icone;
    delete m_menu;
    fecharAgora();
    m_estado = estado;
    if (!m_aoFechar)
        m_aoFechar = [] { QCoreApplication::quit(); };
    m_icone = new IconeDaBandeja(estado, this);
    connect(m_icone, &IconeDaBandeja::mudou, this, &Bandeja::aplicarIcone);
    criarMenu();
    tentarInstalarIcone();
}

void Bandeja::tentarInstalarIcone()
{
    if (instalado() || !m_estado)
        return;
    const bool sni = ItemDeStatus::hostDisponivel();
    if (!sni && !QSystemTrayIcon::isSystemTrayAvailable()) {
        // No tray host yet (the session is still starting, or the desktop
        // has none): ask again; the main window stays reachable meanwhile.
        if (!m_esperaBandeja) {
            m_esperaBandeja = new QTimer(this);
            m_esperaBandeja->setInterval(esperaPorBandejaMs);
            connect(m_esperaBandeja, &QTimer::timeout, this, &Bandeja::tentarInstalarIcone);
            m_esperaBandeja->start();
        }
        // Often at first (a session still starting), then seldom (a desktop
        // without a tray, where asking costs a round trip each time).
        if (++m_tentativas == tentativasFrequentes)
            m_esperaBandeja->setInterval(esperaLongaPorBandejaMs);
        return;
    }
    if (m_esperaBandeja) {
        m_esperaBandeja->deleteLater();
        m_esperaBandeja = nullptr;
    }
    if (sni) {
        m_sni = new ItemDeStatus(QStringLiteral("Quilvo"), this);
        const auto desktop = AparenciaDaBarra::fonteDoAmbiente(qEnvironmentVariable("XDG_CURRENT_DESKTOP"));
        // Plasma recolours an SVG drawn in its ColorScheme-Text class for
        // its panel, light or dark, live, and draws our light over it as the
        // overlay. GNOME's AppIndicator extension recolours a -symbolic icon
        // too but drops the overlay (the light): there, as elsewhere, the
        // pixmaps drawn against the bar's colour.
        const QString tema = IconeDaBandeja::pastaDoTemaDeIcones();
        m_simbolico = desktop == AparenciaDaBarra::Fonte::plasma
            && QFileInfo::exists(QDir(tema).filePath(QStringLiteral("hicolor/scalable/status/%1.svg")
                                                           .arg(QLatin1String(IconeDaBandeja::iconeSimbolico))));
        if (m_simbolico)
            m_sni->definirIconeDoTema(QLatin1String(IconeDaBandeja::iconeSimbolico), tema);
        aplicarIcone();
        connect(m_sni, &ItemDeStatus::ativado, this, [this](const QPoint &onde) {
            if (!onde.isNull())
                m_pontoDoHost = onde;
            cliqueNoIcone();
        });
        connect(m_sni, &ItemDeStatus::menuPedido, this, [this](const QPoint &onde) {
            if (!onde.isNull())
                m_pontoDoHost = onde;
            mostrarMenu(onde.isNull() ? QCursor::pos() : onde);
        });
        // Plasma asks for our menu with ContextMenu(x, y); GNOME's
        // AppIndicator extension shows an item only with an exported menu,
        // and XFCE's tray shows only that one on a secondary click.
        if (desktop != AparenciaDaBarra::Fonte::plasma) {
            auto *exportado = new MenuExportado(m_menu, m_sni);
            if (exportado->exportar()) {
                m_sni->definirMenu(QString::fromLatin1(MenuExportado::caminho));
                // GNOME's extension opens that menu on a single primary
                // click too (Activate only on a double one): that click
                // opens the panel, the secondary one keeps the menu. Which
                // button it was comes from the mouse-downs we hear, a moment
                // later (the X server and the bus are separate channels).
                if (desktop == AparenciaDaBarra::Fonte::gnome && cliques()->ligar(true)) {
                    m_ouvirSempre = true;
                    connect(exportado, &MenuExportado::aberto, this, [this] {
                        QTimer::singleShot(esperaPeloBotaoMs, this, [this] {
                            const bool primario = m_ultimoBotao == 1 && m_ultimoBotaoEm.isValid()
                                && m_ultimoBotaoEm.elapsed() < 1000;
                            if (!primario || !MenuDoShell::fechar())
                                return;
                            m_pontoDoHost = QCursor::pos();
                            cliqueNoIcone();
                        });
                    });
                }
            }
        }
        if (m_sni->registrar()) {
            emit iconeInstalado();
            return;
        }
        // The bus refused the item: the XEmbed tray, if there is one.
        delete m_sni.data();
        if (!QSystemTrayIcon::isSystemTrayAvailable())
            return;
    }
    m_item = new QSystemTrayIcon(m_icone->icone(), this);
    m_item->setToolTip(QStringLiteral("Quilvo"));
    m_item->setContextMenu(m_menu);
    connect(m_item, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason r) {
        switch (r) {
        case QSystemTrayIcon::Trigger:
            m_pontoDoClique = QCursor::pos();
            cliqueNoIcone();
            return;
        case QSystemTrayIcon::Context: {
            // Some hosts report the context click and show our menu, others
            // only report it: then it toggles the panel.
            m_pontoDoClique = QCursor::pos();
            m_menuApareceu = false;
            QPointer<Bandeja> eu(this);
            QTimer::singleShot(esperaPeloMenuMs, this, [eu] {
                if (eu && !eu->m_menuApareceu && !eu->m_menu->isVisible())
                    eu->cliqueNoIcone();
            });
            return;
        }
        default: return;
        }
    });
    m_item->show();
    emit iconeInstalado();
}

void Bandeja::criarMenu()
{
    m_menu = new QMenu;
    m_menu->setObjectName(QStringLiteral("menu-da-bandeja"));
    connect(this, &QObject::destroyed, m_menu, &QObject::deleteLater);
    m_menu->addAction(QStringLiteral("Abrir o painel"), this, [this] { abrir(); });
    m_menu->addAction(QStringLiteral("Abrir o Quilvo"), this, [this] {
        if (m_estado)
            GerenciadorJanelas::instancia()->abrirConfiguracoes(m_estado);
    });
    m_acaoServidor = m_menu->addAction(QStringLiteral("Parar servidor"), this, [this] {
        if (!m_estado)
            return;
        if (m_estado->status() || m_estado->processo()->rodando())
            m_estado->pararServidorAPedido();
        else
            m_estado->iniciarServidorAPedido();
    });
    m_menu->addSeparator();
    m_menu->addAction(QStringLiteral("Fechar"), this, [this] {
        if (m_estado)
            m_estado->pararServidor();
        if (m_aoFechar)
            m_aoFechar();
    });
    auto textoServidor = [this] {
        if (m_estado)
            m_acaoServidor->setText(m_estado->status() || m_estado->processo()->rodando()
                                        ? QStringLiteral("Parar servidor")
                                        : QStringLiteral("Iniciar servidor"));
    };
    textoServidor();
    connect(m_estado, &AppState::statusChanged, m_menu, textoServidor);
    connect(m_estado->processo(), &ServerProcess::rodandoChanged, m_menu, textoServidor);
    connect(m_menu, &QMenu::aboutToShow, this, [this] { m_menuApareceu = true; });
}

void Bandeja::aplicarIcone()
{
    if (m_item)
        m_item->setIcon(m_icone->icone());
    if (!m_sni)
        return;
    if (!m_simbolico) {
        m_sni->definirImagens(m_icone->imagens());
        return;
    }
    m_sni->definirImagens(m_icone->imagensDoLogo());
    m_sni->definirSobreposicao(m_icone->imagensDaLuz());
}

void Bandeja::mostrarMenu(const QPoint &onde)
{
    if (!m_menu)
        return;
    // Under (or above, beside) the icon, like the panel.
    const QRect icone = retanguloPeloPonto(onde);
    QScreen *tela = QGuiApplication::screenAt(onde);
    if (!tela)
        tela = QGuiApplication::primaryScreen();
    m_menuApareceu = true;
    m_menu->ensurePolished();
    const QSize s = m_menu->sizeHint();
    m_menu->popup(tela ? PosicaoDaBandeja::posicionar(QRectF(icone), QRectF(tela->availableGeometry()), QSizeF(s))
                             .toPoint()
                       : onde);
}

CliquesFora *Bandeja::cliques()
{
    if (!m_cliques) {
        m_cliques = new CliquesFora(this);
        connect(m_cliques, &CliquesFora::pressionado, this, [this](const QPoint &onde, int botao) {
            m_ultimoBotao = botao;
            m_ultimoBotaoEm.start();
            cliqueFora(onde);
        });
    }
    return m_cliques;
}

void Bandeja::cliqueFora(const QPoint &onde)
{
    if (!aberto())
        return;
    if (m_painel->frameGeometry().contains(onde))
        return;
    // The panel's own popups (a list opened from it, a tooltip).
    if (QWidget *popup = QApplication::activePopupWidget(); popup && popup->frameGeometry().contains(onde))
        return;
    // On the icon this same press is followed by the host's click: that
    // click must not open the panel again.
    m_fechadoPorFora.start();
    m_pontoDoFechamento = onde;
    fechar();
}

bool Bandeja::aberto() const
{
    return m_painel && m_painel->isVisible() && m_painel->property("fechando").toBool() == false;
}

void Bandeja::cliqueNoIcone()
{
    // The press on the icon took the activation from the open panel, which
    // closed: the icon's own click must not open it again.
    if (m_fechadoPorFora.isValid() && m_fechadoPorFora.elapsed() < mesmoCliqueMs
        && (QCursor::pos() - m_pontoDoFechamento).manhattanLength() <= mesmoLugar) {
        m_fechadoPorFora.invalidate();
        return;
    }
    alternar();
}

void Bandeja::alternar()
{
    if (aberto())
        fechar();
    else
        abrir();
}

void Bandeja::abrir()
{
    if (!m_estado)
        return;
    if (m_painel && m_painel->isVisible()) {
        // Asked again while fading out: fade back in and stay.
        if (m_painel->property("fechando").toBool()) {
            m_painel->setProperty("fechando", false);
            m_painel->desvanecer(1, JanelaFlutuanteDaBandeja::entradaMs);
            m_painel->activateWindow();
            emit abriu();
        }
        return;
    }
    if (!m_painel) {
        m_painel = new JanelaFlutuanteDaBandeja;
        connect(m_painel, &JanelaFlutuanteDaBandeja::escapePressionado, this, &Bandeja::fechar);
        connect(m_painel, &JanelaFlutuanteDaBandeja::desativado, this, [this] {
            if (!aberto())
                return;
            m_fechadoPorFora.start();
            m_pontoDoFechamento = QCursor::pos();
            fechar();
        });
        connect(this, &QObject::destroyed, m_painel, &QObject::deleteLater);
    }
    m_painel->setProperty("fechando", false);
    auto *c = new ConteudoDaBandeja(m_estado, true, m_painel);
    c->definirAoSair([this] { fechar(); });
    c->definirAoFechar(m_aoFechar);
    c->installEventFilter(this);
    m_conteudo = c;
    m_tamanho = QSizeF();
    c->show();
    medir();
    m_painel->desvanecer(0, 0);
    m_painel->show();
    m_painel->raise();
    m_painel->activateWindow();
    m_painel->desvanecer(1, JanelaFlutuanteDaBandeja::entradaMs);
    cliques()->ligar(true);
    emit abriu();
}

void Bandeja::fechar()
{
    if (!m_painel || !m_painel->isVisible() || m_painel->property("fechando").toBool())
        return;
    m_painel->setProperty("fechando", true);
    if (m_cliques && !m_ouvirSempre)
        m_cliques->ligar(false);
    QPointer<JanelaFlutuanteDaBandeja> painel = m_painel;
    QPointer<Bandeja> eu(this);
    m_painel->desvanecer(0, JanelaFlutuanteDaBandeja::saidaMs, [painel, eu] {
        // Only when nothing opened it again during the fade.
        if (!painel || !eu || !painel->property("fechando").toBool() || painel->opacidade() != 0)
            return;
        painel->setProperty("fechando", false);
        painel->hide();
        delete eu->m_conteudo.data();
        emit eu->fechou();
    });
}

void Bandeja::fecharAgora()
{
    if (m_cliques && !m_ouvirSempre)
        m_cliques->ligar(false);
    if (!m_painel)
        return;
    m_painel->setProperty("fechando", false);
    m_painel->hide();
    delete m_conteudo.data();
}

bool Bandeja::eventFilter(QObject *o, QEvent *e)
{
    if (o == m_conteudo && e->type() == QEvent::LayoutRequest) {
        QPointer<Bandeja> eu(this);
        QTimer::singleShot(0, this, [eu] {
            if (eu)
                eu->medir();
        });
    }
    return QObject::eventFilter(o, e);
}

void Bandeja::medir()
{
    if (!m_conteudo || !m_painel)
        return;
    const QSizeF novo = m_conteudo->sizeHint();
    if (!m_tamanho.isEmpty() && !PosicaoDaBandeja::mudouDeTamanho(m_tamanho, novo))
        return;
    m_tamanho = novo;
    const QSize s = novo.toSize();
    m_conteudo->setGeometry(QRect(QPoint(0, 0), s));
    m_painel->resize(s);
    posicionar();
}

QRect Bandeja::retanguloDoIcone() const
{
    if (m_retanguloDado.isValid())
        return m_retanguloDado;
    if (m_item && m_item->geometry().isValid())
        return m_item->geometry();
    if (!m_pontoDoHost.isNull())
        return retanguloPeloPonto(m_pontoDoHost);
    if (!m_pontoDoClique.isNull())
        return retanguloPeloPonto(m_pontoDoClique);
    // Nothing known: the far end of the bar, where trays sit (the top right
    // corner when no bar takes room from the screen).
    QScreen *tela = QGuiApplication::primaryScreen();
    if (!tela)
        return retanguloPeloPonto(QCursor::pos());
    const QRect g = tela->geometry(), util = tela->availableGeometry();
    if (util.bottom() < g.bottom() && util.top() == g.top())
        return retanguloPeloPonto(QPoint(g.right(), g.bottom()));
    if (util.left() > g.left() && util.top() == g.top() && util.bottom() == g.bottom())
        return retanguloPeloPonto(QPoint(g.left(), g.bottom()));
    if (util.right() < g.right() && util.top() == g.top() && util.bottom() == g.bottom())
        return retanguloPeloPonto(QPoint(g.right(), g.bottom()));
    return retanguloPeloPonto(QPoint(g.right(), g.top()));
}

QRect Bandeja::retanguloPeloPonto(const QPoint &p)
{
    // The icon lies between the point and the usable area of its screen
    // (the bar is outside that area).
    QScreen *tela = QGuiApplication::screenAt(p);
    if (!tela)
        tela = QGuiApplication::primaryScreen();
    QRect r(p, QSize(1, 1));
    if (!tela)
        return r;
    const QRect util = tela->availableGeometry();
    if (p.y() < util.top())
        r.setBottom(util.top() - 1);
    else if (p.y() > util.bottom())
        r.setTop(util.bottom() + 1);
    else if (p.x() < util.left())
        r.setRight(util.left() - 1);
    else if (p.x() > util.right())
        r.setLeft(util.right() + 1);
    return r;
}

void Bandeja::posicionar()
{
    if (!m_painel)
        return;
    // A Wayland client cannot place its windows: the compositor does.
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        return;
    const QRect icone = retanguloDoIcone();
    QScreen *tela = QGuiApplication::screenAt(icone.center());
    if (!tela)
        tela = QGuiApplication::primaryScreen();
    if (!tela)
        return;
    const QPointF onde = PosicaoDaBandeja::posicionar(QRectF(icone), QRectF(tela->availableGeometry()), m_tamanho);
    m_painel->move(onde.toPoint());
}
