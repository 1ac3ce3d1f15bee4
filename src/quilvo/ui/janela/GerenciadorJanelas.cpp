#include "quilvo/ui/janela/GerenciadorJanelas.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFont>
#include <QGuiApplication>
#include <QPixmapCache>
#include <QScreen>

#include "core/supervisao/AjustesQuilvo.h"
#include "core/supervisao/AppState.h"
#include "quilvo/ui/janela/PainelPrincipal.h"
#include "plataforma/Plataforma.h"

GerenciadorJanelas *GerenciadorJanelas::instancia()
{
    static GerenciadorJanelas *unico = new GerenciadorJanelas; // lives until the process ends
    return unico;
}

GerenciadorJanelas::GerenciadorJanelas()
{
    m_liberar = new QTimer(this);
    m_liberar->setSingleShot(true);
    m_liberar->setInterval(liberarAposMs);
    connect(m_liberar, &QTimer::timeout, this, &GerenciadorJanelas::liberar);
    if (qApp)
        connect(qApp, &QCoreApplication::aboutToQuit, this, [this] { guardarGeometria(); });
}

void GerenciadorJanelas::definirEsperaParaLiberar(int ms) { m_liberar->setInterval(ms); }

void GerenciadorJanelas::liberar()
{
    if (!m_janela || m_janela->isVisible())
        return;
    guardarGeometria();
    // Deleted at once: nothing of the window runs now (it is hidden and this
    // is a timer's turn of the event loop); the heap's free pages go back.
    delete m_janela.data();
    // Pictures cached for the window's rows (session chips) go with it, and
    // so does Qt's font cache: its engines keep font files mapped and their
    // glyph pictures on the heap. Fonts still in use (the tray's panel) get
    // their engines back on their next use; QGuiApplication takes the same
    // step when it ends.
    QPixmapCache::clear();
    QFont::cleanup();
    Plataforma::devolverMemoriaLivre();
}

void GerenciadorJanelas::abrirConfiguracoes(AppState *estado, std::optional<SecaoPainel> secao)
{
    if (!estado)
        return;
    if (secao)
        estado->setSecaoPainel(*secao);
    if (!m_janela) {
        auto *j = new PainelPrincipal(estado);
        j->setWindowTitle(QStringLiteral("Quilvo"));
        j->setMinimumSize(PainelPrincipal::larguraMinima, PainelPrincipal::alturaMinima);
        const QByteArray guardada = AjustesQuilvo().value(ChaveDeAjuste::geometriaDaJanela).toByteArray();
        if (guardada.isEmpty() || !j->restoreGeometry(guardada)) {
            j->resize(PainelPrincipal::larguraPadrao, PainelPrincipal::alturaPadrao);
            if (QScreen *tela = QGuiApplication::primaryScreen()) {
                QRect r = j->frameGeometry();
                r.moveCenter(tela->availableGeometry().center());
                j->move(r.topLeft());
            }
        }
        j->installEventFilter(this);
        m_janela = j;
        ++m_criadas;
    }
    m_liberar->stop();
    m_janela->show();
    m_janela->setWindowState(m_janela->windowState() & ~Qt::WindowMinimized);
    m_janela->raise();
    m_janela->activateWindow();
    estado->carregarEscopo(6);
}

void GerenciadorJanelas::guardarGeometria()
{
    if (m_janela)
        AjustesQuilvo().setValue(ChaveDeAjuste::geometriaDaJanela, m_janela->saveGeometry());
}

bool GerenciadorJanelas::olhando(SecaoPainel secao) const
{
    return m_janela && m_janela->isVisible() && !m_janela->isMinimized() && m_janela->isActiveWindow()
        && m_janela->secaoMostrada() == secao;
}

bool GerenciadorJanelas::eventFilter(QObject *o, QEvent *e)
{
    // Closing only hides the window (it is kept for the next open); its
    // geometry is stored each time it goes away.
    if (o == m_janela && (e->type() == QEvent::Close || e->type() == QEvent::Hide)) {
        guardarGeometria();
        if (e->type() == QEvent::Hide)
            m_liberar->start();
    }
    if (o == m_janela && e->type() == QEvent::Show)
        m_liberar->stop();
    if (o == m_janela && e->type() == QEvent::WindowActivate)
        emit ativada();
    return QObject::eventFilter(o, e);
}
