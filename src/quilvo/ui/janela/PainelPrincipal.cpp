#include "quilvo/ui/janela/PainelPrincipal.h"
#include "ondrel/Contraste.h"
#include "ondrel/FocoDeTeclado.h"

#include <QFocusEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <cmath>

#include "ondrel/Aparecer.h"
#include "ondrel/Esmaecer.h"
#include "core/supervisao/AppState.h"
#include "core/atualizacao/AtualizadorApp.h"
#include "ondrel/FundoDoTema.h"
#include "ondrel/Ligar.h"
#include "plataforma/EsteComputador.h"
#include "quilvo/ui/secoes/SecaoDiario.h"
#include "ondrel/Movimento.h"
#include "ondrel/Ptile.h"
#include "quilvo/ui/secoes/SecaoPessoas.h"
#include "quilvo/ui/secoes/SecaoProjetos.h"
#include "quilvo/ui/secoes/SecaoRede.h"
#include "quilvo/ui/secoes/SecaoAjustes.h"
#include "quilvo/ui/secoes/SecaoDesenvolvimento.h"
#include "quilvo/ui/secoes/SecaoSessoes.h"
#include "quilvo/ui/janela/VisaoGeral.h"
#include "ondrel/Superficie.h"
#include "quilvo/ui/janela/TelaLogin.h"
#include "ondrel/TemaAtual.h"
#include "ondrel/Textos.h"
#include "quilvo/ui/componentes/Texto.h"
#include "ondrel/Tipografia.h"
#include "ondrel/Medidas.h"

// The side bar's rows sit 1 point apart; the login card has more padding
// than a section's card and stands 60 points below the window's top.
constexpr int entreItensDaBarra = 1;
constexpr int dentroDoLogin = 20;
constexpr int acimaDoLogin = 60;

// One row of the sidebar: the section's title; the chosen one on a soft
// accent capsule.
class ItemDaBarra : public FocoDeTeclado<QWidget> {
public:
    ItemDaBarra(SecaoPainel s, std::function<void()> aoEscolher, std::function<void(int)> aoMover)
        : m_secao(s),
          m_aoEscolher(std::move(aoEscolher)),
          m_aoMover(std::move(aoMover))
    {
        setObjectName(QStringLiteral("secao-") + Secoes::textoDaSecao(s));
        setAccessibleName(PainelPrincipal::tituloDaSecao(s));
        setFixedHeight(28);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
        TemaAtual::seguir(this);
    }
    void setEscolhido(bool e)
    {
        if (m_escolhido == e)
            return;
        m_escolhido = e;
        update();
    }
    bool escolhido() const { return m_escolhido; }

protected:
    void mousePressEvent(QMouseEvent *e) override
    {
        if (e->button() == Qt::LeftButton)
            m_aoEscolher();
    }
    void keyPressEvent(QKeyEvent *e) override
    {
        if (e->key() == Qt::Key_Space || e->key() == Qt::Key_Return)
            m_aoEscolher();
        else if (e->key() == Qt::Key_Up || e->key() == Qt::Key_Down)
            m_aoMover(e->key() == Qt::Key_Up ? -1 : 1);
        else
            QWidget::keyPressEvent(e);
    }
    void paintEvent(QPaintEvent *) override
    {
        const Tema &t = TemaAtual::atual();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r = QRectF(rect()).adjusted(0, 1, 0, -1);
        if (m_escolhido) {
            p.setPen(Qt::NoPen);
            p.setBrush(comOpacidade(t.azul, 0.22));
            p.drawRoundedRect(r, 7, 7);
        }
        if (focoDeTeclado()) {
            p.setPen(QPen(comOpacidade(t.azul, 0.7), 1.2));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(r.adjusted(0.6, 0.6, -0.6, -0.6), 7, 7);
        }
        static const QFont f = FontesQuilvo::inter(Tipografia::Tamanho::texto, QFont::Medium);
        p.setFont(f);
        QList<QColor> sob = Contraste::fundosSob(this, t);
        if (m_escolhido)
            sob = Contraste::comCamada(sob, comOpacidade(t.azul, 0.22));
        p.setPen(Contraste::legivel(t.texto, sob));
        const QFontMetrics fm(f);
        p.drawText(r.adjusted(10, 0, -6, 0), Qt::AlignLeft | Qt::AlignVCenter,
                   fm.elidedText(PainelPrincipal::tituloDaSecao(m_secao), Qt::ElideRight, width() - 16));
    }

private:
    SecaoPainel m_secao;
    std::function<void()> m_aoEscolher;
    std::function<void(int)> m_aoMover;
    bool m_escolhido = false;
};

// The fade of a new section's content. Sections hold pieces that run their
// own entrance through a graphics effect, and effects do not nest well, so
// instead of fading the content this veil lies over it and fades away: it
// paints the window's own background at the remaining opacity.
class VeuDeEntrada : public QWidget {
public:
    explicit VeuDeEntrada(QWidget *pai) : QWidget(pai)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        hide();
    }
    void definir(qreal opacidade)
    {
        m_opacidade = opacidade;
        setVisible(opacidade > 0.001);
        // A window-sized picture is kept only while a section comes in.
        if (!isVisible())
            m_cache = QPixmap();
        if (isVisible()) {
            raise();
            update();
        }
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // The background is drawn once per theme and size, then only blitted
        // at the frame's opacity.
        QWidget *janela = window();
        const QString chave = TemaAtual::atual().id;
        const qreal dpr = devicePixelRatioF();
        if (m_cache.size() != janela->size() * dpr || m_cacheTema != chave) {
            m_cache = QPixmap(janela->size() * dpr);
            m_cache.setDevicePixelRatio(dpr);
            QPainter c(&m_cache);
            FundoDoTema::pintar(c, janela->rect(), TemaAtual::atual());
            m_cacheTema = chave;
        }
        QPainter p(this);
        p.setOpacity(m_opacidade);
        const QPoint origem = mapTo(janela, QPoint(0, 0));
        p.drawPixmap(QPointF(0, 0), m_cache, QRectF(QPointF(origem) * dpr, QSizeF(size()) * dpr));
    }

private:
    qreal m_opacidade = 0;
    QPixmap m_cache;
    QString m_cacheTema;
};

namespace {
// The sidebar column: the window's themed background with `painel` at
// 0.35 over it, and a hairline on its right edge.
class FundoDaBarra : public QWidget {
public:
    FundoDaBarra()
    {
        TemaAtual::seguir(this);
        // Its rows' texts read on this tint, not on the bare page.
        Contraste::marcarCamada(this, [](const Tema &t) { return comOpacidade(t.painel, 0.35); });
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const Tema &t = TemaAtual::atual();
        QPainter p(this);
        p.fillRect(rect(), comOpacidade(t.painel, 0.35));
        p.fillRect(QRect(width() - 1, 0, 1, height()), t.borda);
    }
};

// A section made of its title and one tab on a raised surface.
QWidget *comAba(const QString &titulo, const QString &subtitulo, int alturaMinima, QWidget *aba)
{
    auto *w = new QWidget;
    auto *v = new QVBoxLayout(w);
    // A child is drawn only inside its parent: the raised surface's shadow
    // needs this room around it, which the window takes off its own margins.
    const int r = PainelPrincipal::recuoDaSombra;
    v->setContentsMargins(r, 0, r, r);
    w->setProperty("recuoDaSombra", r);
    v->setSpacing(Medidas::tituloECartao);
    v->addWidget(new TituloDeSecao(titulo, subtitulo));
    if (alturaMinima > 0)
        aba->setMinimumHeight(alturaMinima);
    auto *s = superficie(aba, Superficie::elevada, Medidas::dentroDoCartao);
    aparecer(s, 0);
    v->addWidget(s, 1);
    return w;
}
} // namespace

const QList<SecaoPainel> &PainelPrincipal::todasAsSecoes()
{
    static const QList<SecaoPainel> todas{SecaoPainel::geral,    SecaoPainel::sessoes,        SecaoPainel::rede,
                                          SecaoPainel::projetos, SecaoPainel::pessoas,        SecaoPainel::ajustes,
                                          SecaoPainel::diario,   SecaoPainel::desenvolvimento};
    return todas;
}

QString PainelPrincipal::tituloDaSecao(SecaoPainel s)
{
    switch (s) {
    case SecaoPainel::geral: return QString::fromUtf8("Visão geral");
    case SecaoPainel::sessoes: return QString::fromUtf8("Sessões");
    case SecaoPainel::rede: return QStringLiteral("Rede");
    case SecaoPainel::projetos: return QStringLiteral("Projetos");
    case SecaoPainel::pessoas: return QStringLiteral("Pessoas e tokens");
    case SecaoPainel::ajustes: return QStringLiteral("Ajustes");
    case SecaoPainel::diario: return QString::fromUtf8("Diário");
    case SecaoPainel::desenvolvimento: return QStringLiteral("Desenvolvimento");
    }
    return {};
}

QWidget *PainelPrincipal::criarSecao(SecaoPainel s, AppState *estado)
{
    switch (s) {
    case SecaoPainel::geral: return new VisaoGeral(estado);
    case SecaoPainel::sessoes: return new SecaoSessoes(estado);
    case SecaoPainel::ajustes: return new SecaoAjustes(estado);
    case SecaoPainel::projetos:
        return comAba(QStringLiteral("Projetos"),
                      QString::fromUtf8("O que o seu token administra: arquivar, restaurar, e a que produtora ou "
                                        "núcleo cada projeto pertence."),
                      460, new SecaoProjetos(estado));
    case SecaoPainel::pessoas:
        return comAba(QStringLiteral("Pessoas e tokens"),
                      QString::fromUtf8("Emitir a entrada de alguém, só dentro do que você administra."), 420,
                      new SecaoPessoas(estado));
    case SecaoPainel::rede:
        return comAba(QStringLiteral("Rede"),
                      QString::fromUtf8("Os Quilvos do set e onde a equipe se encontra. A troca só acontece quando "
                                        "nada está rodando — sem gravação, cronômetro ou ensaio."),
                      0, new SecaoRede(estado));
    case SecaoPainel::diario:
        return comAba(QString::fromUtf8("Diário"),
                      QStringLiteral("O que o servidor ") + EsteComputador::deste()
                          + QStringLiteral(" disse desde que o app abriu."),
                      420, new SecaoDiario(estado));
    case SecaoPainel::desenvolvimento: return new SecaoDesenvolvimento(estado);
    default: return nullptr;
    }
}

bool PainelPrincipal::mostraGestao(const std::optional<bool> &administra) { return administra.value_or(false); }

PainelPrincipal::PainelPrincipal(AppState *estado, QWidget *pai) : QWidget(pai), m_estado(estado)
{
    setMinimumSize(larguraMinima, alturaMinima);
    auto *h = new QHBoxLayout(this);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(0);
    h->addWidget(montarBarra());

    m_rolagem = new QScrollArea;
    m_rolagem->setFrameShape(QFrame::NoFrame);
    m_rolagem->setWidgetResizable(true);
    m_rolagem->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Tab goes from control to control (the area scrolls each one into
    // view); the area itself is no stop, since it shows no focus of its own.
    m_rolagem->setFocusPolicy(Qt::NoFocus);
    m_rolagem->viewport()->setAutoFillBackground(false);
    m_palco = new QWidget;
    m_palco->setAutoFillBackground(false);
    m_palcoLayout = new QVBoxLayout(m_palco);
    m_palcoLayout->setContentsMargins(0, 0, 0, 0);
    m_rolagem->setWidget(m_palco);
    m_palco->setAutoFillBackground(false); // setWidget turned it on
    h->addWidget(m_rolagem, 1);

    m_veu = new VeuDeEntrada(m_rolagem->viewport());
    m_entrada = new AnimacaoMola(Molas::troca, this, AnimacaoMola::SemMovimento::esmaece);
    connect(m_entrada, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &v) { aplicarEntrada(v.toReal()); });

    // The window root carries the person's theme to every view inside.
    ligar(estado, &AppState::temaIdChanged, this, [this] { trocarTema(); });
    janelaOndrel(this);

    ligar(estado, &AppState::secaoPainelChanged, this, [this] {
        for (auto it = m_itens.begin(); it != m_itens.end(); ++it)
            it.value()->setEscolhido(it.key() == int(m_estado->secaoPainel()));
        mostrar();
    });
    connect(estado, &AppState::tokenChanged, this, [this] {
        if (m_mostrandoLogin && !m_estado->token().isEmpty())
            m_esperandoEscopo = true;
        mostrar();
    });
    ligar(estado, &AppState::escopoChanged, this, [this] {
        const auto &e = m_estado->escopo();
        m_grupoGestao->setVisible(mostraGestao(e ? std::optional<bool>(e->administra()) : std::nullopt));
        if (e && m_esperandoEscopo) {
            m_esperandoEscopo = false;
            mostrar();
        }
    });
}

bool PainelPrincipal::grupoGestaoVisivel() const { return !m_grupoGestao->isHidden(); }

QWidget *PainelPrincipal::montarBarra()
{
    auto *barra = new FundoDaBarra;
    barra->setObjectName(QStringLiteral("barraLateral"));
    barra->setMinimumWidth(190);
    barra->setMaximumWidth(260);
    barra->setFixedWidth(210);
    auto *v = new QVBoxLayout(barra);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);

    // The brand: tile, name and the installed version.
    auto *marca = new QWidget;
    marca->setObjectName(QStringLiteral("marca"));
    auto *mh = new QHBoxLayout(marca);
    mh->setContentsMargins(Medidas::entreBlocos, Medidas::entreControles + Medidas::entrePecas, Medidas::entreBlocos,
                           Medidas::entreControles);
    mh->setSpacing(Medidas::entreLinhas);
    mh->addWidget(new Ptile(QStringLiteral("Qv"), std::nullopt, 34));
    auto *nomes = new QVBoxLayout;
    nomes->setSpacing(0);
    nomes->addWidget(new Texto(QStringLiteral("QUILVO"), Tipografia::marca(), Texto::Tom::texto));
    nomes->addWidget(new Texto(m_estado->atualizadorApp()->nomeInstalado(), Tipografia::hora()));
    mh->addLayout(nomes, 1);
    v->addWidget(marca);

    auto *lista = new QVBoxLayout;
    lista->setContentsMargins(Medidas::entreLinhas, Medidas::entrePecas, Medidas::entreLinhas, Medidas::entreLinhas);
    lista->setSpacing(entreItensDaBarra);
    // The object name keeps the group's first label ("grupo-Este Mac"), whatever it reads now.
    auto grupo = [this, lista](const QString &chave, const QString &rotulo, std::initializer_list<SecaoPainel> secoes) {
        auto *g = new QWidget;
        g->setObjectName(QStringLiteral("grupo-") + chave);
        auto *gv = new QVBoxLayout(g);
        gv->setContentsMargins(0, 0, 0, Medidas::entreLinhas);
        gv->setSpacing(entreItensDaBarra);
        auto *r = new Rotulo(rotulo);
        auto *rotuloComMargem = new QWidget;
        auto *rl = new QHBoxLayout(rotuloComMargem);
        rl->setContentsMargins(Medidas::entreLinhas, Medidas::entrePecas, 0, Medidas::justo);
        rl->addWidget(r);
        gv->addWidget(rotuloComMargem);
        for (SecaoPainel s : secoes) {
            // Up and down walk the visible rows, choosing as they go.
            auto *item = new ItemDaBarra(
                s, [this, s] { selecionar(s); },
                [this, s](int passo) {
                    const QList<SecaoPainel> &todas = todasAsSecoes();
                    for (qsizetype i = todas.indexOf(s) + passo; i >= 0 && i < todas.size(); i += passo) {
                        ItemDaBarra *outro = m_itens.value(int(todas[i]));
                        if (outro && outro->isVisibleTo(this)) {
                            selecionar(todas[i]);
                            outro->setFocus(Qt::TabFocusReason);
                            return;
                        }
                    }
                });
            m_itens.insert(int(s), item);
            gv->addWidget(item);
        }
        lista->addWidget(g);
        return g;
    };
    grupo(QStringLiteral("Ao vivo"), QStringLiteral("Ao vivo"),
          {SecaoPainel::geral, SecaoPainel::sessoes, SecaoPainel::rede});
    m_grupoGestao =
        grupo(QString::fromUtf8("Gestão"), QString::fromUtf8("Gestão"), {SecaoPainel::projetos, SecaoPainel::pessoas});
    grupo(QStringLiteral("Este Mac"), EsteComputador::Este(), {SecaoPainel::ajustes, SecaoPainel::diario});
    grupo(QStringLiteral("Varkelo"), QStringLiteral("Varkelo"), {SecaoPainel::desenvolvimento});
    lista->addStretch(1);
    v->addLayout(lista, 1);
    return barra;
}

void PainelPrincipal::selecionar(SecaoPainel s)
{
    if (m_estado)
        m_estado->setSecaoPainel(s);
}

void PainelPrincipal::mostrar()
{
    if (!m_estado)
        return;
    const bool login =
        !AppState::bancada() && (m_estado->token().isEmpty() || (m_esperandoEscopo && !m_estado->escopo()));
    if (m_estado->token().isEmpty())
        m_esperandoEscopo = false;
    const SecaoPainel secao = m_estado->secaoPainel();
    if (login == m_mostrandoLogin && m_moldura && (login || m_secaoMostrada == secao))
        return;

    if (m_moldura) {
        m_moldura->hide();
        m_moldura->deleteLater();
    }
    m_moldura = new QWidget(m_palco);
    auto *mh = new QHBoxLayout(m_moldura);
    m_molduraLayout = mh;
    mh->setContentsMargins(Medidas::ladosDaSecao, Medidas::topoDaSecao, Medidas::ladosDaSecao, Medidas::topoDaSecao);
    mh->setSpacing(0);
    m_mostrandoLogin = login;
    if (login) {
        // Nobody is logged in yet: the first-login form, on a raised card.
        m_secaoMostrada.reset();
        auto *tela = new TelaLogin(m_estado, false);
        tela->setMaximumWidth(460);
        auto *s = superficie(tela, Superficie::elevada, dentroDoLogin);
        s->setMaximumWidth(500);
        m_conteudo = tela;
        auto *coluna = new QVBoxLayout;
        coluna->addSpacing(acimaDoLogin);
        coluna->addWidget(s);
        coluna->addStretch(1);
        mh->addStretch(1);
        mh->addLayout(coluna, 3);
        mh->addStretch(1);
    } else {
        m_secaoMostrada = secao;
        m_conteudo = criarSecao(secao, m_estado);
        if (m_conteudo) {
            const int r = m_conteudo->property("recuoDaSombra").toInt();
            mh->setContentsMargins(Medidas::ladosDaSecao - r, Medidas::topoDaSecao, Medidas::ladosDaSecao - r,
                                   Medidas::topoDaSecao - r);
            m_conteudo->setMaximumWidth(980 + 2 * r);
            mh->addWidget(m_conteudo, 1, Qt::AlignTop);
        }
        mh->addStretch(0);
    }
    m_palcoLayout->addWidget(m_moldura);
    m_rolagem->verticalScrollBar()->setValue(0); // a new section starts at its top
    m_moldura->show();

    // The new content fades in, sliding up 6 points unless motion is reduced.
    m_deslizeInicial = Movimento::reduzido() ? 0 : deslizeDeEntrada;
    m_entrada->stop();
    aplicarEntrada(0);
    m_entrada->setStartValue(0.0);
    m_entrada->setEndValue(1.0);
    m_entrada->start();
}

void PainelPrincipal::aplicarEntrada(qreal progresso)
{
    m_progresso = progresso;
    const qreal deslize = (1 - progresso) * m_deslizeInicial;
    if (m_molduraLayout && std::lround(deslize) != std::lround(m_deslize)) {
        QMargins m = m_molduraLayout->contentsMargins();
        m.setTop(Medidas::topoDaSecao + int(std::lround(deslize)));
        m_molduraLayout->setContentsMargins(m);
    }
    m_deslize = deslize;
    m_veu->setGeometry(m_rolagem->viewport()->rect());
    m_veu->definir(1 - progresso);
}

void PainelPrincipal::trocarTema()
{
    const QString id = m_estado->temaId();
    if (id == TemaAtual::instancia()->temaId())
        return;
    // A visible window crossfades into the new theme (Molas::suave): a
    // picture of it in the old one lies on top and fades away.
    if (!m_fotoDoTema) {
        m_fotoDoTema = esmaecerDe(this, Molas::suave, true);
        if (m_fotoDoTema)
            m_fotoDoTema->setObjectName(QStringLiteral("fotoDoTemaAnterior"));
    }
    TemaAtual::instancia()->definirTemaId(id);
}

void PainelPrincipal::concluirEntrada()
{
    m_entrada->stop();
    aplicarEntrada(1);
    delete m_fotoDoTema.data();
}
