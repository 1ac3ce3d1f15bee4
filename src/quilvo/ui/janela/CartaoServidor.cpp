#include "quilvo/ui/janela/CartaoServidor.h"

#include "core/supervisao/AppState.h"
#include "core/supervisao/ServerProcess.h"
#include "ondrel/BotaoOndrel.h"
#include "plataforma/EsteComputador.h"
#include "quilvo/ui/componentes/ContagemGrande.h"
#include "quilvo/ui/componentes/Estilos.h"
#include "ondrel/EtiquetaDeEstado.h"
#include "core/supervisao/EtiquetaDoServidor.h"
#include "ondrel/Ligar.h"
#include "ondrel/Pontos.h"
#include "core/comum/Resumos.h"
#include "ondrel/Superficie.h"
#include "quilvo/ui/componentes/Texto.h"
#include "ondrel/Textos.h"
#include "ondrel/Tipografia.h"
#include "ondrel/Medidas.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

// The count of connected people, the card's headline.
constexpr qreal tamanhoDasConexoes = 44;

CartaoServidor::CartaoServidor(AppState *estado, QWidget *pai)
    : CantoComEtiqueta(new ModificadorSuperficie(Superficie::elevada, 16), new EtiquetaDeEstado(), pai),
      m_estado(estado)
{
    setObjectName(QStringLiteral("cartao-servidor"));
    etiqueta()->setObjectName(QStringLiteral("etiqueta-servidor"));
    auto *superficie = static_cast<ModificadorSuperficie *>(cartao());
    QVBoxLayout *coluna = superficie->conteudo();
    coluna->setSpacing(Medidas::entreBlocos);

    coluna->addWidget(new Rotulo(QStringLiteral("Servidor ") + EsteComputador::deste()));

    m_conexoes = new ContagemGrande(Estilos::mono(tamanhoDasConexoes, QFont::DemiBold), Tipografia::texto(), 8);
    m_conexoes->setObjectName(QStringLiteral("conexoes"));
    m_conexoes->setContagemAnimada(Molas::contagem);
    coluna->addWidget(m_conexoes);

    auto *ocioso = new QHBoxLayout;
    ocioso->setSpacing(Medidas::sobNota);
    m_ponto = new PontoVivo(QColor(), 7, false);
    ocioso->addWidget(m_ponto, 0, Qt::AlignTop);
    // The idle sentence is said whole, over two lines on a narrow card.
    m_ocioso = new Texto(QString(), Tipografia::legenda());
    m_ocioso->setObjectName(QStringLiteral("ocioso"));
    m_ocioso->setQuebrar(true);
    ocioso->addWidget(m_ocioso, 1);
    coluna->addLayout(ocioso);

    // The status shown is kept while a slow server takes its time; past
    // two intervals the card says how old it is.
    m_atraso = new Texto(QString(), Tipografia::nota());
    m_atraso->setObjectName(QStringLiteral("status-atrasado"));
    m_atraso->setQuebrar(true);
    m_atraso->setVisible(false);
    coluna->addWidget(m_atraso);

    m_adotado = new Texto(QStringLiteral("Servidor adotado: já estava no ar quando o app abriu."), Tipografia::nota());
    m_adotado->setObjectName(QStringLiteral("adotado"));
    m_adotado->setQuebrar(true);
    coluna->addWidget(m_adotado);

    auto *controles = new QHBoxLayout;
    controles->setSpacing(Medidas::entreControles);
    m_iniciar = botaoOndrel(QStringLiteral("Iniciar servidor"), true);
    m_abrir = botaoOndrel(QStringLiteral("Abrir o Varkelo"), true);
    m_parar = botaoOndrel(QStringLiteral("Parar"), false);
    for (BotaoOndrel *b : {m_iniciar, m_abrir, m_parar})
        controles->addWidget(b);
    controles->addStretch();
    coluna->addLayout(controles);

    connect(m_iniciar, &QAbstractButton::clicked, this, [this] {
        if (m_estado)
            m_estado->iniciarServidorAPedido();
    });
    connect(m_abrir, &QAbstractButton::clicked, this, [this] {
        if (m_estado)
            m_estado->abrirVarkelo();
    });
    connect(m_parar, &QAbstractButton::clicked, this, [this] {
        if (m_estado)
            m_estado->pararServidorAPedido();
    });

    m_observada = new EtiquetaDoServidor(estado, this);
    ligar(m_observada, &EtiquetaDoServidor::mudou, this, [this] { atualizarEtiqueta(); });
    connect(TemaAtual::instancia(), &TemaAtual::temaMudou, this, [this] {
        atualizarEtiqueta();
        atualizar();
    });
    ligar(estado, &AppState::statusChanged, this, [this] { atualizar(); });
    connect(estado, &AppState::servidorAdotadoChanged, this, [this] { atualizar(); });
    connect(estado->processo(), &ServerProcess::rodandoChanged, this, [this] { atualizar(); });
    connect(estado, &AppState::paradoPelaPessoaChanged, this, [this] { atualizar(); });
    connect(estado, &AppState::statusAtrasadoChanged, this, [this] { atualizar(); });
}

void CartaoServidor::atualizarEtiqueta()
{
    const Etiqueta &e = m_observada->valor();
    etiqueta()->setTexto(e.texto);
    etiqueta()->setCor(e.cor ? std::optional<QColor>(Estilos::cor(*e.cor, TemaAtual::atual())) : std::nullopt);
}

void CartaoServidor::atualizar()
{
    if (!m_estado)
        return;
    const std::optional<StatusResposta> &s = m_estado->status();
    const qint64 n = s ? s->conexoes : 0;
    m_conexoes->definir(n, Resumos::conexoesAgora(n));
    const bool correndo = Resumos::estaCorrendo(s);
    const Tema &t = TemaAtual::atual();
    m_ponto->setCor(correndo ? t.vermelho : t.verde);
    m_ponto->setAceso(correndo);
    m_ocioso->setTexto(Resumos::textoOcioso(s));
    m_adotado->setVisible(m_estado->servidorAdotado());
    const std::optional<qint64> atraso = m_estado->statusAtrasadoHaSegundos();
    m_atraso->setVisible(atraso.has_value());
    if (atraso)
        m_atraso->setTexto(QStringLiteral("O servidor está demorando: este status é de %1 s atrás.").arg(*atraso));
    // A stop the person asked for shows at once, while the child still goes.
    const bool parado = !s && (!m_estado->processo()->rodando() || m_estado->paradoPelaPessoa());
    m_iniciar->setVisible(parado);
    m_abrir->setVisible(!parado);
    m_parar->setVisible(!parado);
}
