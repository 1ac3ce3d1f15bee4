#include "quilvo/ui/secoes/desenvolvimento/FalaNaTela.h"
#include "ondrel/Contraste.h"

#include <QAbstractButton>
#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QTextDocument>
#include <QVBoxLayout>
#include <cmath>

#include "core/painel/PainelRemoto.h"
#include "ondrel/TemaAtual.h"
#include "ondrel/Tipografia.h"
#include "quilvo/ui/componentes/Estilos.h"
#include "quilvo/ui/componentes/Texto.h"
#include "quilvo/ui/componentes/TextoDeFora.h"
#include "quilvo/ui/secoes/SecaoDesenvolvimento.h"
#include "quilvo/ui/secoes/desenvolvimento/Montagem.h"

namespace Desenvolvimento {

namespace {

// Between the parts of one message.
constexpr int entrePartesDaFala = 3;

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
        p.setPen(Contraste::paraTexto(this, t.texto, t));
        const int h1 = QFontMetrics(fa).height();
        p.drawText(QRect(10, 6, width() - 20, h1), Qt::AlignLeft | Qt::AlignVCenter, m_primeira);
        p.setFont(fb);
        p.setPen(Contraste::paraTexto(this, t.textoSec, t));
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

} // namespace

QWidget *falaNaTela(const FalaDaConversa &f, std::function<void()> guardar)
{
    const bool voce = f.de == QLatin1String("voce");
    auto *fora = new QWidget;
    fora->setObjectName(QStringLiteral("fala-%1").arg(f.id));
    auto *v = coluna(fora, entrePartesDaFala);
    if (!f.passos.isEmpty()) {
        auto *passos =
            new Texto(f.passos.mid(std::max<qsizetype>(0, f.passos.size() - 4)).join(QStringLiteral("  ·  ")),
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

} // namespace Desenvolvimento
