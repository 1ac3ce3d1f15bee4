#include "quilvo/ui/secoes/SecaoDesenvolvimento.h"

#include "ondrel/Aparecer.h"
#include "core/supervisao/AppState.h"
#include "ondrel/BotaoOndrel.h"
#include "quilvo/ui/componentes/Estilos.h"
#include "core/painel/JanelaDoPainel.h"
#include "ondrel/Ligar.h"
#include "core/painel/ModeloTerminal.h"
#include "ondrel/Movimento.h"
#include "plataforma/Navegador.h"
#include "core/painel/PainelRemoto.h"
#include "ondrel/Pontos.h"
#include "ondrel/Superficie.h"
#include "ondrel/TemaAtual.h"
#include "quilvo/ui/componentes/Texto.h"
#include "ondrel/Textos.h"
#include "quilvo/ui/componentes/TextoDeFora.h"
#include "core/supervisao/TokenStore.h"
#include "ondrel/Tipografia.h"
#include "ondrel/Medidas.h"

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPropertyAnimation>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTextDocument>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

// The version of each piece of the panel, the largest text of the section.
constexpr qreal tamanhoDaVersao = 19;
// The section's own gaps: between its cards, between the pieces' versions,
// between the parts of one message, and how far a pending row's dot sits
// below the row's top (level with its first line).
constexpr int entreCartoesDaSecao = 22;
constexpr int entrePontas = 22;
constexpr int entrePartesDaFala = 3;
constexpr int descidaDoPonto = 5;

namespace {

QColor corDe(std::optional<PapelDeCor> papel, const Tema &t) { return papel ? Estilos::cor(*papel, t) : t.texto; }

// Scrolls to the end with a 0.2 s ease-out (at once with reduced motion).
void rolarAoFim(QAbstractScrollArea *area)
{
    QTimer::singleShot(0, area, [area] {
        QScrollBar *barra = area->verticalScrollBar();
        auto *anterior = barra->findChild<QPropertyAnimation *>(QStringLiteral("rolagem"));
        delete anterior;
        if (Movimento::reduzido() || !area->isVisible()) {
            barra->setValue(barra->maximum());
            return;
        }
        auto *a = new QPropertyAnimation(barra, "value", barra);
        a->setObjectName(QStringLiteral("rolagem"));
        a->setDuration(200);
        a->setEasingCurve(QEasingCurve::OutCubic);
        a->setStartValue(barra->value());
        a->setEndValue(barra->maximum());
        a->start(QAbstractAnimation::DeleteWhenStopped);
    });
}

QHBoxLayout *linha(int espaco = Medidas::entreControles)
{
    auto *h = new QHBoxLayout;
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(espaco);
    return h;
}

QVBoxLayout *coluna(QWidget *w, int espaco)
{
    auto *v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(espaco);
    return v;
}

void limpar(QLayout *l)
{
    while (QLayoutItem *i = l->takeAt(0)) {
        if (QWidget *w = i->widget())
            w->deleteLater();
        if (QLayout *f = i->layout())
            limpar(f);
        delete i;
    }
}

// A label in a theme colour, restyled when the theme changes.
void seguirCor(QLabel *l, std::function<QColor(const Tema &)> cor)
{
    ligar(TemaAtual::instancia(), &TemaAtual::temaMudou, l, [l, cor] {
        QPalette p = l->palette();
        const Tema &t = TemaAtual::atual();
        p.setColor(QPalette::WindowText, cor(t));
        p.setColor(QPalette::Text, cor(t));
        p.setColor(QPalette::Link, t.azul);
        p.setColor(QPalette::Highlight, comOpacidade(t.azul, 0.45));
        l->setPalette(p);
    });
}

// ------------------------------------------------------------------ pending row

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
            papel = p.peso == QLatin1String("alto")    ? PapelDeCor::laranja
                    : p.peso == QLatin1String("medio") ? PapelDeCor::azul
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
        auto *titulo = new Texto(p.titulo, Estilos::inter(Tipografia::Tamanho::texto, QFont::DemiBold), Texto::Tom::texto);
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

// ------------------------------------------------------------------ proposal button

class BotaoDaProposta : public QAbstractButton {
public:
    BotaoDaProposta(const FalaDaConversa &f, QWidget *pai = nullptr) : QAbstractButton(pai)
    {
        setObjectName(QStringLiteral("guardar"));
        setCursor(Qt::PointingHandCursor);
        const PropostaDaIA &p = *f.proposta;
        m_guardada = f.guardada.has_value();
        m_primeira = m_guardada ? QString::fromUtf8("✓ Guardado em Ns")
                                : QStringLiteral("Guardar como ") + SecaoDesenvolvimento::rotuloDoTipo(p.tipo);
        m_segunda = TextoDeFora::isolado(TextoDeFora::nome(p.titulo))
                    + (p.sigla ? QString::fromUtf8(" · ") + TextoDeFora::isolado(TextoDeFora::nome(*p.sigla)) : QString());
        setText(m_primeira);
        setEnabled(!m_guardada);
        TemaAtual::seguir(this);
    }
    QSize sizeHint() const override
    {
        const QFontMetrics a(Estilos::inter(Tipografia::Tamanho::legenda, QFont::DemiBold)), b(Tipografia::miudo());
        return {std::max(a.horizontalAdvance(m_primeira), b.horizontalAdvance(m_segunda)) + 20,
                a.height() + b.height() + 12};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const Tema &t = TemaAtual::atual();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPen pen(m_guardada ? t.verde : t.amarelo, 1);
        if (!m_guardada)
            pen.setDashPattern({4, 3});
        p.setPen(pen);
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 9, 9);
        const QFont fa = Estilos::inter(Tipografia::Tamanho::legenda, QFont::DemiBold), fb = Tipografia::miudo();
        p.setFont(fa);
        p.setPen(t.texto);
        const int h1 = QFontMetrics(fa).height();
        p.drawText(QRect(10, 6, width() - 20, h1), Qt::AlignLeft | Qt::AlignVCenter, m_primeira);
        p.setFont(fb);
        p.setPen(t.textoSec);
        p.drawText(QRect(10, 6 + h1, width() - 20, QFontMetrics(fb).height()), Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetrics(fb).elidedText(m_segunda, Qt::ElideRight, width() - 20));
    }

private:
    bool m_guardada;
    QString m_primeira, m_segunda;
};

// ------------------------------------------------------------------ one message

class BalaoDaFala : public QWidget {
public:
    using QWidget::QWidget;
    bool m_voce = false;

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (!m_voce)
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(comOpacidade(TemaAtual::atual().azul, 0.14));
        p.drawRoundedRect(rect(), 10, 10);
    }
};

// One piece of a message, pushed to its side of the list.
QHBoxLayout *aoLado(QWidget *w, bool direita)
{
    auto *h = linha(0);
    if (direita)
        h->addStretch(1);
    h->addWidget(w, direita ? 0 : 0);
    if (!direita)
        h->addStretch(1);
    return h;
}

QWidget *falaNaTela(const FalaDaConversa &f, std::function<void()> guardar)
{
    const bool voce = f.de == QLatin1String("voce");
    auto *fora = new QWidget;
    fora->setObjectName(QStringLiteral("fala-%1").arg(f.id));
    auto *v = coluna(fora, entrePartesDaFala);
    if (!f.passos.isEmpty()) {
        auto *passos = new Texto(f.passos.mid(std::max<qsizetype>(0, f.passos.size() - 4)).join(QStringLiteral("  ·  ")),
                                 Estilos::mono(Tipografia::Tamanho::etiqueta));
        passos->setQuebrar(true);
        passos->setMaximoDeLinhas(2);
        v->addWidget(passos);
    }
    auto *balao = new BalaoDaFala;
    balao->m_voce = voce;
    auto *bv = coluna(balao, 0);
    if (voce)
        bv->setContentsMargins(Medidas::entreLinhas, Medidas::entreLinhas, Medidas::entreLinhas, Medidas::entreLinhas);
    auto *texto = new QLabel;
    texto->setObjectName(QStringLiteral("texto"));
    texto->setFont(Tipografia::corpoDeCartao());
    texto->setWordWrap(true);
    texto->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::LinksAccessibleByMouse);
    // Links of a message open only when they are http or https, and only in
    // the browser.
    texto->setOpenExternalLinks(false);
    QObject::connect(texto, &QLabel::linkActivated, texto, [](const QString &l) { TextoDeFora::abrirLink(QUrl(l)); });
    TextoDeFora::Marcado m;
    if (f.texto.isEmpty()) {
        m.texto = QString::fromUtf8("escrevendo…");
        seguirCor(texto, [](const Tema &t) { return t.textoSec; });
    } else {
        m = SecaoDesenvolvimento::comMarcas(f.texto);
        const bool erro = f.erro;
        seguirCor(texto, [erro](const Tema &t) { return erro ? t.vermelho : t.texto; });
    }
    texto->setTextFormat(m.rico ? Qt::RichText : Qt::PlainText);
    texto->setText(m.texto);
    if (m.cortado) {
        // The label shows the start of a very long message; the whole of it
        // is one copy away.
        auto *copiar = new QAction(QStringLiteral("Copiar a mensagem inteira"), texto);
        QObject::connect(copiar, &QAction::triggered, texto,
                         [inteiro = f.texto] { QGuiApplication::clipboard()->setText(inteiro); });
        texto->addAction(copiar);
        texto->setContextMenuPolicy(Qt::ActionsContextMenu);
    }
    bv->addWidget(texto);
    // As wide as its text wants, never wider than the list (then it wraps);
    // the rest of the row stays empty on the other side. Measured on the
    // shown text (at most a few thousand characters), never on the message.
    {
        QTextDocument medida;
        medida.setDefaultFont(texto->font());
        medida.setDocumentMargin(0);
        if (m.rico)
            medida.setHtml(m.texto);
        else
            medida.setPlainText(m.texto);
        const int margem = voce ? 2 * Medidas::entreLinhas : 0;
        balao->setMaximumWidth(int(std::ceil(medida.idealWidth())) + 4 + margem);
        balao->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    }
    auto *linhaDoBalao = linha(0);
    if (voce) {
        linhaDoBalao->addStretch(1);
        linhaDoBalao->addWidget(balao, 1000);
    } else {
        linhaDoBalao->addWidget(balao, 1000);
        linhaDoBalao->addStretch(1);
    }
    v->addLayout(linhaDoBalao);
    if (f.proposta) {
        auto *b = new BotaoDaProposta(f);
        QObject::connect(b, &QAbstractButton::clicked, b, guardar);
        v->addLayout(aoLado(b, voce));
    }
    QString rodape = QLocale().toString(f.em.toLocalTime().time(), QLocale::ShortFormat);
    if (f.custo > 0)
        rodape += QString::asprintf(" · US$ %.2f", f.custo);
    v->addLayout(aoLado(new Texto(rodape, Estilos::mono(Tipografia::Tamanho::etiqueta)), voce));
    return fora;
}

// ------------------------------------------------------------------ terminal rows

class DelegadoDoTerminal : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    static constexpr int colunaDaHora = 64;
    static constexpr int entre = 8;
    static constexpr int espaco = 3;

    static QFont fonteDe(const QString &tipo)
    {
        return tipo == QLatin1String("ia") ? Tipografia::legenda() : Tipografia::contagemPequena();
    }
    // What a row lays out of its line: at most TextoDeFora::limite
    // characters, with "…" when the line goes on (Ctrl+C copies it whole).
    static QString mostrado(const QModelIndex &i)
    {
        return TextoDeFora::desenhavel(i.data(ModeloTerminal::TextoRole).toString());
    }
    static QRect caixaDoTexto(const QStyleOptionViewItem &o, const QModelIndex &i)
    {
        const QString tipo = i.data(ModeloTerminal::TipoRole).toString();
        const QFontMetrics fm(fonteDe(tipo));
        const int largura = std::max(40, o.rect.width() - colunaDaHora - entre);
        QRect r = fm.boundingRect(QRect(0, 0, largura, 100000), Qt::TextWordWrap | Qt::TextWrapAnywhere, mostrado(i));
        if (tipo == QLatin1String("saida"))
            r.setHeight(std::min(r.height(), fm.lineSpacing() * 6));
        return r;
    }
    QSize sizeHint(const QStyleOptionViewItem &o, const QModelIndex &i) const override
    {
        // Measured once per line and width: a batch lays out only its new rows.
        if (o.rect.width() != m_largura) {
            m_alturas.clear();
            m_largura = o.rect.width();
        }
        const qint64 id = i.data(ModeloTerminal::IdRole).toLongLong();
        auto it = m_alturas.constFind(id);
        if (it == m_alturas.cend()) {
            if (m_alturas.size() > 2000)
                m_alturas.clear();
            it = m_alturas.insert(id, std::max(caixaDoTexto(o, i).height(), QFontMetrics(Tipografia::hora()).height()) + espaco);
        }
        return {o.rect.width(), *it};
    }
    mutable QHash<qint64, int> m_alturas;
    mutable int m_largura = -1;
    void paint(QPainter *p, const QStyleOptionViewItem &o, const QModelIndex &i) const override
    {
        const Tema &t = TemaAtual::atual();
        p->save();
        if (o.state & QStyle::State_Selected)
            p->fillRect(o.rect, comOpacidade(t.azul, 0.18));
        p->setFont(Tipografia::hora());
        p->setPen(t.textoSec);
        const QDateTime em = i.data(ModeloTerminal::EmRole).toDateTime().toLocalTime();
        p->drawText(QRect(o.rect.left(), o.rect.top(), colunaDaHora, QFontMetrics(Tipografia::hora()).height()),
                    Qt::AlignLeft | Qt::AlignTop, em.time().toString(QStringLiteral("HH:mm:ss")));
        const QString tipo = i.data(ModeloTerminal::TipoRole).toString();
        p->setFont(fonteDe(tipo));
        p->setPen(corDe(ModeloTerminal::cor(tipo, i.data(ModeloTerminal::ErroRole).toBool()), t));
        // The row's height was measured once (sizeHint): the text box is the
        // row less its gap, never measured again while painting.
        const QRect caixa(o.rect.left() + colunaDaHora + entre, o.rect.top(),
                          std::max(40, o.rect.width() - colunaDaHora - entre), o.rect.height() - espaco);
        p->setClipRect(caixa);
        p->drawText(caixa, Qt::TextWordWrap | Qt::TextWrapAnywhere | Qt::AlignLeft | Qt::AlignTop, mostrado(i));
        p->restore();
    }
};

// The question field: 1 to 4 lines tall, Return sends, Shift+Return breaks.
class CampoDaPergunta : public QPlainTextEdit {
public:
    std::function<void()> aoMandar;
    CampoDaPergunta()
    {
        setObjectName(QStringLiteral("pergunta"));
        setFont(Tipografia::texto());
        setPlaceholderText(QStringLiteral("O que você quer saber?"));
        setTabChangesFocus(true);
        setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
                [this] { ajustar(); });
        ligar(TemaAtual::instancia(), &TemaAtual::temaMudou, this, [this] { estilo(); });
        ajustar();
    }
    void ajustar()
    {
        const int linhas = std::clamp(int(document()->size().height()), 1, 4);
        const int h = fontMetrics().lineSpacing() * linhas + 2 * 7 + 2 + int(document()->documentMargin() * 2);
        setFixedHeight(h);
    }
    void estilo()
    {
        const Tema &t = TemaAtual::atual();
        const auto rgba = [](const QColor &c) {
            return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alphaF(), 0, 'f', 3);
        };
        setStyleSheet(QStringLiteral("QPlainTextEdit { border: 1px solid %1; border-radius: 9px; padding: 3px 6px;"
                                     " background: %2; color: %3; selection-background-color: %4; }"
                                     " QPlainTextEdit:focus { border-color: %5; }")
                          .arg(rgba(t.borda), rgba(t.escuro ? QColor(0, 0, 0, 64) : QColor(255, 255, 255, 230)),
                               rgba(t.texto), rgba(comOpacidade(t.azul, 0.45)), rgba(t.azul)));
    }

protected:
    void keyPressEvent(QKeyEvent *e) override
    {
        if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && !(e->modifiers() & Qt::ShiftModifier)) {
            if (aoMandar)
                aoMandar();
            return;
        }
        QPlainTextEdit::keyPressEvent(e);
    }
};

QWidget *cartao(QWidget *corpo, Superficie tipo, int ordem, const QString &nome, QWidget *pai)
{
    auto *s = superficie(corpo, tipo, Medidas::dentroDoCartao);
    s->setParent(pai);
    s->setObjectName(nome);
    aparecer(s, ordem);
    return s;
}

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
    : QWidget(pai), m_estado(estado), m_painel(painel ? painel : PainelRemoto::compartilhado()),
      m_janela(janela ? janela : JanelaDoPainel::compartilhada())
{
    setObjectName(QStringLiteral("secao-desenvolvimento"));
    auto *v = coluna(this, entreCartoesDaSecao);
    v->addWidget(new TituloDeSecao(QStringLiteral("Desenvolvimento"), subtitulo()));
    m_entrada = cartaoDeEntrada();
    m_estadoCartao = cartaoDeEstado();
    m_soLeitura = cartaoSoLeitura();
    m_pendencias = cartaoDePendencias();
    m_conversa = cartaoDaConversa();
    m_terminal = cartaoDoTerminal();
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
    m_lista->doItemsLayout();
    m_lista->scrollToBottom();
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

QWidget *SecaoDesenvolvimento::cartaoDeEntrada()
{
    auto *corpo = new QWidget;
    auto *v = coluna(corpo, Medidas::entreBlocos);
    v->addWidget(new Rotulo(QStringLiteral("Painel do Varkelo")));
    auto *estadoLinha = linha(Medidas::entreControles);
    auto *girando = new PontoVivo(QColor(), 8, true);
    ligar(TemaAtual::instancia(), &TemaAtual::temaMudou, girando, [girando] { girando->setCor(TemaAtual::atual().azul); });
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
    connect(entrar, &QAbstractButton::clicked, this, [this] { this->entrar(); });
    connect(navegador, &QAbstractButton::clicked, this, [this] { Navegador::abrir(m_painel->endereco()); });
    ligar(m_painel.data(), &PainelRemoto::situacaoMudou, corpo, [this, girando, texto, entrar] {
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
    return cartao(corpo, Superficie::elevada, 1, QStringLiteral("cartao-entrada"), this);
}

QWidget *SecaoDesenvolvimento::cartaoDeEstado()
{
    auto *corpo = new QWidget;
    auto *v = coluna(corpo, Medidas::entreBlocos);
    auto *cabeca = linha(Medidas::entreControles);
    cabeca->addWidget(new Rotulo(QStringLiteral("No ar")));
    cabeca->addStretch();
    auto *quem = new Texto(QString(), Estilos::mono(Tipografia::Tamanho::miudo));
    quem->setObjectName(QStringLiteral("quem"));
    cabeca->addWidget(quem);
    v->addLayout(cabeca);
    ligar(m_painel.data(), &PainelRemoto::quemMudou, quem, [this, quem] {
        quem->setTexto(m_painel->nome() + QString::fromUtf8(" · ")
                       + (m_painel->admin() ? QStringLiteral("admin") : QString::fromUtf8("só leitura")));
    });

    auto *pontasCaixa = new QWidget;
    pontasCaixa->setObjectName(QStringLiteral("pontas"));
    auto *pontas = new QHBoxLayout(pontasCaixa);
    pontas->setContentsMargins(0, 0, 0, 0);
    pontas->setSpacing(entrePontas);
    v->addWidget(pontasCaixa);
    ligar(m_painel.data(), &PainelRemoto::estadoMudou, pontasCaixa, [this, pontas] {
        limpar(pontas);
        for (const PontaDoPainel &p : m_painel->pontas()) {
            auto *col = new QVBoxLayout;
            col->setSpacing(Medidas::sobNota);
            col->addWidget(new Texto(p.nome.toUpper(), Estilos::inter(Tipografia::Tamanho::etiqueta, QFont::DemiBold, 1)));
            auto *versao = new Texto(p.versao.value_or(QString::fromUtf8("—")), Estilos::mono(tamanhoDaVersao, QFont::DemiBold));
            versao->setObjectName(QStringLiteral("versao-") + p.id);
            versao->setPapel(!p.versao                     ? PapelDeCor::vermelho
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
    ligar(m_painel.data(), &PainelRemoto::agoraMudou, agoraLinha, pintarAgora);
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
    connect(completo, &QAbstractButton::clicked, this, [this] { abrirJanela(std::nullopt); });
    connect(levar, &QAbstractButton::clicked, this, [this] { abrirJanela(QStringLiteral("ac:esteira")); });
    connect(sair, &QAbstractButton::clicked, this, [this] { m_painel->sair(); });
    ligar(m_painel.data(), &PainelRemoto::quemMudou, levar, [this, levar] { levar->setVisible(m_painel->admin()); });
    return cartao(corpo, Superficie::elevada, 1, QStringLiteral("cartao-estado"), this);
}

QWidget *SecaoDesenvolvimento::cartaoSoLeitura()
{
    auto *t = new Texto(QString::fromUtf8("O seu token abre o Painel só para ler: as versões e o que está no ar. "
                                          "O que espera por você e o terminal são de admin."),
                        Tipografia::corpoDeCartao());
    t->setQuebrar(true);
    return cartao(t, Superficie::comum, 2, QStringLiteral("cartao-leitura"), this);
}

QWidget *SecaoDesenvolvimento::cartaoDePendencias()
{
    auto *corpo = new QWidget;
    auto *v = coluna(corpo, Medidas::entreLinhas);
    auto *cabeca = linha(Medidas::entreControles);
    cabeca->addWidget(new Rotulo(QStringLiteral("O que espera por você")));
    cabeca->addStretch();
    auto *conferido = new Texto(QString(), Tipografia::hora());
    conferido->setObjectName(QStringLiteral("conferido"));
    cabeca->addWidget(conferido);
    v->addLayout(cabeca);
    ligar(m_painel.data(), &PainelRemoto::conferidoEmMudou, conferido, [this, conferido] {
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
    ligar(m_painel.data(), &PainelRemoto::pendenciasMudaram, corpo, [this] { atualizarPendencias(); });
    return cartao(corpo, Superficie::comum, 2, QStringLiteral("cartao-pendencias"), this);
}

void SecaoDesenvolvimento::atualizarPendencias()
{
    limpar(m_linhasMinhas);
    limpar(m_linhasAndando);
    m_nadaMeu->setVisible(m_painel->pendencias().isEmpty());
    m_andandoRotulo->setVisible(!m_painel->andando().isEmpty());
    for (const PendenciaDoPainel &p : m_painel->pendencias())
        m_linhasMinhas->addWidget(new LinhaPendencia(p, true, [this, a = p.abrir] { abrirJanela(a); }));
    for (const PendenciaDoPainel &p : m_painel->andando())
        m_linhasAndando->addWidget(new LinhaPendencia(p, false, [this, a = p.abrir] { abrirJanela(a); }));
}

QWidget *SecaoDesenvolvimento::cartaoDaConversa()
{
    auto *corpo = new QWidget;
    auto *v = coluna(corpo, Medidas::entreBlocos);
    auto *cabeca = linha(Medidas::entreControles);
    cabeca->addWidget(new Rotulo(QStringLiteral("Conversar com a IA")));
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

    m_falasVazias = new Texto(QString::fromUtf8("Pergunte o que quiser sobre o Varkelo: onde uma coisa mora, por que ela é "
                                                "assim, o que mudaria para fazer o que você quer. Ela lê o código e "
                                                "responde — fazer continua sendo pelo compilado."),
                              Tipografia::corpoDeCartao(), Texto::Tom::texto);
    m_falasVazias->setQuebrar(true);
    v->addWidget(m_falasVazias);

    m_rolagemFalas = new QScrollArea;
    m_rolagemFalas->setObjectName(QStringLiteral("falas"));
    m_rolagemFalas->setFixedHeight(300);
    m_rolagemFalas->setFrameShape(QFrame::NoFrame);
    m_rolagemFalas->setWidgetResizable(true);
    m_rolagemFalas->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_rolagemFalas->viewport()->setAutoFillBackground(false);
    auto *lista = new QWidget;
    lista->setAutoFillBackground(false);
    m_falas = coluna(lista, Medidas::entreBlocos);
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
    campo->aoMandar = [this] { mandar(); };
    m_campo = campo;
    m_perguntar = botaoOndrel(QStringLiteral("Perguntar"), true);
    m_perguntar->setObjectName(QStringLiteral("perguntar"));
    entrada->addWidget(campo, 1);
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
        setPergunta({});
    });
    connect(noPainel, &QAbstractButton::clicked, this, [this] { abrirJanela(QStringLiteral("cv:")); });

    const auto estadoDaResposta = [this, respondendo, parar] {
        respondendo->setVisible(m_painel->respondendo());
        parar->setVisible(m_painel->respondendo());
        m_campo->setEnabled(!m_painel->respondendo());
        atualizarPerguntar();
    };
    ligar(m_painel.data(), &PainelRemoto::respondendoMudou, corpo, estadoDaResposta);
    connect(m_painel, &PainelRemoto::enviandoMudou, corpo, [this] { atualizarPerguntar(); });
    ligar(m_painel.data(), &PainelRemoto::recadoMudou, recado, [this, recado] {
        recado->setTexto(m_painel->recadoDoChat());
        recado->setVisible(!m_painel->recadoDoChat().isEmpty());
    });
    ligar(m_painel.data(), &PainelRemoto::conversaMudou, corpo, [this, titulo, nova] {
        titulo->setTexto(m_painel->conversaTitulo());
        titulo->setVisible(!m_painel->conversaTitulo().isEmpty());
        nova->setVisible(!m_painel->falas().isEmpty());
        atualizarFalas();
    });
    return cartao(corpo, Superficie::comum, 3, QStringLiteral("cartao-conversa"), this);
}

void SecaoDesenvolvimento::atualizarFalas()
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
        QPointer<PainelRemoto> painel = m_painel;
        const FalaDaConversa f = falas.at(i);
        m_falas->insertWidget(i, falaNaTela(f, [painel, f] {
                                  if (painel)
                                      painel->guardar(f);
                              }));
    }
    const QString ultimo = falas.isEmpty() ? QString() : falas.last().texto;
    if (!falas.isEmpty() && (falas.size() != m_ultimaQuantidade || ultimo != m_ultimoTexto))
        rolarAoFim(m_rolagemFalas);
    m_ultimaQuantidade = int(falas.size());
    m_ultimoTexto = ultimo;
}

void SecaoDesenvolvimento::atualizarPerguntar()
{
    const bool resp = m_painel->respondendo();
    m_perguntar->setText(resp ? QString::fromUtf8("Respondendo…") : QStringLiteral("Perguntar"));
    m_perguntar->setEnabled(!resp && !m_painel->enviando() && !pergunta().trimmed().isEmpty());
    m_perguntar->updateGeometry();
}

QString SecaoDesenvolvimento::pergunta() const { return m_campo->toPlainText(); }

void SecaoDesenvolvimento::setPergunta(const QString &p)
{
    if (p != pergunta())
        m_campo->setPlainText(p);
}

void SecaoDesenvolvimento::mandar()
{
    if (!m_perguntar->isEnabled())
        return;
    const QString tomada = pergunta();
    setPergunta({});
    QPointer<SecaoDesenvolvimento> eu(this);
    QPointer<PainelRemoto> painel = m_painel;
    [](QPointer<SecaoDesenvolvimento> eu, QPointer<PainelRemoto> painel, QString tomada) -> QCoro::Task<> {
        co_await painel->perguntar(tomada);
        // The very first question failed: it goes back into the field.
        if (eu && painel && painel->falas().isEmpty() && !painel->recadoDoChat().isEmpty())
            eu->setPergunta(tomada);
    }(eu, painel, tomada);
}

QWidget *SecaoDesenvolvimento::cartaoDoTerminal()
{
    auto *corpo = new QWidget;
    auto *v = coluna(corpo, Medidas::entreControles);
    auto *cabeca = linha(Medidas::entreControles);
    cabeca->addWidget(new Rotulo(QStringLiteral("Terminal ao vivo")));
    cabeca->addStretch();
    auto *contagem = new Texto(QString(), Tipografia::hora());
    contagem->setObjectName(QStringLiteral("contagem-linhas"));
    cabeca->addWidget(contagem);
    v->addLayout(cabeca);
    // The count shows every line kept (up to 400); the list the last 200.
    const auto contar = [this, contagem] { contagem->setTexto(QString::number(m_painel->linhas().size()) + QStringLiteral(" linhas")); };
    contar();
    connect(m_painel, &PainelRemoto::linhasMudaram, contagem, contar);
    connect(m_painel, &PainelRemoto::linhasZeradas, contagem, contar);

    auto *modelo = new ModeloTerminal(m_painel, corpo, 16);
    m_lista = new QListView;
    m_lista->setObjectName(QStringLiteral("terminal"));
    m_lista->setModel(modelo);
    m_lista->setItemDelegate(new DelegadoDoTerminal(m_lista));
    m_lista->setFixedHeight(340);
    m_lista->setFrameShape(QFrame::NoFrame);
    m_lista->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_lista->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_lista->setResizeMode(QListView::Adjust);
    m_lista->setUniformItemSizes(false);
    m_lista->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_lista->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_lista->viewport()->setAutoFillBackground(false);
    m_lista->setAutoFillBackground(false);
    ligar(TemaAtual::instancia(), &TemaAtual::temaMudou, m_lista, [this] {
        const Tema &t = TemaAtual::atual();
        const auto rgba = [](const QColor &c) {
            return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alphaF(), 0, 'f', 3);
        };
        m_lista->setStyleSheet(QStringLiteral("QListView { background: transparent; }"
                                              " QScrollBar:vertical { background: transparent; width: 8px; margin: 0; }"
                                              " QScrollBar::handle:vertical { background: %1; border-radius: 4px; min-height: 24px; }"
                                              " QScrollBar::add-line, QScrollBar::sub-line { height: 0; }"
                                              " QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }")
                                   .arg(rgba(comOpacidade(t.textoSec, 0.45))));
    });
    v->addWidget(m_lista);
    connect(modelo, &ModeloTerminal::ultimaMudou, m_lista, [this] { rolarAoFim(m_lista); });
    // Ctrl+C copies the selected lines.
    auto *copiar = new QAction(m_lista);
    copiar->setShortcut(QKeySequence::Copy);
    copiar->setShortcutContext(Qt::WidgetShortcut);
    m_lista->addAction(copiar);
    connect(copiar, &QAction::triggered, m_lista, [this] {
        QStringList t;
        auto sel = m_lista->selectionModel()->selectedIndexes();
        std::sort(sel.begin(), sel.end(), [](const auto &a, const auto &b) { return a.row() < b.row(); });
        for (const QModelIndex &i : sel)
            t << i.data().toString();
        QGuiApplication::clipboard()->setText(t.join(QLatin1Char('\n')));
    });
    return cartao(corpo, Superficie::rebaixada, 4, QStringLiteral("cartao-terminal"), this);
}
