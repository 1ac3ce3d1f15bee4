#include "quilvo/ui/secoes/desenvolvimento/CartaoDoTerminal.h"
#include "ondrel/Contraste.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QListView>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include "core/painel/ModeloTerminal.h"
#include "core/painel/PainelRemoto.h"
#include "ondrel/Ligar.h"
#include "ondrel/TemaAtual.h"
#include "ondrel/Textos.h"
#include "ondrel/Tipografia.h"
#include "quilvo/ui/componentes/Estilos.h"
#include "quilvo/ui/componentes/Texto.h"
#include "quilvo/ui/componentes/TextoDeFora.h"
#include "quilvo/ui/secoes/desenvolvimento/Montagem.h"

namespace Desenvolvimento {

namespace {

QColor corDe(std::optional<PapelDeCor> papel, const Tema &t) { return papel ? Estilos::cor(*papel, t) : t.texto; }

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
            it = m_alturas.insert(
                id, std::max(caixaDoTexto(o, i).height(), QFontMetrics(Tipografia::hora()).height()) + espaco);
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
        p->setPen(Contraste::paraTexto(o.widget, t.textoSec, t));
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

} // namespace

CartaoDoTerminal::CartaoDoTerminal(PainelRemoto *painel) : m_painel(painel)
{
    auto *v = coluna(this, Medidas::entreControles);
    auto *contagem = new Texto(QString(), Tipografia::hora());
    contagem->setObjectName(QStringLiteral("contagem-linhas"));
    v->addLayout(cabecaDoCartao(QStringLiteral("Terminal ao vivo"), contagem));
    // The count shows every line kept (up to 400); the list the last 200.
    const auto contar = [this, contagem] {
        contagem->setTexto(QString::number(m_painel->linhas().size()) + QStringLiteral(" linhas"));
    };
    contar();
    connect(m_painel, &PainelRemoto::linhasMudaram, contagem, contar);
    connect(m_painel, &PainelRemoto::linhasZeradas, contagem, contar);

    auto *modelo = new ModeloTerminal(m_painel, this, 16);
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
        using Estilos::rgba;
        m_lista->setStyleSheet(
            QStringLiteral("QListView { background: transparent; }"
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
}

void CartaoDoTerminal::mostrarOFim()
{
    m_lista->doItemsLayout();
    m_lista->scrollToBottom();
}

} // namespace Desenvolvimento
