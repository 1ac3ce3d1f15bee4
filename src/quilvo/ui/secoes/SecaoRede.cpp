/*
 * Builds the network section's widgets from AcoesDaRede: one outlined row per announced Quilvo
 * with capsule labels, a latency line, an optional certificate link and, when choosing is allowed,
 * a pin or unpin button. The constructor wires AcoesDaRede's signals so that a new list rebuilds
 * every row through montarLinhas, while new pings only rewrite the latency texts kept in m_pings.
 * A status change rebuilds only when podeEscolher or euSou differ from the values montarLinhas
 * last stored as properties. The error line and the measure button follow the error and measuring
 * state, and showing or hiding the widget switches acompanhar on or off.
 */
#include "quilvo/ui/secoes/SecaoRede.h"

#include "core/supervisao/AppState.h"
#include "plataforma/EsteComputador.h"
#include "quilvo/ui/componentes/Estilos.h"
#include "ondrel/Ligar.h"
#include "core/admin/AcoesDaRede.h"
#include "ondrel/TemaAtual.h"
#include "quilvo/ui/componentes/Texto.h"
#include "quilvo/ui/componentes/TextoDeFora.h"
#include "ondrel/Tipografia.h"
#include "ondrel/Medidas.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

// The padding of one measured row.
constexpr int dentroDaLinha = 8;

namespace {

// Shared by sizeHint and paintEvent, so the measured size fits the painted text.
QFont fonteEtiqueta() { return Estilos::inter(Tipografia::Tamanho::hora); }

// A small capsule label outlined in its colour.
class Etiqueta : public ComponenteOndrel {
public:
    Etiqueta(const QString &texto, PapelDeCor papel) : m_texto(texto), m_papel(papel)
    {
        setObjectName(QStringLiteral("etiqueta"));
        setAccessibleName(texto);
    }
    QString texto() const { return m_texto; }
    QSize sizeHint() const override
    {
        const QFontMetricsF fm(fonteEtiqueta());
        // Width is the text's advance plus 12 of padding and 2 for the outline, height the font
        // height plus 2 and 2, both rounded up; an advance of 40.3 gives ceil(54.3) = 55.
        return QSize(int(std::ceil(fm.horizontalAdvance(m_texto) + 12 + 2)), int(std::ceil(fm.height() + 2 + 2)));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const QColor cor = Estilos::cor(m_papel, tema());
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Inset by half a pixel so the 1-pixel pen falls inside the widget instead of straddling
        // its edge.
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        // The outline is the colour at 70% opacity; the text below uses it in full.
        p.setPen(QPen(comOpacidade(cor, 0.7), 1));
        // A radius of half the height makes the ends fully round, a capsule.
        p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
        p.setFont(fonteEtiqueta());
        p.setPen(cor);
        p.drawText(r, Qt::AlignCenter, m_texto);
    }

private:
    QString m_texto;
    PapelDeCor m_papel;
};

// One Quilvo's row: faint green when it is the meeting point, a hairline
// rounded outline in the secondary colour.
class LinhaQuilvo : public ComponenteOndrel {
public:
    explicit LinhaQuilvo(bool preferido) : m_preferido(preferido) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        const Tema &t = tema();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath caminho;
        caminho.addRoundedRect(r, 6, 6);
        // Only the meeting point gets the green fill; every row gets the outline.
        if (m_preferido)
            p.fillPath(caminho, comOpacidade(t.verde, 0.07));
        p.setPen(QPen(comOpacidade(t.textoSec, 0.25), 1));
        p.drawPath(caminho);
    }

private:
    bool m_preferido;
};

// Returns an unparented button; the layout it is added to gives it its parent.
QPushButton *botaoPadrao(const QString &texto, const QFont &fonte)
{
    auto *b = new QPushButton(texto);
    b->setFont(fonte);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

} // namespace

SecaoRede::SecaoRede(AppState *estado, double prazo, QWidget *pai) : QWidget(pai), m_estado(estado)
{
    // Parented to the section, so the actions object is destroyed with it; `prazo` is passed
    // straight through.
    m_medicao = new AcoesDaRede(estado, prazo, this);
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(Medidas::entreItens);
    // Holds only the rows and the intro or empty texts, so montarLinhas can empty and refill it
    // without touching the error line and the button below.
    m_caixaLinhas = new QVBoxLayout;
    m_caixaLinhas->setContentsMargins(0, 0, 0, 0);
    m_caixaLinhas->setSpacing(Medidas::entreItens);
    v->addLayout(m_caixaLinhas);
    m_erro = new Texto(QString(), Tipografia::nota());
    m_erro->setPapel(PapelDeCor::laranja);
    m_erro->setQuebrar(true);
    m_erro->setObjectName(QStringLiteral("erro"));
    v->addWidget(m_erro);
    v->addStretch(1);
    auto *baixo = new QHBoxLayout;
    m_medir = botaoPadrao(QStringLiteral("Medir de novo"), Tipografia::legenda());
    connect(m_medir, &QPushButton::clicked, this, [this] { m_medicao->medir(); });
    baixo->addWidget(m_medir);
    baixo->addStretch(1);
    v->addLayout(baixo);

    ligar(m_medicao, &AcoesDaRede::redeChanged, this, [this] { montarLinhas(); });
    // euSou and podeEscolherQuilvo live beside the list in the status.
    connect(estado, &AppState::statusChanged, this, [this] {
        const bool pode = m_medicao->podeEscolher();
        const std::optional<QString> eu = m_medicao->euSou();
        // Compares with the properties montarLinhas stored; before any rebuild they read as false
        // and an empty string, so a status of "cannot choose, no euSou" rebuilds nothing.
        if (pode != property("podeEscolher").toBool() || eu.value_or(QString()) != property("euSou").toString())
            montarLinhas();
    });
    // Pings update the texts in place, with no rebuild.
    connect(m_medicao, &AcoesDaRede::pingsChanged, this, &SecaoRede::atualizarPings);
    ligar(m_medicao, &AcoesDaRede::medindoChanged, this, [this] {
        m_medir->setText(m_medicao->medindo() ? QString::fromUtf8("Medindo…") : QStringLiteral("Medir de novo"));
        // The button stays disabled while a measurement runs, so no second one starts from it.
        m_medir->setEnabled(!m_medicao->medindo());
    });
    ligar(m_medicao, &AcoesDaRede::erroChanged, this, [this] {
        m_erro->setTexto(m_medicao->erro().value_or(QString()));
        m_erro->setVisible(m_medicao->erro().has_value());
    });
}

void SecaoRede::montarLinhas()
{
    // Takes items from the front until the layout is empty. deleteLater defers deletion to the
    // event loop, so a button whose click led here (Escolher calling escolher) is not destroyed
    // inside its own handler; `delete it` frees only the layout item.
    while (QLayoutItem *it = m_caixaLinhas->takeAt(0)) {
        if (it->widget())
            it->widget()->deleteLater();
        delete it;
    }
    // Drops the pointers to the widgets being deleted; until the rows are rebuilt, atualizarPings
    // finds nothing to update.
    m_linhas.clear();
    m_pings.clear();
    const QList<QuilvoInfo> rede = m_medicao->rede();
    const bool pode = m_medicao->podeEscolher();
    const std::optional<QString> eu = m_medicao->euSou();
    // Stored so the statusChanged handler can tell whether a rebuild is needed.
    setProperty("podeEscolher", pode);
    setProperty("euSou", eu.value_or(QString()));

    // With no Quilvos, two texts and nothing else; m_linhas stays empty, so linha() returns null
    // for every node.
    if (rede.isEmpty()) {
        m_caixaLinhas->addWidget(
            new Texto(QStringLiteral("Nenhum Quilvo anunciado agora."), Tipografia::corpoDeCartao()));
        auto *nota = new Texto(QString::fromUtf8("A lista vem da nuvem, que é quem enxerga todos os ")
                                   + EsteComputador::computadores()
                                   + QString::fromUtf8(" do set ao mesmo tempo — sem conexão com ela, ")
                                   + EsteComputador::este() + QString::fromUtf8(" só sabe de si mesmo."),
                               Tipografia::nota());
        nota->setQuebrar(true);
        m_caixaLinhas->addWidget(nota);
        return;
    }
    auto *intro = new Texto(QString::fromUtf8("O app escolhe sozinho onde a equipe se encontra e mantém a escolha. A "
                                              "troca só acontece quando nada está rodando — sem gravação, sem "
                                              "cronômetro e sem ensaio no ar."),
                            Tipografia::nota());
    intro->setQuebrar(true);
    m_caixaLinhas->addWidget(intro);

    for (const QuilvoInfo &q : rede) {
        // m_linhas is filled at the end of each pass, so the first occurrence of a nodeId wins.
        if (m_linhas.contains(q.nodeId))
            continue; // a repeated node shows once
        auto *linha = new LinhaQuilvo(q.preferido);
        linha->setObjectName(QStringLiteral("quilvo-") + q.nodeId);
        auto *h = new QHBoxLayout(linha);
        h->setContentsMargins(dentroDaLinha, dentroDaLinha, dentroDaLinha, dentroDaLinha);
        h->setSpacing(Medidas::entreLinhas);
        auto *col = new QVBoxLayout;
        col->setSpacing(Medidas::sobNota);
        auto *topo = new QHBoxLayout;
        topo->setSpacing(Medidas::entrePecas);
        auto *rotulo = new Texto(q.rotulo, Estilos::mono(Tipografia::Tamanho::corpo, QFont::Normal), Texto::Tom::texto);
        topo->addWidget(rotulo);
        // Marked as this machine only when euSou holds a value equal to the node's id.
        if (eu && *eu == q.nodeId)
            topo->addWidget(new Etiqueta(EsteComputador::este(), PapelDeCor::azul));
        if (q.preferido)
            topo->addWidget(new Etiqueta(QStringLiteral("da equipe"), PapelDeCor::verde));
        if (q.fixado)
            topo->addWidget(new Etiqueta(QString::fromUtf8("escolhido à mão"), PapelDeCor::laranja));
        topo->addStretch(1);
        col->addLayout(topo);
        // The first latency text; the label is kept in m_pings so atualizarPings can rewrite it
        // later.
        auto *ping = new Texto(m_medicao->textoPing(q), Tipografia::nota());
        ping->setObjectName(QStringLiteral("ping"));
        m_pings.insert(q.nodeId, ping);
        col->addWidget(ping);
        h->addLayout(col, 1);

        // The link appears only when linkDoCertificado returns a URL for this node.
        if (const std::optional<QUrl> cert = AcoesDaRede::linkDoCertificado(q)) {
            auto *link = new QPushButton(QStringLiteral("Certificado"));
            link->setObjectName(QStringLiteral("certificado"));
            link->setFlat(true);
            link->setFont(Tipografia::nota());
            link->setCursor(Qt::PointingHandCursor);
            link->setToolTip(TextoDeFora::dica(cert->toString()));
            // Restyled with the theme's blue whenever the theme changes.
            ligar(TemaAtual::instancia(), &TemaAtual::temaMudou, link, [link] {
                link->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; padding: 0 2px; }")
                                        .arg(TemaAtual::atual().azul.name()));
            });
            // Opened by the browser, and only when it is http or https.
            connect(link, &QPushButton::clicked, this, [u = *cert] { TextoDeFora::abrirLink(u); });
            h->addWidget(link);
        }
        if (pode) {
            // A pinned row offers "Automático", which passes nullopt to escolher to hand the
            // choice back; an unpinned row offers "Escolher" with its own nodeId.
            QPushButton *b = q.fixado ? botaoPadrao(QString::fromUtf8("Automático"), Tipografia::nota())
                                      : botaoPadrao(QStringLiteral("Escolher"), Tipografia::nota());
            b->setObjectName(q.fixado ? QStringLiteral("automatico") : QStringLiteral("escolher"));
            // A guarded pointer, so a click after the actions object is gone does nothing.
            QPointer<AcoesDaRede> m(m_medicao);
            const std::optional<QString> alvo = q.fixado ? std::nullopt : std::optional<QString>(q.nodeId);
            connect(b, &QPushButton::clicked, this, [m, alvo] {
                if (m)
                    m->escolher(alvo);
            });
            h->addWidget(b);
        }
        m_linhas.insert(q.nodeId, linha);
        m_caixaLinhas->addWidget(linha);
    }
}

void SecaoRede::atualizarPings()
{
    // Walks the current list; a node without a label in m_pings (an empty list shown, or a rebuild
    // pending) gets null from value() and is skipped.
    for (const QuilvoInfo &q : m_medicao->rede())
        if (Texto *t = m_pings.value(q.nodeId))
            t->setTexto(m_medicao->textoPing(q));
}

void SecaoRede::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    // Paired with hideEvent, which passes false.
    m_medicao->acompanhar(true);
}

void SecaoRede::hideEvent(QHideEvent *e)
{
    QWidget::hideEvent(e);
    m_medicao->acompanhar(false);
}
