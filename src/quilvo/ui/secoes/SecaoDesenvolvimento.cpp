#include "quilvo/ui/secoes/SecaoDesenvolvimento.h"

#include <QVBoxLayout>

#include "core/painel/JanelaDoPainel.h"
#include "core/painel/PainelRemoto.h"
#include "core/supervisao/AppState.h"
#include "core/supervisao/TokenStore.h"
#include "ondrel/Ligar.h"
#include "ondrel/Textos.h"
#include "ondrel/Tipografia.h"
#include "quilvo/ui/componentes/Texto.h"
#include "quilvo/ui/secoes/desenvolvimento/CartaoDaConversa.h"
#include "quilvo/ui/secoes/desenvolvimento/CartaoDeEntrada.h"
#include "quilvo/ui/secoes/desenvolvimento/CartaoDeEstado.h"
#include "quilvo/ui/secoes/desenvolvimento/CartaoDePendencias.h"
#include "quilvo/ui/secoes/desenvolvimento/CartaoDoTerminal.h"
#include "quilvo/ui/secoes/desenvolvimento/Montagem.h"

using namespace Desenvolvimento;

namespace {
// Between the section's title and its cards.
constexpr int entreCartoesDaSecao = 22;
} // namespace

// ------------------------------------------------------------------ rules

SecaoDesenvolvimento::Marcado SecaoDesenvolvimento::comMarcas(const QString &texto)
{
    return TextoDeFora::comMarcas(texto);
}

QString SecaoDesenvolvimento::rotuloDoTipo(const QString &tipo)
{
    if (tipo == QLatin1String("pedido") || tipo == QLatin1String("ideia") || tipo == QLatin1String("pergunta"))
        return tipo;
    if (tipo == QLatin1String("correcao"))
        return QString::fromUtf8("correção");
    return QStringLiteral("nota");
}

QString SecaoDesenvolvimento::subtitulo()
{
    return QString::fromUtf8("O Painel do Varkelo mostra o que está no ar, o que espera por você e o que a IA "
                             "está fazendo agora. Para agir, abra o Painel completo.");
}

// ------------------------------------------------------------------ section

SecaoDesenvolvimento::SecaoDesenvolvimento(AppState *estado, PainelRemoto *painel, JanelaDoPainel *janela, QWidget *pai)
    : QWidget(pai),
      m_estado(estado),
      m_painel(painel ? painel : PainelRemoto::compartilhado()),
      m_janela(janela ? janela : JanelaDoPainel::compartilhada())
{
    setObjectName(QStringLiteral("secao-desenvolvimento"));
    auto *v = coluna(this, entreCartoesDaSecao);
    v->addWidget(new TituloDeSecao(QStringLiteral("Desenvolvimento"), subtitulo()));
    // Why the full panel did not open (or closed by itself): stays until the
    // person opens it again.
    auto *falha = Texto::paragrafo(QString(), Tipografia::corpoDeCartao(), Texto::Tom::texto);
    falha->setObjectName(QStringLiteral("falha-da-janela"));
    v->addWidget(falha);
    QPointer<JanelaDoPainel> janelaDoPainel = m_janela;
    ligar(m_janela.data(), &JanelaDoPainel::falhaMudou, falha, [janelaDoPainel, falha] {
        const std::optional<QString> f = janelaDoPainel ? janelaDoPainel->falha() : std::nullopt;
        falha->setTexto(f.value_or(QString()));
        falha->setVisible(f.has_value());
    });
    const auto abrir = [this](const std::optional<QString> &j) { abrirJanela(j); };
    m_entrada = cartao(new CartaoDeEntrada(m_painel, [this] { entrar(); }), Superficie::elevada, 1,
                       QStringLiteral("cartao-entrada"), this);
    m_estadoCartao =
        cartao(new CartaoDeEstado(m_painel, abrir), Superficie::elevada, 1, QStringLiteral("cartao-estado"), this);
    m_soLeitura = cartaoSoLeitura();
    m_pendencias = cartao(new CartaoDePendencias(m_painel, abrir), Superficie::comum, 2,
                          QStringLiteral("cartao-pendencias"), this);
    m_conversaCorpo = new CartaoDaConversa(m_painel, abrir);
    m_conversa = cartao(m_conversaCorpo, Superficie::comum, 3, QStringLiteral("cartao-conversa"), this);
    m_terminalCorpo = new CartaoDoTerminal(m_painel);
    m_terminal = cartao(m_terminalCorpo, Superficie::rebaixada, 4, QStringLiteral("cartao-terminal"), this);
    for (QWidget *w : {m_estadoCartao, m_pendencias, m_soLeitura, m_conversa, m_terminal, m_entrada})
        v->addWidget(w);
    v->addStretch();
    ligar(m_painel.data(), &PainelRemoto::situacaoMudou, this, [this] { atualizarCartoes(); });
    connect(m_painel, &PainelRemoto::quemMudou, this, [this] { atualizarCartoes(); });
}

void SecaoDesenvolvimento::atualizarCartoes()
{
    const bool dentro = m_painel->situacao().caso == Situacao::Caso::dentro;
    const bool admin = m_painel->admin();
    m_entrada->setVisible(!dentro);
    m_estadoCartao->setVisible(dentro);
    m_soLeitura->setVisible(dentro && !admin);
    m_pendencias->setVisible(dentro && admin);
    m_conversa->setVisible(dentro && admin);
    m_terminal->setVisible(dentro && admin);
}

void SecaoDesenvolvimento::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    // Lines that arrived while the section was away: start at the newest.
    m_terminalCorpo->mostrarOFim();
    entrarAutomatico();
}

void SecaoDesenvolvimento::entrarAutomatico()
{
    if (m_painel && m_painel->situacao().caso == Situacao::Caso::fora)
        entrar();
}

void SecaoDesenvolvimento::entrar()
{
    // The workbench token when the workbench pins one, else the stored token
    // read anew (the session's own copy may be stale).
    const auto &bancada = AppState::bancada();
    const QString token = bancada ? bancada->token : TokenStore::ler();
    m_painel->entrar(token);
}

void SecaoDesenvolvimento::abrirJanela(const std::optional<QString> &j)
{
    if (m_janela)
        m_janela->abrir(j);
}

QWidget *SecaoDesenvolvimento::cartaoSoLeitura()
{
    auto *t = new Texto(QString::fromUtf8("O seu token abre o Painel só para ler: as versões e o que está no ar. "
                                          "O que espera por você e o terminal são de admin."),
                        Tipografia::corpoDeCartao());
    t->setQuebrar(true);
    return cartao(t, Superficie::comum, 2, QStringLiteral("cartao-leitura"), this);
}

QString SecaoDesenvolvimento::pergunta() const { return m_conversaCorpo->pergunta(); }
void SecaoDesenvolvimento::setPergunta(const QString &p) { m_conversaCorpo->setPergunta(p); }
void SecaoDesenvolvimento::mandar() { m_conversaCorpo->mandar(); }
