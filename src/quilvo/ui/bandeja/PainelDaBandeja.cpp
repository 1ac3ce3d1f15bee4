#include "quilvo/ui/bandeja/PainelDaBandeja.h"
#include "ondrel/Contraste.h"
#include "ondrel/FocoDeTeclado.h"

#include "ondrel/Aparecer.h"
#include "core/supervisao/AppState.h"
#include "core/atualizacao/AtualizadorApp.h"
#include "core/supervisao/ServerProcess.h"
#include "ondrel/BotaoOndrel.h"
#include "plataforma/EsteComputador.h"
#include "quilvo/ui/componentes/CantoComEtiqueta.h"
#include "core/comum/ConfirmacaoDeCopia.h"
#include "core/bandeja/RegrasDaBandeja.h"
#include "quilvo/ui/componentes/ContagemGrande.h"
#include "quilvo/ui/componentes/Estilos.h"
#include "ondrel/EtiquetaDeEstado.h"
#include "ondrel/Esmaecer.h"
#include "core/supervisao/EtiquetaDoServidor.h"
#include "quilvo/ui/secoes/FluxoDeChips.h"
#include "quilvo/ui/janela/GerenciadorJanelas.h"
#include "quilvo/ui/janela/LinhaAtualizacao.h"
#include "core/sessoes/LinkDireto.h"
#include "ondrel/Ligar.h"
#include "core/sessoes/ModeloSessoes.h"
#include "ondrel/Pontos.h"
#include "ondrel/Ptile.h"
#include "quilvo/ui/janela/SeletorDePerfil.h"
#include "ondrel/Superficie.h"
#include "quilvo/ui/componentes/Texto.h"
#include "ondrel/Textos.h"
#include "ondrel/Tipografia.h"
#include "ondrel/Medidas.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QVBoxLayout>

// The tray's counts: people connected, and per group.
constexpr qreal tamanhoDasConexoes = 30;
constexpr qreal tamanhoDaContagemDoGrupo = 18;

namespace {

int g_naTela = 0;

// A borderless text button of the footer: the label alone, dimmed while
// pressed, with the keyboard ring around it under Tab focus.
class BotaoDeTexto : public FocoDeTeclado<QAbstractButton> {
public:
    explicit BotaoDeTexto(const QString &texto, QWidget *pai = nullptr) : FocoDeTeclado<QAbstractButton>(pai)
    {
        setText(texto);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
        TemaAtual::seguir(this);
    }
    QSize sizeHint() const override
    {
        const QFontMetricsF fm(Tipografia::legenda());
        return QSize(int(std::ceil(fm.horizontalAdvance(text()))) + 4, int(std::ceil(fm.height())) + 8);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setFont(Tipografia::legenda());
        QColor c = TemaAtual::atual().texto;
        if (isDown())
            c.setAlphaF(0.6f);
        p.setPen(c);
        p.drawText(rect(), Qt::AlignCenter, text());
        if (focoDeTeclado()) {
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(QPen(Contraste::paraTexto(this, TemaAtual::atual().azul, TemaAtual::atual(), Contraste::grande), 1.5));
            p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 5, 5);
        }
    }
    void keyPressEvent(QKeyEvent *e) override
    {
        if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)
            animateClick();
        else
            FocoDeTeclado<QAbstractButton>::keyPressEvent(e);
    }
};

// The footer: a one-point rule in `borda` along its top edge.
class Rodape : public QWidget {
public:
    explicit Rodape(QWidget *pai = nullptr) : QWidget(pai) { TemaAtual::seguir(this); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(QRectF(0, 0, width(), 1), TemaAtual::atual().borda);
    }
};

QWidget *linha(QLayout *l)
{
    auto *w = new QWidget;
    w->setLayout(l);
    l->setContentsMargins(0, 0, 0, 0);
    return w;
}

} // namespace

int PainelDaBandeja::naTela() { return g_naTela; }

PainelDaBandeja::PainelDaBandeja(AppState *estado, QWidget *pai) : QWidget(pai), m_estado(estado)
{
    setObjectName(QStringLiteral("painel-de-bolso"));
    setFixedWidth(largura);
    m_aoFechar = [] { QCoreApplication::quit(); };
    m_copiado = new ConfirmacaoDeCopia(copiadoMs, this);

    auto *coluna = new QVBoxLayout(this);
    coluna->setContentsMargins(margem, margem, margem, margem);
    coluna->setSpacing(entreLinhas);
    coluna->setSizeConstraint(QLayout::SetMinAndMaxSize);

    QWidget *cabecalho = criarCabecalho();
    coluna->addWidget(cabecalho);
    aparecer(cabecalho, 0);

    QWidget *cartao = criarCartao();
    coluna->addWidget(cartao);
    aparecer(cartao, 1);

    auto *bloco = new QWidget;
    m_caixaDoBloco = bloco;
    bloco->setObjectName(QStringLiteral("bloco-do-perfil"));
    m_bloco = new QVBoxLayout(bloco);
    m_bloco->setContentsMargins(0, 0, 0, 0);
    coluna->addWidget(bloco);
    aparecer(bloco, 2);

    // The short row hides itself when it has nothing to say; its box hides
    // it for the technician, whose block holds the complete one.
    m_linhaCurta = new LinhaAtualizacao(estado, false);
    auto *caixaCurta = new QVBoxLayout;
    caixaCurta->addWidget(m_linhaCurta);
    m_caixaCurta = linha(caixaCurta);
    m_caixaCurta->setObjectName(QStringLiteral("linha-curta"));
    coluna->addWidget(m_caixaCurta);

    m_linhaAtalhos = new QHBoxLayout;
    m_linhaAtalhos->setSpacing(Medidas::entrePecas);
    QWidget *atalhos = linha(m_linhaAtalhos);
    atalhos->setObjectName(QStringLiteral("atalhos"));
    coluna->addWidget(atalhos);
    aparecer(atalhos, 3);

    auto *rodape = new Rodape;
    rodape->setObjectName(QStringLiteral("rodape"));
    auto *r = new QHBoxLayout(rodape);
    r->setContentsMargins(0, Medidas::sobNota + Medidas::entrePecas, 0, 0);
    m_servidor = new BotaoDeTexto(QStringLiteral("Parar servidor"));
    m_servidor->setObjectName(QStringLiteral("botao-servidor"));
    m_fechar = new BotaoDeTexto(QStringLiteral("Fechar"));
    m_fechar->setObjectName(QStringLiteral("botao-fechar"));
    r->addWidget(m_servidor);
    r->addStretch(1);
    r->addWidget(m_fechar);
    coluna->addWidget(rodape);

    connect(m_servidor, &QAbstractButton::clicked, this, [this] {
        if (!m_estado)
            return;
        if (RegrasDaBandeja::rodapeParar(m_estado->status().has_value(), m_estado->processo()->rodando()))
            m_estado->pararServidorAPedido();
        else
            m_estado->iniciarServidorAPedido();
    });
    connect(m_fechar, &QAbstractButton::clicked, this, [this] {
        if (m_estado)
            m_estado->pararServidor();
        if (m_aoFechar)
            m_aoFechar();
    });

    m_observada = new EtiquetaDoServidor(estado, this);
    ligar(m_observada, &EtiquetaDoServidor::mudou, this, [this] {
        atualizarEtiqueta();
        atualizarCartao();
    });
    connect(TemaAtual::instancia(), &TemaAtual::temaMudou, this, [this] {
        atualizarEtiqueta();
        atualizarCartao();
    });
    ligar(estado, &AppState::statusChanged, this, [this] {
        atualizarCartao();
        atualizarAtalhos();
        atualizarRodape();
    });
    connect(estado, &AppState::textoAtividadeChanged, this, [this] { atualizarCartao(); });
    connect(estado->processo(), &ServerProcess::rodandoChanged, this, [this] { atualizarRodape(); });
    ligar(estado, &AppState::perfilChanged, this, [this] {
        esmaecerDe(this, Molas::troca); // the new profile's content fades in
        montarBloco();
        montarAtalhos();
        atualizarLinhaCurta();
    });
    connect(estado, &AppState::escopoChanged, this, [this] {
        if (m_estado && m_estado->perfil() == Perfil::gestao)
            montarBloco();
        atualizarAtalhos();
    });
    ligar(estado, &AppState::atualizadorMudou, this, [this] { atualizarLinhaCurta(); });
    connect(m_copiado, &ConfirmacaoDeCopia::copiadoChanged, this, [this] {
        // "Copiar link" and "Copiado" trade places with a short crossfade.
        for (BotaoOndrel *b : std::as_const(m_botoes))
            if (b->text() == QStringLiteral("Copiado") || b->text() == QStringLiteral("Copiar link"))
                esmaecerDe(b, Molas::imediata);
        atualizarAtalhos();
    });
}

PainelDaBandeja::~PainelDaBandeja()
{
    // Removed while on screen (the content switched to the login form).
    if (m_naTela && --g_naTela == 0 && m_estado)
        m_estado->iniciarPolling(pollFechado);
}

QSize PainelDaBandeja::sizeHint() const
{
    const int h = layout() ? layout()->totalHeightForWidth(largura) : 0;
    return QSize(largura, h > 0 ? h : (layout() ? layout()->totalSizeHint().height() : 0));
}

void PainelDaBandeja::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    if (m_naTela)
        return;
    m_naTela = true;
    if (g_naTela++ == 0 && m_estado)
        m_estado->iniciarPolling(pollAberto);
}

void PainelDaBandeja::hideEvent(QHideEvent *e)
{
    QWidget::hideEvent(e);
    if (!m_naTela)
        return;
    m_naTela = false;
    if (--g_naTela == 0 && m_estado)
        m_estado->iniciarPolling(pollFechado);
}

QWidget *PainelDaBandeja::criarCabecalho()
{
    auto *l = new QHBoxLayout;
    l->setSpacing(Medidas::entreLinhas);
    l->addWidget(new Ptile(QStringLiteral("Qv"), std::nullopt, 32), 0, Qt::AlignVCenter);

    auto *nomes = new QVBoxLayout;
    nomes->setSpacing(0);
    auto *titulo = new Texto(QStringLiteral("QUILVO"), Tipografia::marca(), Texto::Tom::texto);
    auto *nome = new Texto(RegrasDaBandeja::nomeNoCabecalho(LinkDireto::nomeLocal()), Tipografia::hora());
    nome->setObjectName(QStringLiteral("nome-local"));
    nome->setCorte(Qt::ElideMiddle);
    nome->setMinimumWidth(0);
    nome->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    nomes->addWidget(titulo);
    nomes->addWidget(nome);
    l->addLayout(nomes, 1);
    l->addSpacing(Medidas::justo);
    l->addWidget(new SeletorDePerfil(m_estado, true), 0, Qt::AlignVCenter);
    QWidget *w = linha(l);
    w->setObjectName(QStringLiteral("cabecalho"));
    return w;
}

QWidget *PainelDaBandeja::criarCartao()
{
    auto *superficie = new ModificadorSuperficie(Superficie::elevada, 14);
    m_etiqueta = new EtiquetaDeEstado();
    m_etiqueta->setObjectName(QStringLiteral("etiqueta-servidor"));
    auto *canto = new CantoComEtiqueta(superficie, m_etiqueta);
    canto->setObjectName(QStringLiteral("servidor"));
    QVBoxLayout *c = superficie->conteudo();
    c->setSpacing(Medidas::entreControles);

    auto *contagem = new QHBoxLayout;
    contagem->setSpacing(Medidas::entrePecas);
    m_conexoes = new ContagemGrande(Estilos::mono(tamanhoDasConexoes, QFont::DemiBold), Tipografia::legenda(), 6);
    m_conexoes->setContagemAnimada(Molas::contagem);
    m_conexoes->setObjectName(QStringLiteral("conexoes"));
    contagem->addWidget(m_conexoes, 0, Qt::AlignBottom);
    contagem->addStretch(1);
    auto *noAr = new QHBoxLayout;
    noAr->setSpacing(0);
    m_ponto = new PontoVivo(QColor(), 6, false);
    m_textoNoAr = new Texto(QString(), Tipografia::miudo());
    noAr->addWidget(m_ponto);
    noAr->addWidget(m_textoNoAr);
    m_noAr = linha(noAr);
    m_noAr->setObjectName(QStringLiteral("no-ar"));
    contagem->addWidget(m_noAr, 0, Qt::AlignVCenter);
    c->addWidget(linha(contagem));

    m_atividade = new Texto(QString(), Tipografia::legenda());
    m_atividade->setObjectName(QStringLiteral("atividade"));
    m_atividade->setQuebrar(true);
    m_atividade->setMaximoDeLinhas(2);
    c->addWidget(m_atividade);
    // The room the badge takes above the card, plus the card's 6 points.
    canto->setContentsMargins(0, Medidas::entrePecas, 0, 0);
    return canto;
}

void PainelDaBandeja::atualizarEtiqueta()
{
    const Etiqueta &e = m_observada->valor();
    m_etiqueta->setTexto(e.texto);
    m_etiqueta->setCor(e.cor ? std::optional<QColor>(Estilos::cor(*e.cor, TemaAtual::atual())) : std::nullopt);
}

void PainelDaBandeja::atualizarCartao()
{
    if (!m_estado)
        return;
    const std::optional<StatusResposta> &s = m_estado->status();
    m_conexoes->parentWidget()->setVisible(s.has_value());
    m_atividade->setVisible(!s);
    if (s) {
        m_conexoes->definir(s->conexoes, RegrasDaBandeja::palavraConexoes(s->conexoes));
        m_noAr->setVisible(s->correndo.has_value());
        const bool correndo = s->correndo.value_or(false);
        const Tema &t = TemaAtual::atual();
        m_ponto->setCor(correndo ? t.vermelho : t.verde);
        m_ponto->setAceso(correndo);
        m_textoNoAr->setTexto(correndo ? QStringLiteral("no ar") : QStringLiteral("set parado"));
    } else {
        m_atividade->setTexto(m_estado->textoAtividade().value_or(QString()));
        m_atividade->setPapel(m_observada->valor().cor);
    }
}

void PainelDaBandeja::montarBloco()
{
    if (!m_estado)
        return;
    delete m_conteudoDoBloco;
    m_conteudoDoBloco = nullptr;
    auto *w = new QWidget;
    auto *v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(Medidas::entreControles);
    switch (m_estado->perfil()) {
    case Perfil::set: {
        auto *fluxo = new FluxoDeChips(new ModeloSessoes(m_estado, std::nullopt, RegrasDaBandeja::maximoDeChips, w), 6);
        fluxo->setObjectName(QStringLiteral("chips"));
        QPointer<AppState> e = m_estado;
        // No sessions: no block at all (not even its spacing). The count of
        // those left out follows the last chip on its line.
        QPointer<QWidget> dono = m_caixaDoBloco;
        ligar(m_estado.data(), &AppState::sessoesChanged, fluxo, [e, fluxo, dono] {
            if (!e || !dono)
                return;
            const qsizetype n = e->sessoes().size();
            fluxo->setExcedente(n > RegrasDaBandeja::maximoDeChips ? RegrasDaBandeja::excedente(n) : QString());
            dono->setVisible(n > 0);
        });
        v->addWidget(fluxo);
        break;
    }
    case Perfil::gestao: {
        const std::optional<EscopoDisponivel> &escopo = m_estado->escopo();
        if (RegrasDaBandeja::mostraProjetos(escopo)) {
            auto *n =
                new ContagemGrande(Estilos::mono(tamanhoDaContagemDoGrupo, QFont::DemiBold), Tipografia::legenda(), 6);
            n->setObjectName(QStringLiteral("projetos-ativos"));
            const qint64 ativos = RegrasDaBandeja::projetosAtivos(*escopo);
            n->definir(ativos, RegrasDaBandeja::palavraProjetos(ativos));
            v->addWidget(n);
        } else {
            auto *t = new Texto(QStringLiteral("Seu token não administra projetos."), Tipografia::legenda());
            t->setObjectName(QStringLiteral("sem-projetos"));
            t->setQuebrar(true);
            v->addWidget(t);
        }
        v->setContentsMargins(Medidas::justo, 0, Medidas::justo, 0);
        break;
    }
    case Perfil::tecnico: {
        auto *rede = new QVBoxLayout;
        rede->setContentsMargins(Medidas::justo, 0, Medidas::justo, 0);
        rede->setSpacing(Medidas::justo);
        rede->addWidget(new Rotulo(QStringLiteral("Rede do set")));
        auto *linhaRede = new QHBoxLayout;
        linhaRede->setSpacing(Medidas::entrePecas);
        auto *ponto = new Ponto(QColor(), 7, false);
        auto *texto = new Texto(QString(), Tipografia::nota());
        texto->setObjectName(QStringLiteral("resumo-rede"));
        auto *esteComputador = new EtiquetaDeEstado(EsteComputador::este());
        linhaRede->addWidget(ponto);
        linhaRede->addWidget(texto, 1);
        linhaRede->addWidget(esteComputador);
        rede->addLayout(linhaRede);
        v->addLayout(rede);
        QPointer<AppState> e = m_estado;
        auto atualizar = [e, ponto, texto, esteComputador] {
            if (!e)
                return;
            const auto r = RegrasDaBandeja::resumoRede(e->status());
            const bool pref = r.caso == RegrasDaBandeja::ResumoRede::Caso::preferido;
            const Tema &t = TemaAtual::atual();
            ponto->setVisible(pref);
            ponto->setCor(t.verde);
            texto->setTexto(r.texto);
            texto->setFonte(pref ? Estilos::mono(Tipografia::Tamanho::nota) : Tipografia::nota());
            texto->setTom(pref ? Texto::Tom::texto : Texto::Tom::textoSec);
            esteComputador->setVisible(r.esteComputador);
            esteComputador->setCor(t.azul);
        };
        ligar(m_estado.data(), &AppState::statusChanged, texto, atualizar);
        connect(TemaAtual::instancia(), &TemaAtual::temaMudou, texto, atualizar);
        v->addWidget(new LinhaAtualizacao(m_estado, true));
        break;
    }
    }
    m_conteudoDoBloco = w;
    m_bloco->addWidget(w);
    if (m_estado->perfil() != Perfil::set)
        m_caixaDoBloco->setVisible(true);
}

void PainelDaBandeja::montarAtalhos()
{
    qDeleteAll(m_botoes);
    m_botoes.clear();
    if (!m_estado)
        return;
    const auto lista = RegrasDaBandeja::atalhos(m_estado->perfil(), m_estado->escopo(), m_estado->status().has_value());
    // The machine's addresses are asked for once per panel, not per poll.
    m_ajudaDoCopiar = RegrasDaBandeja::ajudaDoCopiar(LinkDireto::urlNome(), LinkDireto::urlIp());
    for (const RegrasDaBandeja::Atalho &a : lista) {
        BotaoOndrel *b = botaoOndrel(a.rotulo, a.forte);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        b->setMinimumWidth(0);
        m_linhaAtalhos->addWidget(b, 1);
        m_botoes << b;
        connect(b, &QAbstractButton::clicked, this, [this, a] {
            if (!m_estado)
                return;
            switch (a.acao) {
            case RegrasDaBandeja::Acao::copiarLink: copiar(); return;
            case RegrasDaBandeja::Acao::abrirVarkelo:
                if (m_aoSair)
                    m_aoSair();
                m_estado->abrirVarkelo();
                return;
            case RegrasDaBandeja::Acao::abrirSecao:
                if (m_aoSair)
                    m_aoSair();
                GerenciadorJanelas::instancia()->abrirConfiguracoes(m_estado, a.secao);
                return;
            }
        });
    }
    atualizarAtalhos();
}

void PainelDaBandeja::atualizarAtalhos()
{
    if (!m_estado)
        return;
    const auto lista = RegrasDaBandeja::atalhos(m_estado->perfil(), m_estado->escopo(), m_estado->status().has_value());
    for (int i = 0; i < lista.size() && i < m_botoes.size(); ++i) {
        BotaoOndrel *b = m_botoes[i];
        b->setEnabled(lista[i].habilitado);
        if (lista[i].acao == RegrasDaBandeja::Acao::copiarLink) {
            b->setText(m_copiado->copiado() ? QStringLiteral("Copiado") : QStringLiteral("Copiar link"));
            b->setToolTip(m_ajudaDoCopiar);
        }
    }
}

void PainelDaBandeja::copiar()
{
    const std::optional<QString> link = RegrasDaBandeja::linkParaCopiar(LinkDireto::urlNome(), LinkDireto::urlIp());
    if (!link)
        return;
    QGuiApplication::clipboard()->clear();
    QGuiApplication::clipboard()->setText(*link);
    m_copiado->marcar(*link);
}

void PainelDaBandeja::atualizarRodape()
{
    if (!m_estado)
        return;
    const bool parar = RegrasDaBandeja::rodapeParar(m_estado->status().has_value(), m_estado->processo()->rodando());
    m_servidor->setText(parar ? QStringLiteral("Parar servidor") : QStringLiteral("Iniciar servidor"));
    m_servidor->updateGeometry();
    m_servidor->update();
}

void PainelDaBandeja::atualizarLinhaCurta()
{
    if (!m_estado)
        return;
    const AtualizadorApp *a = m_estado->atualizadorApp();
    const Etapa::Caso c = a->etapa().caso;
    // Its box goes with the row: a row with nothing to say (a failed check)
    // leaves no gap between the blocks, so the panel stays compact.
    const bool fala = LinhaAtualizacao::linhaDaEtapa(a->etapa(), a->porVir(), a->ultimaVerificacao(), false).has_value();
    const bool mostrar =
        fala && m_estado->perfil() != Perfil::tecnico && c != Etapa::Caso::emDia && c != Etapa::Caso::verificando;
    m_caixaCurta->setVisible(mostrar);
}
