#include "quilvo/ui/secoes/desenvolvimento/CartaoDePendencias.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QVBoxLayout>

#include "core/painel/PainelRemoto.h"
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

// How far a row's dot sits below the row's top: level with its first line.
constexpr int descidaDoPonto = 5;

// One pending item: a dot coloured by its weight (mine) or green (going on
// by itself), its title and why.
class LinhaPendencia : public QWidget {
public:
    LinhaPendencia(const PendenciaDoPainel &p, bool minha, std::function<void()> aoClicar)
        : m_aoClicar(std::move(aoClicar))
    {
        setCursor(Qt::PointingHandCursor);
        setObjectName(QStringLiteral("pendencia-") + p.id);
        auto *h = new QHBoxLayout(this);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(Medidas::entreLinhas);
        PapelDeCor papel = PapelDeCor::verde;
        bool aceso = false;
        if (minha) {
            papel = p.peso == QLatin1String("alto") ? PapelDeCor::laranja
                : p.peso == QLatin1String("medio")  ? PapelDeCor::azul
                                                    : PapelDeCor::textoSec;
            aceso = p.peso == QLatin1String("alto");
        }
        auto *ponto = new Ponto(QColor(), 8, aceso);
        ligar(TemaAtual::instancia(), &TemaAtual::temaMudou, ponto,
              [ponto, papel] { ponto->setCor(Estilos::cor(papel, TemaAtual::atual())); });
        auto *pc = new QVBoxLayout;
        pc->setContentsMargins(0, descidaDoPonto - int(Ponto::margem), 0, 0);
        pc->addWidget(ponto);
        pc->addStretch();
        h->addLayout(pc);
        auto *textos = new QVBoxLayout;
        textos->setSpacing(Medidas::sobNota);
        auto *titulo =
            new Texto(p.titulo, Estilos::inter(Tipografia::Tamanho::texto, QFont::DemiBold), Texto::Tom::texto);
        titulo->setQuebrar(true);
        textos->addWidget(titulo);
        if (!p.porque.isEmpty()) {
            auto *porque = new Texto(p.porque, Tipografia::nota());
            porque->setQuebrar(true);
            textos->addWidget(porque);
        }
        h->addLayout(textos, 1);
    }

protected:
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
            m_aoClicar();
    }

private:
    std::function<void()> m_aoClicar;
};

} // namespace

CartaoDePendencias::CartaoDePendencias(PainelRemoto *painel,
                                       std::function<void(const std::optional<QString> &)> abrirJanela)
    : m_painel(painel),
      m_abrirJanela(std::move(abrirJanela))
{
    auto *v = coluna(this, Medidas::entreLinhas);
    auto *conferido = new Texto(QString(), Tipografia::hora());
    conferido->setObjectName(QStringLiteral("conferido"));
    v->addLayout(cabecaDoCartao(QStringLiteral("O que espera por você"), conferido));
    ligar(painel, &PainelRemoto::conferidoEmMudou, conferido, [this, conferido] {
        const auto c = m_painel->conferidoEm();
        conferido->setVisible(c.has_value());
        if (c)
            conferido->setTexto(QStringLiteral("conferido ")
                                + QLocale().toString(c->toLocalTime().time(), QLocale::ShortFormat));
    });
    auto *nada = new Texto(QString::fromUtf8("Nada depende de você agora."), Tipografia::texto());
    m_nadaMeu = nada;
    v->addWidget(nada);
    m_linhasMinhas = new QVBoxLayout;
    m_linhasMinhas->setSpacing(Medidas::entreLinhas);
    v->addLayout(m_linhasMinhas);
    auto *andando = new QWidget;
    auto *av = coluna(andando, 0);
    av->setContentsMargins(0, Medidas::entreControles, 0, 0);
    av->addWidget(new Rotulo(QStringLiteral("Andando sozinho")));
    m_andandoRotulo = andando;
    v->addWidget(andando);
    m_linhasAndando = new QVBoxLayout;
    m_linhasAndando->setSpacing(Medidas::entreLinhas);
    v->addLayout(m_linhasAndando);
    ligar(painel, &PainelRemoto::pendenciasMudaram, this, [this] { atualizar(); });
}

void CartaoDePendencias::atualizar()
{
    limpar(m_linhasMinhas);
    limpar(m_linhasAndando);
    m_nadaMeu->setVisible(m_painel->pendencias().isEmpty());
    m_andandoRotulo->setVisible(!m_painel->andando().isEmpty());
    for (const PendenciaDoPainel &p : m_painel->pendencias())
        m_linhasMinhas->addWidget(new LinhaPendencia(p, true, [this, a = p.abrir] { m_abrirJanela(a); }));
    for (const PendenciaDoPainel &p : m_painel->andando())
        m_linhasAndando->addWidget(new LinhaPendencia(p, false, [this, a = p.abrir] { m_abrirJanela(a); }));
}

} // namespace Desenvolvimento
