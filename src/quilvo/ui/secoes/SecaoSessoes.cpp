/*
 * Builds one card per entry of Sessoes::grupos(), each with its own ModeloSessoes for the group's
 * key, stacked under a section title. The title's subtitle follows the total size of
 * AppState::sessoes, while each card follows only its own model: the count beside the title and
 * whether the chip flow or "Ninguém." shows.
 */
#include "quilvo/ui/secoes/SecaoSessoes.h"

#include "ondrel/Aparecer.h"
#include "core/supervisao/AppState.h"
#include "quilvo/ui/componentes/Estilos.h"
#include "quilvo/ui/secoes/FluxoDeChips.h"
#include "ondrel/Ligar.h"
#include "core/sessoes/ModeloSessoes.h"
#include "ondrel/Pontos.h"
#include "core/comum/Resumos.h"
#include "core/sessoes/Sessoes.h"
#include "ondrel/Superficie.h"
#include "quilvo/ui/componentes/Texto.h"
#include "ondrel/Textos.h"
#include "ondrel/Tipografia.h"
#include "ondrel/Medidas.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

// One group card: dot, title and count; the description; the chips or
// "Ninguém.".
QWidget *cartaoDoGrupo(AppState *estado, const Sessoes::Grupo &g, QWidget *pai)
{
    auto *corpo = new QWidget;
    auto *coluna = new QVBoxLayout(corpo);
    coluna->setContentsMargins(0, 0, 0, 0);
    coluna->setSpacing(Medidas::entreBlocos);

    // Parented to the card's body, so each model is destroyed with its card.
    auto *modelo = new ModeloSessoes(estado, g.chave, -1, corpo);

    auto *cabeca = new QHBoxLayout;
    cabeca->setSpacing(Medidas::entreControles);
    // Starts with no colour; the theme-change handler paints it in the colour of the group's
    // network role.
    auto *ponto = new Ponto(QColor(), 7, false);
    const PapelDeCor papel = Sessoes::corDaRede(g.chave);
    ligar(TemaAtual::instancia(), &TemaAtual::temaMudou, ponto,
          [ponto, papel] { ponto->setCor(Estilos::cor(papel, TemaAtual::atual())); });
    cabeca->addWidget(ponto);
    cabeca->addWidget(new Rotulo(g.titulo));
    auto *contagem = new Texto(QString(), Tipografia::contagemPequena());
    contagem->setObjectName(QStringLiteral("contagem"));
    cabeca->addWidget(contagem);
    cabeca->addStretch();
    coluna->addLayout(cabeca);

    auto *descricao = new Texto(g.descricao, Tipografia::nota());
    descricao->setQuebrar(true);
    coluna->addWidget(descricao);

    // The chip flow reads the same model as the count below.
    auto *fluxo = new FluxoDeChips(modelo, 8);
    fluxo->setObjectName(QStringLiteral("chips"));
    coluna->addWidget(fluxo);
    auto *ninguem = new Texto(QStringLiteral("Ninguém."), Tipografia::legenda());
    ninguem->setObjectName(QStringLiteral("ninguem"));
    ninguem->setOpacidade(0.7);
    coluna->addWidget(ninguem);

    // With 0 rows the count reads "0", the chips hide and "Ninguém." shows; with 3 it reads "3"
    // and the chips show instead.
    ligar(modelo, &ModeloSessoes::mudou, corpo, [modelo, contagem, fluxo, ninguem] {
        const int n = modelo->rowCount();
        contagem->setTexto(QString::number(n));
        fluxo->setVisible(n > 0);
        ninguem->setVisible(n == 0);
    });

    auto *s = superficie(corpo, Superficie::comum, Medidas::dentroDoCartao);
    // The surface is given the section as parent before the caller adds it to the layout.
    s->setParent(pai);
    s->setObjectName(QStringLiteral("grupo-") + g.chave);
    return s;
}

} // namespace

SecaoSessoes::SecaoSessoes(AppState *estado, QWidget *pai) : QWidget(pai)
{
    setObjectName(QStringLiteral("secao-sessoes"));
    auto *coluna = new QVBoxLayout(this);
    coluna->setContentsMargins(0, 0, 0, 0);
    coluna->setSpacing(Medidas::entreCartoes);

    m_titulo = new TituloDeSecao(QStringLiteral("Sessões"), QString());
    coluna->addWidget(m_titulo);
    ligar(estado, &AppState::sessoesChanged, this,
          [this, estado] { m_titulo->setSubtitulo(Resumos::subtituloDeSessoes(estado->sessoes().size())); });

    const QList<Sessoes::Grupo> &grupos = Sessoes::grupos();
    for (int i = 0; i < grupos.size(); ++i) {
        QWidget *cartao = cartaoDoGrupo(estado, grupos.at(i), this);
        // Each card is passed to aparecer with its position in the list.
        aparecer(cartao, i);
        coluna->addWidget(cartao);
    }
    coluna->addStretch();
}
