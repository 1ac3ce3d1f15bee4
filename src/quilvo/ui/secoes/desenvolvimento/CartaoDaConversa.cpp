/*
 * Card for talking to the AI through PainelRemoto: a header with a live dot and the conversation
 * title, the message list, a notice line, the question field with "Perguntar", and the Parar,
 * Conversa nova and Abrir no Painel buttons. The widgets hold no state of their own;
 * respondendoMudou, enviandoMudou, recadoMudou and conversaMudou each refresh their part, and
 * conversaMudou rebuilds the message list. Both the button and Return send through mandar, which
 * gates on the button's enabled state, empties the field and awaits perguntar in a coroutine.
 */
#include "quilvo/ui/secoes/desenvolvimento/CartaoDaConversa.h"

#include <QAbstractTextDocumentLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/painel/PainelRemoto.h"
#include "ondrel/BotaoOndrel.h"
#include "ondrel/Ligar.h"
#include "ondrel/Pontos.h"
#include "ondrel/TemaAtual.h"
#include "ondrel/Textos.h"
#include "ondrel/Tipografia.h"
#include "quilvo/ui/componentes/Texto.h"
#include "quilvo/ui/secoes/desenvolvimento/FalaNaTela.h"
#include "quilvo/ui/secoes/desenvolvimento/Montagem.h"
#include "quilvo/ui/componentes/Estilos.h"

namespace Desenvolvimento {

namespace {

// The question field: 1 to 4 lines tall, Return sends, Shift+Return breaks.
class CampoDaPergunta : public QPlainTextEdit {
public:
    // Set by the card; Return calls it instead of inserting a line break.
    std::function<void()> aoMandar;
    CampoDaPergunta()
    {
        setObjectName(QStringLiteral("pergunta"));
        setFont(Tipografia::texto());
        setPlaceholderText(QStringLiteral("O que você quer saber?"));
        // Tab moves focus instead of inserting a tab character.
        setTabChangesFocus(true);
        setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // Re-fits the height whenever the text's layout size changes, as lines are added or wrap.
        connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
                [this] { ajustar(); });
        ligar(TemaAtual::instancia(), &TemaAtual::temaMudou, this, [this] { estilo(); });
        ajustar();
    }
    void ajustar()
    {
        // QPlainTextEdit's document height counts lines, so this is the line count held to 1
        // through 4; past 4 the height stops growing and the scroll bar takes over.
        const int linhas = std::clamp(int(document()->size().height()), 1, 4);
        // Line spacing 18 with 2 lines and a document margin of 4 gives 36 + 14 + 2 + 8 = 60.
        const int h = fontMetrics().lineSpacing() * linhas + 2 * 7 + 2 + int(document()->documentMargin() * 2);
        setFixedHeight(h);
    }
    void estilo()
    {
        const Tema &t = TemaAtual::atual();
        using Estilos::rgba;
        // A translucent black background in dark themes, near-opaque white in light ones; the
        // border turns blue on focus.
        setStyleSheet(QStringLiteral("QPlainTextEdit { border: 1px solid %1; border-radius: 9px; padding: 3px 6px;"
                                     " background: %2; color: %3; selection-background-color: %4; }"
                                     " QPlainTextEdit:focus { border-color: %5; }")
                          .arg(rgba(t.borda), rgba(t.escuro ? QColor(0, 0, 0, 64) : QColor(255, 255, 255, 230)),
                               rgba(t.texto), rgba(comOpacidade(t.azul, 0.45)), rgba(t.azul)));
    }

protected:
    void keyPressEvent(QKeyEvent *e) override
    {
        // Return or keypad Enter without Shift sends; the key is swallowed even when aoMandar is
        // unset. With Shift it falls through to the editor, which breaks the line.
        if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && !(e->modifiers() & Qt::ShiftModifier)) {
            if (aoMandar)
                aoMandar();
            return;
        }
        QPlainTextEdit::keyPressEvent(e);
    }
};

} // namespace

CartaoDaConversa::CartaoDaConversa(PainelRemoto *painel,
                                   std::function<void(const std::optional<QString> &)> abrirJanela)
    : m_painel(painel)
{
    auto *v = coluna(this, Medidas::entreBlocos);
    auto *cabeca = linha(Medidas::entreControles);
    cabeca->addWidget(new Rotulo(QStringLiteral("Conversar com a IA")));
    // Shown only while an answer is coming, by estadoDaResposta.
    auto *respondendo = new PontoVivo(QColor(), 7, true);
    respondendo->setObjectName(QStringLiteral("respondendo"));
    ligar(TemaAtual::instancia(), &TemaAtual::temaMudou, respondendo,
          [respondendo] { respondendo->setCor(TemaAtual::atual().laranja); });
    cabeca->addWidget(respondendo);
    cabeca->addStretch();
    auto *titulo = new Texto(QString(), Tipografia::detalhe());
    titulo->setObjectName(QStringLiteral("titulo-conversa"));
    titulo->setMaximumWidth(280);
    cabeca->addWidget(titulo);
    v->addLayout(cabeca);

    m_falasVazias =
        new Texto(QString::fromUtf8("Pergunte o que quiser sobre o Varkelo: onde uma coisa mora, por que ela é "
                                    "assim, o que mudaria para fazer o que você quer. Ela lê o código e "
                                    "responde — fazer continua sendo pelo compilado."),
                  Tipografia::corpoDeCartao(), Texto::Tom::texto);
    m_falasVazias->setQuebrar(true);
    v->addWidget(m_falasVazias);

    m_rolagemFalas = new QScrollArea;
    m_rolagemFalas->setObjectName(QStringLiteral("falas"));
    // A fixed 300-pixel list that scrolls vertically only; widgetResizable makes the inner widget
    // follow the width.
    m_rolagemFalas->setFixedHeight(300);
    m_rolagemFalas->setFrameShape(QFrame::NoFrame);
    m_rolagemFalas->setWidgetResizable(true);
    m_rolagemFalas->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_rolagemFalas->viewport()->setAutoFillBackground(false);
    auto *lista = new QWidget;
    lista->setAutoFillBackground(false);
    m_falas = coluna(lista, Medidas::entreBlocos);
    // This stretch stays the last item: atualizarFalas removes every item but the last and inserts
    // the messages before it.
    m_falas->addStretch();
    m_rolagemFalas->setWidget(lista);
    lista->setAutoFillBackground(false);
    v->addWidget(m_rolagemFalas);

    auto *recado = new Texto(QString(), Tipografia::legenda(), Texto::Tom::texto);
    recado->setObjectName(QStringLiteral("recado"));
    recado->setQuebrar(true);
    v->addWidget(recado);

    auto *entrada = linha(Medidas::entreControles);
    auto *campo = new CampoDaPergunta;
    // Return in the field takes the same path as the button.
    campo->aoMandar = [this] { mandar(); };
    m_campo = campo;
    m_perguntar = botaoOndrel(QStringLiteral("Perguntar"), true);
    m_perguntar->setObjectName(QStringLiteral("perguntar"));
    entrada->addWidget(campo, 1);
    // Aligned to the bottom so it stays beside the last line as the field grows.
    entrada->addWidget(m_perguntar, 0, Qt::AlignBottom);
    v->addLayout(entrada);
    connect(m_perguntar, &QAbstractButton::clicked, this, [this] { mandar(); });
    connect(campo, &QPlainTextEdit::textChanged, this, [this] { atualizarPerguntar(); });

    auto *botoes = linha(Medidas::entreControles);
    auto *parar = botaoOndrel(QStringLiteral("Parar"), false);
    parar->setObjectName(QStringLiteral("parar"));
    auto *nova = botaoOndrel(QStringLiteral("Conversa nova"), false);
    nova->setObjectName(QStringLiteral("conversa-nova"));
    auto *noPainel = botaoOndrel(QStringLiteral("Abrir no Painel"), false);
    noPainel->setObjectName(QStringLiteral("abrir-no-painel"));
    botoes->addWidget(parar);
    botoes->addWidget(nova);
    botoes->addStretch();
    botoes->addWidget(noPainel);
    v->addLayout(botoes);
    connect(parar, &QAbstractButton::clicked, this, [this] { m_painel->pararDeResponder(); });
    connect(nova, &QAbstractButton::clicked, this, [this] {
        m_painel->conversaNova();
        // A new conversation also empties the field.
        setPergunta({});
    });
    connect(noPainel, &QAbstractButton::clicked, this, [abrirJanela] { abrirJanela(QStringLiteral("cv:")); });

    // While answering, the dot and Parar show and the field is disabled; the button text and state
    // are refreshed either way.
    const auto estadoDaResposta = [this, respondendo, parar] {
        respondendo->setVisible(m_painel->respondendo());
        parar->setVisible(m_painel->respondendo());
        m_campo->setEnabled(!m_painel->respondendo());
        atualizarPerguntar();
    };
    ligar(m_painel.data(), &PainelRemoto::respondendoMudou, this, estadoDaResposta);
    connect(m_painel, &PainelRemoto::enviandoMudou, this, [this] { atualizarPerguntar(); });
    // The notice line hides while the notice is empty.
    ligar(m_painel.data(), &PainelRemoto::recadoMudou, recado, [this, recado] {
        recado->setTexto(m_painel->recadoDoChat());
        recado->setVisible(!m_painel->recadoDoChat().isEmpty());
    });
    ligar(m_painel.data(), &PainelRemoto::conversaMudou, this, [this, titulo, nova] {
        titulo->setTexto(m_painel->conversaTitulo());
        titulo->setVisible(!m_painel->conversaTitulo().isEmpty());
        // "Conversa nova" shows only once the conversation has messages.
        nova->setVisible(!m_painel->falas().isEmpty());
        atualizarFalas();
    });
}

void CartaoDaConversa::atualizarFalas()
{
    const QList<FalaDaConversa> &falas = m_painel->falas();
    m_falasVazias->setVisible(falas.isEmpty());
    m_rolagemFalas->setVisible(!falas.isEmpty());
    // The messages are few: rebuilt whole on each change of the conversation.
    while (m_falas->count() > 1) {
        QLayoutItem *i = m_falas->takeAt(0);
        if (i->widget())
            i->widget()->deleteLater();
        delete i;
    }
    for (int i = 0; i < falas.size(); ++i) {
        // Each message's callback holds a guarded pointer and its own copy of the message, so it
        // does nothing once the panel is gone.
        QPointer<PainelRemoto> painel = m_painel;
        const FalaDaConversa f = falas.at(i);
        m_falas->insertWidget(i, falaNaTela(f, [painel, f] {
                                  if (painel)
                                      painel->guardar(f);
                              }));
    }
    const QString ultimo = falas.isEmpty() ? QString() : falas.last().texto;
    // Scrolls to the end only when the message count or the last message's text changed; a rebuild
    // with the same messages leaves the scroll where the reader put it.
    if (!falas.isEmpty() && (falas.size() != m_ultimaQuantidade || ultimo != m_ultimoTexto))
        rolarAoFim(m_rolagemFalas);
    m_ultimaQuantidade = int(falas.size());
    m_ultimoTexto = ultimo;
}

void CartaoDaConversa::atualizarPerguntar()
{
    const bool resp = m_painel->respondendo();
    m_perguntar->setText(resp ? QString::fromUtf8("Respondendo…") : QStringLiteral("Perguntar"));
    // Enabled only when not answering, not sending, and the field holds non-blank text; "   "
    // keeps it disabled.
    m_perguntar->setEnabled(!resp && !m_painel->enviando() && !pergunta().trimmed().isEmpty());
    // The text switches between "Perguntar" and "Respondendo…", so the layout is told its size may
    // differ.
    m_perguntar->updateGeometry();
}

QString CartaoDaConversa::pergunta() const { return m_campo->toPlainText(); }

void CartaoDaConversa::setPergunta(const QString &p)
{
    // setPlainText resets the cursor and the undo history, so an equal text is left alone.
    if (p != pergunta())
        m_campo->setPlainText(p);
}

void CartaoDaConversa::mandar()
{
    // The button's state is the one gate for every condition, also for Return, which bypasses the
    // button.
    if (!m_perguntar->isEnabled())
        return;
    const QString tomada = pergunta();
    // Emptying the field disables the button through textChanged before the await, so a second
    // Return cannot send again meanwhile.
    setPergunta({});
    QPointer<CartaoDaConversa> eu(this);
    QPointer<PainelRemoto> painel = m_painel;
    // The values are parameters, not captures, so the coroutine frame owns its copies after the
    // temporary lambda is gone.
    [](QPointer<CartaoDaConversa> eu, QPointer<PainelRemoto> painel, QString tomada) -> QCoro::Task<> {
        co_await painel->perguntar(tomada);
        // The very first question failed: it goes back into the field.
        if (eu && painel && painel->falas().isEmpty() && !painel->recadoDoChat().isEmpty())
            eu->setPergunta(tomada);
    }(eu, painel, tomada);
}

} // namespace Desenvolvimento
