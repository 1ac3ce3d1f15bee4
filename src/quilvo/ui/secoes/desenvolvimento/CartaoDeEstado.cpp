#include "quilvo/ui/secoes/desenvolvimento/CartaoDeEstado.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "core/painel/PainelRemoto.h"
#include "ondrel/BotaoOndrel.h"
#include "ondrel/Ligar.h"
#include "ondrel/Pontos.h"
#include "ondrel/TemaAtual.h"
#include "ondrel/Textos.h"
#include "ondrel/Tipografia.h"
#include "quilvo/ui/componentes/Estilos.h"
#include "quilvo/ui/componentes/Texto.h"
#include "quilvo/ui/secoes/desenvolvimento/Montagem.h"

namespace Desenvolvimento {

namespace {
// The version of each piece, the largest text of the section, and the gap
// between the pieces.
constexpr qreal tamanhoDaVersao = 19;
constexpr int entrePontas = 22;
} // namespace

CartaoDeEstado::CartaoDeEstado(PainelRemoto *painel, std::function<void(const std::optional<QString> &)> abrirJanela)
    : m_painel(painel)
{
    auto *v = coluna(this, Medidas::entreBlocos);
    auto *quem = new Texto(QString(), Estilos::mono(Tipografia::Tamanho::miudo));
    quem->setObjectName(QStringLiteral("quem"));
    v->addLayout(cabecaDoCartao(QStringLiteral("No ar"), quem));
    ligar(painel, &PainelRemoto::quemMudou, quem, [this, quem] {
        quem->setTexto(m_painel->nome() + QString::fromUtf8(" · ")
                       + (m_painel->admin() ? QStringLiteral("admin") : QString::fromUtf8("só leitura")));
    });

    auto *pontasCaixa = new QWidget;
    pontasCaixa->setObjectName(QStringLiteral("pontas"));
    auto *pontas = new QHBoxLayout(pontasCaixa);
    pontas->setContentsMargins(0, 0, 0, 0);
    pontas->setSpacing(entrePontas);
    v->addWidget(pontasCaixa);
    ligar(painel, &PainelRemoto::estadoMudou, pontasCaixa, [this, pontas] {
        limpar(pontas);
        for (const PontaDoPainel &p : m_painel->pontas()) {
            auto *col = new QVBoxLayout;
            col->setSpacing(Medidas::sobNota);
            col->addWidget(
                new Texto(p.nome.toUpper(), Estilos::inter(Tipografia::Tamanho::etiqueta, QFont::DemiBold, 1)));
            auto *versao =
                new Texto(p.versao.value_or(QString::fromUtf8("—")), Estilos::mono(tamanhoDaVersao, QFont::DemiBold));
            versao->setObjectName(QStringLiteral("versao-") + p.id);
            versao->setPapel(!p.versao                            ? PapelDeCor::vermelho
                                 : p.versao == m_painel->codigo() ? PapelDeCor::verde
                                                                  : PapelDeCor::laranja);
            col->addWidget(versao);
            pontas->addLayout(col);
        }
        pontas->addStretch();
    });

    auto *agoraLinha = new QWidget;
    auto *ah = new QHBoxLayout(agoraLinha);
    ah->setContentsMargins(0, 0, 0, 0);
    ah->setSpacing(Medidas::entreControles);
    auto *ponto = new PontoVivo(QColor(), 7, true);
    auto *agora = new Texto(QString(), Estilos::mono(Tipografia::Tamanho::nota));
    agora->setObjectName(QStringLiteral("agora"));
    ah->addWidget(ponto);
    ah->addWidget(agora, 1);
    v->addWidget(agoraLinha);
    const auto pintarAgora = [this, agoraLinha, ponto, agora] {
        const auto a = m_painel->agora();
        agoraLinha->setVisible(a.has_value());
        if (!a)
            return;
        const Tema &t = TemaAtual::atual();
        ponto->setAceso(a->vivo);
        ponto->setCor(a->vivo ? t.verde : t.textoSec);
        agora->setTexto(a->texto);
        agora->setTom(a->vivo ? Texto::Tom::texto : Texto::Tom::textoSec);
    };
    ligar(painel, &PainelRemoto::agoraMudou, agoraLinha, pintarAgora);
    connect(TemaAtual::instancia(), &TemaAtual::temaMudou, agoraLinha, pintarAgora);

    auto *botoes = linha(Medidas::entreControles);
    auto *completo = botaoOndrel(QStringLiteral("Abrir o Painel completo"), true);
    completo->setObjectName(QStringLiteral("abrir-completo"));
    auto *levar = botaoOndrel(QString::fromUtf8("Levar até o fim"), false);
    levar->setObjectName(QStringLiteral("levar"));
    auto *sair = botaoOndrel(QStringLiteral("Sair"), false);
    sair->setObjectName(QStringLiteral("sair"));
    botoes->addWidget(completo);
    botoes->addWidget(levar);
    botoes->addStretch();
    botoes->addWidget(sair);
    v->addLayout(botoes);
    connect(completo, &QAbstractButton::clicked, this, [abrirJanela] { abrirJanela(std::nullopt); });
    connect(levar, &QAbstractButton::clicked, this, [abrirJanela] { abrirJanela(QStringLiteral("ac:esteira")); });
    connect(sair, &QAbstractButton::clicked, this, [this] { m_painel->sair(); });
    ligar(painel, &PainelRemoto::quemMudou, levar, [this, levar] { levar->setVisible(m_painel->admin()); });
}

} // namespace Desenvolvimento
