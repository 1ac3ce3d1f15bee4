#include "quilvo/ui/bandeja/ConteudoDaBandeja.h"

#include "core/supervisao/AppState.h"
#include "ondrel/Esmaecer.h"
#include "ondrel/FundoDoTema.h"
#include "ondrel/Ligar.h"
#include "quilvo/ui/bandeja/PainelDaBandeja.h"
#include "quilvo/ui/janela/TelaLogin.h"
#include "ondrel/TemaAtual.h"

#include <QVBoxLayout>

ConteudoDaBandeja::ConteudoDaBandeja(AppState *estado, bool noVidro, QWidget *pai)
    : QWidget(pai),
      m_estado(estado),
      m_noVidro(noVidro)
{
    setObjectName(QStringLiteral("conteudo-do-bolso"));
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    if (!noVidro)
        janelaOndrel(this);
    ligar(estado, &AppState::temaIdChanged, this, [this] {
        if (m_estado && !m_estado->temaId().isEmpty())
            TemaAtual::instancia()->definirTemaId(m_estado->temaId());
    });
    ligar(estado, &AppState::escopoChanged, this, [this] { montar(); });
    // A saved token is a person who is logged in, scope or not (a stopped
    // server gives none): only a person without a token gets the form. A
    // token typed into the form here waits for its scope before the panel.
    connect(estado, &AppState::tokenChanged, this, [this] {
        if (m_login && !m_estado->token().isEmpty())
            m_esperandoEscopo = true;
        if (m_estado->token().isEmpty())
            m_esperandoEscopo = false;
        montar();
    });
    // The content crossfades into a new theme on its spring: the tray's own,
    // between a profile change (Molas::troca) and the window's (Molas::suave).
    static constexpr Mola molaDoTema{0.35, 1.0};
    connect(TemaAtual::instancia(), &TemaAtual::temaVaiMudar, this, [this] { esmaecerDe(this, molaDoTema); });
}

void ConteudoDaBandeja::montar()
{
    if (!m_estado)
        return;
    if (m_esperandoEscopo && m_estado->escopo())
        m_esperandoEscopo = false;
    const bool comPainel = AppState::bancada().has_value()
        || (!m_estado->token().isEmpty() && !(m_esperandoEscopo && !m_estado->escopo()));
    if (m_atual && comPainel == bool(m_painel))
        return;
    delete m_atual.data();
    if (comPainel) {
        auto *p = new PainelDaBandeja(m_estado);
        p->definirAoSair(m_aoSair);
        if (m_aoFechar)
            p->definirAoFechar(m_aoFechar);
        m_painel = p;
        m_atual = p;
    } else {
        auto *caixa = new QWidget;
        auto *l = new QVBoxLayout(caixa);
        l->setContentsMargins(margemDoLogin, margemDoLogin, margemDoLogin, margemDoLogin);
        auto *t = new TelaLogin(m_estado, false);
        t->setFixedWidth(larguraDoLogin);
        if (m_aoFechar)
            t->definirAoFechar(m_aoFechar);
        l->addWidget(t);
        m_login = t;
        m_atual = caixa;
    }
    layout()->addWidget(m_atual);
    emit trocou();
}

void ConteudoDaBandeja::definirAoSair(std::function<void()> f)
{
    m_aoSair = std::move(f);
    if (m_painel)
        m_painel->definirAoSair(m_aoSair);
}

void ConteudoDaBandeja::definirAoFechar(std::function<void()> f)
{
    m_aoFechar = std::move(f);
    if (m_painel)
        m_painel->definirAoFechar(m_aoFechar);
    if (m_login)
        m_login->definirAoFechar(m_aoFechar);
}

QSize ConteudoDaBandeja::sizeHint() const
{
    if (!m_atual)
        return QSize(0, 0);
    QLayout *l = m_atual->layout();
    const int w = m_atual->sizeHint().width();
    if (l && l->hasHeightForWidth())
        return QSize(w, l->totalHeightForWidth(w));
    return m_atual->sizeHint();
}
