#include "quilvo/ui/janela/VisaoGeral.h"

#include "ondrel/Aparecer.h"
#include "core/supervisao/AppState.h"
#include "core/atualizacao/AtualizadorApp.h"
#include "core/supervisao/ServerProcess.h"
#include "ondrel/BotaoOndrel.h"
#include "plataforma/EsteComputador.h"
#include "quilvo/ui/componentes/CantoComEtiqueta.h"
#include "quilvo/ui/secoes/CartaoLinkDireto.h"
#include "quilvo/ui/janela/CartaoServidor.h"
#include "quilvo/ui/componentes/ContagemGrande.h"
#include "quilvo/ui/componentes/Estilos.h"
#include "ondrel/EtiquetaDeEstado.h"
#include "quilvo/ui/secoes/FluxoDeChips.h"
#include "quilvo/ui/componentes/GradeAdaptativa.h"
#include "quilvo/ui/janela/PainelPrincipal.h"
#include "quilvo/ui/janela/LinhaAtualizacao.h"
#include "ondrel/Ligar.h"
#include "core/sessoes/ModeloSessoes.h"
#include "ondrel/Pontos.h"
#include "core/comum/Resumos.h"
#include "quilvo/ui/janela/SeletorDePerfil.h"
#include "ondrel/Superficie.h"
#include "quilvo/ui/componentes/Texto.h"
#include "ondrel/Textos.h"
#include "ondrel/Tipografia.h"
#include "ondrel/Medidas.h"
#include "ondrel/Movimento.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

// The overview's grid of cards (narrowest card, gaps) and the room under the
// profile selector.
constexpr int larguraDoCartao = 300;
constexpr int entreColunas = 22;
constexpr int entreFileiras = 28;
constexpr int sobOSeletor = 22;

// The large counts of the overview's cards.
constexpr qreal tamanhoDaContagem = 34;

namespace {

// A card's column on a surface with an inner margin of 16.
QVBoxLayout *colunaDoCartao(ModificadorSuperficie *s, int espacamento)
{
    QVBoxLayout *v = s->conteudo();
    v->setSpacing(espacamento);
    return v;
}

// Removes and deletes every item of a layout (its widgets included).
void esvaziar(QLayout *l)
{
    while (QLayoutItem *item = l->takeAt(0)) {
        if (QWidget *w = item->widget())
            delete w;
        else if (QLayout *filho = item->layout())
            esvaziar(filho);
        delete item;
    }
}

bool podeAdministrar(const AppState &e) { return e.escopo() && e.escopo()->administra(); }

} // namespace

VisaoGeral::VisaoGeral(AppState *estado, QWidget *pai) : QWidget(pai), m_estado(estado)
{
    setObjectName(QStringLiteral("visao-geral"));
    auto *coluna = new QVBoxLayout(this);
    coluna->setContentsMargins(0, 0, 0, 0);
    coluna->setSpacing(Medidas::entreCartoes);
    // The cards need room around them for the server card's shadow (a child
    // is drawn only inside its parent): this view reaches that far past the
    // window's margins, the grid keeps the room and the header is inset by
    // it, so everything stays lined up.
    const int r = PainelPrincipal::recuoDaSombra;
    setProperty("recuoDaSombra", r);
    auto *cabecalho = new QVBoxLayout;
    cabecalho->setContentsMargins(r, 0, r, 0);
    cabecalho->setSpacing(Medidas::entreCartoes);
    coluna->addLayout(cabecalho);

    auto *topo = new QHBoxLayout;
    topo->setSpacing(0);
    m_titulo = new TituloDeSecao(QStringLiteral("Visão geral"), QString());
    topo->addWidget(m_titulo, 1, Qt::AlignTop);
    topo->addSpacing(sobOSeletor);
    auto *seletor = new SeletorDePerfil(estado, false);
    topo->addWidget(seletor, 0, Qt::AlignTop);
    cabecalho->addLayout(topo);
    ligar(estado, &AppState::escopoChanged, this,
          [this, estado] { m_titulo->setSubtitulo(Resumos::resumoDoAcesso(estado->escopo())); });

    m_descricao = new Texto(QString(), Tipografia::legenda());
    m_descricao->setObjectName(QStringLiteral("descricao"));
    m_descricao->setQuebrar(true);
    cabecalho->addWidget(m_descricao);

    // One adaptive column definition: at least 300 wide, 22 between
    // columns, 28 between rows, cards on the top of their row.
    m_grade = new QWidget;
    m_grade->setObjectName(QStringLiteral("grade"));
    // Every card keeps room above for a badge and below for a shadow; the
    // rows' own spacing leaves the 28 between one surface and the next.
    m_layoutDaGrade = new GradeAdaptativa(larguraDoCartao, entreColunas,
                                          entreFileiras - CantoComEtiqueta::acima - CantoComEtiqueta::abaixo, m_grade);
    m_layoutDaGrade->setContentsMargins(r, 0, r, r);
    coluna->addWidget(m_grade);
    coluna->addStretch();

    ligar(estado, &AppState::perfilChanged, this, [this, estado] {
        m_descricao->setTexto(SeletorDePerfil::descricao(estado->perfil()));
        montarGrade();
    });
}

void VisaoGeral::montarGrade()
{
    if (!m_estado)
        return;
    while (QLayoutItem *item = m_layoutDaGrade->takeAt(0))
        delete item;
    qDeleteAll(m_cartoes);
    m_cartoes.clear();
    const QList<CartaoGeral> lista = CartoesGerais::doPerfil(m_estado->perfil());
    for (int i = 0; i < lista.size(); ++i) {
        QWidget *c = cartao(lista.at(i));
        // A card under a badge enters with its badge: the wrapper carries
        // the card's shadow and the entrance in one effect (effects must
        // not nest).
        aparecer(c, i);
        m_layoutDaGrade->addWidget(c);
        m_cartoes.append(c);
    }
}

QWidget *VisaoGeral::cabecalho(const QString &titulo, const std::optional<QString> &acao,
                               std::optional<SecaoPainel> destino)
{
    auto *w = new QWidget;
    auto *h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    h->addWidget(new Rotulo(titulo));
    h->addStretch();
    if (acao && destino) {
        auto *b = botaoOndrel(*acao, false);
        b->setCompacto(true);
        b->setObjectName(QStringLiteral("ir-") + Secoes::textoDaSecao(*destino));
        QPointer<AppState> estado = m_estado;
        const SecaoPainel s = *destino;
        connect(b, &QAbstractButton::clicked, w, [estado, s] {
            if (estado)
                estado->setSecaoPainel(s);
        });
        h->addWidget(b);
    }
    return w;
}

QWidget *VisaoGeral::cartao(CartaoGeral c)
{
    QWidget *w = nullptr;
    switch (c) {
    case CartaoGeral::servidor: w = new CartaoServidor(m_estado); break;
    case CartaoGeral::sessoes: w = cartaoSessoes(); break;
    case CartaoGeral::link: {
        auto *s = new ModificadorSuperficie(Superficie::comum, 16);
        s->conteudo()->addWidget(new CartaoLinkDireto(m_estado, false));
        w = s;
        break;
    }
    case CartaoGeral::rede: w = cartaoRede(); break;
    case CartaoGeral::versao: w = cartaoVersao(); break;
    case CartaoGeral::projetos: w = cartaoProjetos(); break;
    case CartaoGeral::pessoas: w = cartaoPessoas(); break;
    case CartaoGeral::diario: w = cartaoDiario(); break;
    }
    // Cards with a corner badge leave room above them; the others take the
    // same room so the tops of a row line up.
    if (!qobject_cast<CantoComEtiqueta *>(w)) {
        auto *moldura = new QWidget;
        auto *m = new QVBoxLayout(moldura);
        m->setContentsMargins(0, CantoComEtiqueta::acima, 0, CantoComEtiqueta::abaixo);
        m->addWidget(w);
        w = moldura;
    }
    static const char *nomes[] = {"servidor", "sessoes", "link", "rede", "versao", "projetos", "pessoas", "diario"};
    w->setProperty("cartao", QString::fromLatin1(nomes[int(c)]));
    return w;
}

QWidget *VisaoGeral::cartaoSessoes()
{
    auto *s = new ModificadorSuperficie(Superficie::comum, 16);
    QVBoxLayout *v = colunaDoCartao(s, 14);
    v->addWidget(cabecalho(QStringLiteral("Sessões"), QStringLiteral("Ver todas"), SecaoPainel::sessoes));
    auto *modelo = new ModeloSessoes(m_estado, std::nullopt, 18, s);
    auto *fluxo = new FluxoDeChips(modelo, 8);
    fluxo->setObjectName(QStringLiteral("chips"));
    v->addWidget(fluxo);
    auto *ninguem =
        new Texto(QString::fromUtf8("Ninguém conectado a ") + EsteComputador::este() + QStringLiteral(" agora."),
                  Tipografia::corpoDeCartao());
    ninguem->setQuebrar(true);
    v->addWidget(ninguem);
    // With the server silent the last sessions heard stay, faded, under a
    // line that says they are from before.
    auto *deAntes = new Texto(QStringLiteral("Quem estava conectado antes de o servidor sair do ar."),
                              Tipografia::nota());
    deAntes->setObjectName(QStringLiteral("sessoes-de-antes"));
    deAntes->setQuebrar(true);
    v->addWidget(deAntes);
    QPointer<AppState> estado = m_estado;
    auto mostrar = [estado, modelo, fluxo, ninguem, deAntes] {
        const bool alguem = modelo->rowCount() > 0;
        const bool antigas = alguem && estado && !estado->status();
        fluxo->setVisible(alguem);
        fluxo->setEsmaecido(antigas);
        ninguem->setVisible(!alguem);
        deAntes->setVisible(antigas);
    };
    ligar(modelo, &ModeloSessoes::mudou, s, mostrar);
    connect(m_estado.data(), &AppState::statusChanged, s, mostrar);
    return s;
}

QWidget *VisaoGeral::cartaoRede()
{
    auto *s = new ModificadorSuperficie(Superficie::comum, 16);
    QVBoxLayout *v = colunaDoCartao(s, 14);
    v->addWidget(cabecalho(QStringLiteral("Rede do set"), QStringLiteral("Ver rede"), SecaoPainel::rede));
    auto *corpo = new QVBoxLayout;
    corpo->setSpacing(Medidas::entreControles);
    v->addLayout(corpo);
    QPointer<AppState> estado = m_estado;
    // Rebuilt only when the list or "euSou" change (not on every poll).
    auto anterior = std::make_shared<std::optional<std::pair<QList<QuilvoInfo>, std::optional<QString>>>>();
    auto montar = [estado, corpo, anterior] {
        if (!estado)
            return;
        const std::optional<StatusResposta> &st = estado->status();
        const QList<QuilvoInfo> lista = st ? st->quilvos.value_or(QList<QuilvoInfo>{}) : QList<QuilvoInfo>{};
        const std::optional<QString> euSou = st ? st->euSou : std::nullopt;
        if (*anterior && (*anterior)->first == lista && (*anterior)->second == euSou)
            return;
        *anterior = std::make_pair(lista, euSou);
        esvaziar(corpo);
        const Tema &t = TemaAtual::atual();
        if (lista.isEmpty()) {
            auto *vazio = new Texto(QStringLiteral("Sem notícia de outros Quilvos — a lista vem da nuvem."),
                                    Tipografia::corpoDeCartao());
            vazio->setQuebrar(true);
            corpo->addWidget(vazio);
            return;
        }
        std::optional<QString> encontro;
        for (const QuilvoInfo &q : lista) {
            auto *linha = new QHBoxLayout;
            linha->setSpacing(Medidas::entrePecas);
            auto *ponto = new Ponto(QColor(), 7, false);
            const bool preferido = q.preferido;
            ligar(TemaAtual::instancia(), &TemaAtual::temaMudou, ponto, [ponto, preferido] {
                const Tema &tt = TemaAtual::atual();
                ponto->setCor(preferido ? tt.verde : comOpacidade(tt.textoSec, 0.6));
            });
            linha->addWidget(ponto);
            auto *rotulo = new Texto(q.rotulo, Estilos::mono(Tipografia::Tamanho::legenda), Texto::Tom::texto);
            rotulo->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
            linha->addWidget(rotulo);
            if (euSou && *euSou == q.nodeId) {
                auto *eu = new EtiquetaDeEstado(EsteComputador::este(), t.azul);
                ligar(TemaAtual::instancia(), &TemaAtual::temaMudou, eu, [eu] { eu->setCor(TemaAtual::atual().azul); });
                linha->addWidget(eu);
            }
            linha->addStretch();
            corpo->addLayout(linha);
            if (preferido && !encontro)
                encontro = q.rotulo;
        }
        if (encontro) {
            auto *frase = new Texto(QStringLiteral("A equipe se encontra em ") + *encontro + QLatin1Char('.'),
                                    Tipografia::nota());
            frase->setQuebrar(true);
            corpo->addWidget(frase);
        }
    };
    ligar(m_estado.data(), &AppState::statusChanged, s, montar);
    return s;
}

QWidget *VisaoGeral::cartaoProjetos()
{
    auto *s = new ModificadorSuperficie(Superficie::comum, 16);
    QVBoxLayout *v = colunaDoCartao(s, 14);
    auto *corpo = new QVBoxLayout;
    corpo->setSpacing(Medidas::entreBlocos);
    v->addLayout(corpo);
    // The header and the names are rebuilt with the scope; the count stays,
    // so a new number counts over from the one shown, like the others.
    auto *topo = new QVBoxLayout;
    corpo->addLayout(topo);
    auto *contagem = new ContagemGrande(Estilos::mono(tamanhoDaContagem, QFont::DemiBold), Tipografia::legenda(), 8);
    contagem->setObjectName(QStringLiteral("ativos"));
    contagem->setContagemAnimada(Molas::contagem);
    corpo->addWidget(contagem);
    auto *nomes = new QVBoxLayout;
    nomes->setSpacing(Medidas::justo);
    corpo->addLayout(nomes);
    QPointer<AppState> estado = m_estado;
    auto montar = [this, estado, topo, contagem, nomes] {
        if (!estado)
            return;
        esvaziar(topo);
        esvaziar(nomes);
        const bool pode = podeAdministrar(*estado);
        topo->addWidget(pode ? cabecalho(QStringLiteral("Projetos"), QStringLiteral("Abrir"), SecaoPainel::projetos)
                             : cabecalho(QStringLiteral("Projetos")));
        contagem->setVisible(pode);
        if (!pode) {
            auto *nao = new Texto(QStringLiteral("Seu token não administra projetos — eles chegam aqui só pra quem "
                                                 "administra."),
                                  Tipografia::corpoDeCartao());
            nao->setObjectName(QStringLiteral("recusa"));
            nao->setQuebrar(true);
            topo->addWidget(nao);
            return;
        }
        QStringList ativos;
        qint64 arquivados = 0;
        for (const ProjetoResumo &p : estado->escopo()->projetos) {
            if (p.arquivado)
                ++arquivados;
            else
                ativos << p.nome;
        }
        contagem->definir(ativos.size(), QStringLiteral("ativos · %1 arquivados").arg(arquivados));
        for (const QString &n : ativos.mid(0, 5))
            nomes->addWidget(new Texto(n, Tipografia::corpoDeCartao(), Texto::Tom::texto));
        if (ativos.size() >= 6) {
            auto *mais = new Texto(QStringLiteral("+%1").arg(ativos.size() - 5), Tipografia::contagemPequena());
            mais->setObjectName(QStringLiteral("mais"));
            nomes->addWidget(mais);
        }
    };
    ligar(m_estado.data(), &AppState::escopoChanged, s, montar);
    return s;
}

QWidget *VisaoGeral::cartaoPessoas()
{
    auto *s = new ModificadorSuperficie(Superficie::comum, 16);
    QVBoxLayout *v = colunaDoCartao(s, 14);
    v->addWidget(cabecalho(QStringLiteral("Pessoas e tokens")));
    auto *texto = new Texto(QStringLiteral("Emitir a entrada de alguém da equipe, dentro do que você administra."),
                            Tipografia::corpoDeCartao());
    texto->setQuebrar(true);
    v->addWidget(texto);
    auto *emitir = botaoOndrel(QStringLiteral("Emitir token…"), true);
    emitir->setObjectName(QStringLiteral("emitir"));
    auto *linha = new QHBoxLayout;
    linha->addWidget(emitir);
    linha->addStretch();
    v->addLayout(linha);
    QPointer<AppState> estado = m_estado;
    connect(emitir, &QAbstractButton::clicked, s, [estado] {
        if (estado)
            estado->setSecaoPainel(SecaoPainel::pessoas);
    });
    ligar(m_estado.data(), &AppState::escopoChanged, s, [estado, emitir] {
        if (estado)
            emitir->setEnabled(podeAdministrar(*estado));
    });
    return s;
}

QWidget *VisaoGeral::cartaoDiario()
{
    auto *s = new ModificadorSuperficie(Superficie::rebaixada, 16);
    QVBoxLayout *v = colunaDoCartao(s, 8);
    v->addWidget(cabecalho(QStringLiteral("Diário"), QStringLiteral("Ver tudo"), SecaoPainel::diario));
    auto *corpo = new QVBoxLayout;
    corpo->setSpacing(Medidas::entreControles);
    v->addLayout(corpo);
    QPointer<AppState> estado = m_estado;
    auto montar = [estado, corpo] {
        if (!estado)
            return;
        esvaziar(corpo);
        const QStringList log = estado->processo()->log();
        if (log.isEmpty()) {
            auto *nada =
                new Texto(estado->servidorAdotado()
                              ? QStringLiteral("Servidor adotado: o diário dele mora em servidor/data/quilvo.log.")
                              : QStringLiteral("Nada anotado ainda."),
                          Tipografia::legenda());
            nada->setObjectName(QStringLiteral("diario-vazio"));
            nada->setQuebrar(true);
            corpo->addWidget(nada);
            return;
        }
        for (const QString &l : log.mid(std::max<qsizetype>(0, log.size() - 7))) {
            auto *t = new Texto(l, Estilos::mono(Tipografia::Tamanho::miudo));
            t->setCorte(Qt::ElideMiddle);
            t->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
            corpo->addWidget(t);
        }
    };
    ligar(m_estado->processo(), &ServerProcess::logChanged, s, montar);
    connect(m_estado.data(), &AppState::servidorAdotadoChanged, s, montar);
    return s;
}

QWidget *VisaoGeral::cartaoVersao()
{
    auto *s = new ModificadorSuperficie(Superficie::rebaixada, 16);
    s->conteudo()->addWidget(new LinhaAtualizacao(m_estado, true));
    auto *etiqueta = new EtiquetaDeEstado(QStringLiteral("Versão · ") + m_estado->atualizadorApp()->nomeInstalado());
    etiqueta->setObjectName(QStringLiteral("etiqueta-versao"));
    return new CantoComEtiqueta(s, etiqueta);
}
