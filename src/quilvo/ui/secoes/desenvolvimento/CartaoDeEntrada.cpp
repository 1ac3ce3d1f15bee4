#include "quilvo/ui/secoes/desenvolvimento/CartaoDeEntrada.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "core/painel/PainelRemoto.h"
#include "ondrel/BotaoOndrel.h"
#include "ondrel/Ligar.h"
#include "ondrel/Pontos.h"
#include "ondrel/TemaAtual.h"
#include "ondrel/Textos.h"
#include "ondrel/Tipografia.h"
#include "plataforma/Navegador.h"
#include "quilvo/ui/componentes/Texto.h"
#include "quilvo/ui/secoes/desenvolvimento/Montagem.h"

namespace Desenvolvimento {

CartaoDeEntrada::CartaoDeEntrada(PainelRemoto *painel, std::function<void()> aoEntrar) : m_painel(painel)
{
    auto *v = coluna(this, Medidas::entreBlocos);
    v->addWidget(new Rotulo(QStringLiteral("Painel do Varkelo")));
    auto *estadoLinha = linha(Medidas::entreControles);
    auto *girando = new PontoVivo(QColor(), 8, true);
    ligar(TemaAtual::instancia(), &TemaAtual::temaMudou, girando,
          [girando] { girando->setCor(TemaAtual::atual().azul); });
    auto *texto = new Texto(QString(), Tipografia::texto());
    texto->setObjectName(QStringLiteral("recado-entrada"));
    texto->setQuebrar(true);
    estadoLinha->addWidget(girando);
    estadoLinha->addWidget(texto, 1);
    v->addLayout(estadoLinha);
    auto *botoes = linha(Medidas::entreControles);
    auto *entrar = botaoOndrel(QStringLiteral("Entrar"), true);
    entrar->setObjectName(QStringLiteral("entrar"));
    auto *navegador = botaoOndrel(QStringLiteral("Abrir no navegador"), false);
    botoes->addWidget(entrar);
    botoes->addWidget(navegador);
    botoes->addStretch();
    v->addLayout(botoes);
    connect(entrar, &QAbstractButton::clicked, this, [aoEntrar] { aoEntrar(); });
    connect(navegador, &QAbstractButton::clicked, this, [this] { Navegador::abrir(m_painel->endereco()); });
    ligar(painel, &PainelRemoto::situacaoMudou, this, [this, girando, texto, entrar] {
        const Situacao s = m_painel->situacao();
        girando->setVisible(s.caso == Situacao::Caso::entrando);
        entrar->setEnabled(s.caso != Situacao::Caso::entrando);
        switch (s.caso) {
        case Situacao::Caso::entrando:
            texto->setTexto(QString::fromUtf8("Entrando com o token deste Quilvo…"));
            texto->setTom(Texto::Tom::texto);
            texto->setPapel(std::nullopt);
            break;
        case Situacao::Caso::erro:
            texto->setTexto(s.texto);
            texto->setPapel(PapelDeCor::laranja);
            break;
        default:
            texto->setTexto(QString::fromUtf8("Entra com o token que este Quilvo já guarda."));
            texto->setTom(Texto::Tom::textoSec);
            texto->setPapel(std::nullopt);
        }
    });
}

} // namespace Desenvolvimento
