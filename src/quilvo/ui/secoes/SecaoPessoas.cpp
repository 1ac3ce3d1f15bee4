#include "quilvo/ui/secoes/SecaoPessoas.h"

#include "core/supervisao/AppState.h"
#include "ondrel/BotaoOndrel.h"
#include "quilvo/ui/componentes/CaixaDeMarcar.h"
#include "ondrel/Contraste.h"
#include "quilvo/ui/componentes/CampoDeTexto.h"
#include "core/admin/AcoesDasPessoas.h"
#include "quilvo/ui/componentes/Estilos.h"
#include "ondrel/Ligar.h"
#include "quilvo/ui/componentes/ListaDeLinhas.h"
#include "core/admin/ModeloPessoas.h"
#include "ondrel/TemaAtual.h"
#include "quilvo/ui/componentes/TextoDeFora.h"
#include "quilvo/ui/componentes/Texto.h"
#include "ondrel/Tipografia.h"
#include "ondrel/Medidas.h"

#include <QAbstractItemDelegate>
#include <QHBoxLayout>
#include <QLabel>
#include <QKeyEvent>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QVBoxLayout>

namespace {

// Titles and checkable rows, painted; a click anywhere on a row toggles it.
class DelegadoItens : public QAbstractItemDelegate {
public:
    using QAbstractItemDelegate::QAbstractItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &i) const override
    {
        return QSize(200, i.data(ModeloPessoas::TituloRole).toBool() ? 34 : 28);
    }

    void paint(QPainter *p, const QStyleOptionViewItem &o, const QModelIndex &i) const override
    {
        const Tema &t = TemaAtual::atual();
        const QRectF r = o.rect;
        p->save();
        if (i.data(ModeloPessoas::TituloRole).toBool()) {
            p->setFont(Estilos::inter(Tipografia::Tamanho::corpo, QFont::DemiBold));
            p->setPen(Contraste::paraTexto(o.widget, t.textoSec, t));
            p->drawText(r.adjusted(8, 8, -8, 0), Qt::AlignVCenter | Qt::AlignLeft, i.data().toString());
        } else {
            const QRectF caixa(r.left() + 10, r.center().y() - CaixaDeMarcar::lado / 2, CaixaDeMarcar::lado,
                               CaixaDeMarcar::lado);
            CaixaDeMarcar::pintar(*p, caixa, i.data(Qt::CheckStateRole).value<Qt::CheckState>() == Qt::Checked, t);
            // The row the keyboard is on, while the list has the focus.
            if (o.state & QStyle::State_HasFocus) {
                p->setRenderHint(QPainter::Antialiasing);
                p->setPen(QPen(Contraste::paraTexto(o.widget, t.azul, t, Contraste::grande), 2));
                p->setBrush(Qt::NoBrush);
                p->drawRoundedRect(r.adjusted(2, 2, -2, -2), 7, 7);
            }
            p->setFont(Tipografia::corpoDeCartao());
            p->setPen(Contraste::paraTexto(o.widget, t.texto, t));
            const QRectF texto = r.adjusted(caixa.right() - r.left() + 8, 0, -8, 0);
            p->drawText(texto, Qt::AlignVCenter | Qt::AlignLeft,
                        QFontMetricsF(Tipografia::corpoDeCartao())
                            .elidedText(TextoDeFora::nome(i.data().toString()), Qt::ElideRight, texto.width()));
        }
        p->restore();
    }

    bool editorEvent(QEvent *e, QAbstractItemModel *m, const QStyleOptionViewItem &, const QModelIndex &i) override
    {
        if (!(m->flags(i) & Qt::ItemIsUserCheckable))
            return false;
        if (e->type() == QEvent::KeyPress) {
            // Space ticks the row the keyboard is on, as a click does.
            const int tecla = static_cast<QKeyEvent *>(e)->key();
            if (tecla != Qt::Key_Space && tecla != Qt::Key_Select)
                return false;
        } else if (e->type() != QEvent::MouseButtonRelease
                   || static_cast<QMouseEvent *>(e)->button() != Qt::LeftButton) {
            return false;
        }
        const bool marcado = i.data(Qt::CheckStateRole).value<Qt::CheckState>() == Qt::Checked;
        return m->setData(i, marcado ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
    }
};

} // namespace

SecaoPessoas::SecaoPessoas(AppState *estado, QWidget *pai) : QWidget(pai), m_estado(estado)
{
    m_emissao = new AcoesDasPessoas(estado, this);
    m_modelo = new ModeloPessoas(estado, m_emissao, this);
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(Medidas::entreItens);

    m_nome = new CampoDeTexto(Tipografia::legenda());
    m_nome->setPlaceholderText(QStringLiteral("Nome do token (ex.: BpFulanoTeste)"));
    connect(m_nome, &QLineEdit::textEdited, m_emissao, &AcoesDasPessoas::setNome);
    v->addWidget(m_nome);

    m_vazio = new Texto(QStringLiteral("Carregue os projetos na aba anterior primeiro."), Tipografia::corpoDeCartao());
    v->addWidget(m_vazio);
    m_lista = new ListaDeLinhas(560);
    m_lista->setObjectName(QStringLiteral("itensDoToken"));
    m_lista->setItemDelegate(new DelegadoItens(m_lista));
    m_lista->setModel(m_modelo);
    m_lista->setFocusPolicy(Qt::StrongFocus);
    m_lista->setAccessibleName(QStringLiteral("O que o token alcança"));
    m_lista->installEventFilter(this);
    v->addWidget(m_lista, 1);

    auto *linha = new QHBoxLayout;
    m_emitir = botaoOndrel(QStringLiteral("Emitir"), true);
    connect(m_emitir, &QAbstractButton::clicked, this, [this] {
        if (m_emissao->podeEmitir())
            m_emissao->emitir();
    });
    linha->addWidget(m_emitir);
    linha->addStretch(1);
    v->addLayout(linha);

    m_resultado = new QLabel;
    m_resultado->setObjectName(QStringLiteral("tokenEmitido"));
    m_resultado->setFont(Tipografia::nota());
    m_resultado->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_resultado->setTextFormat(Qt::PlainText);
    m_resultado->setWordWrap(true);
    v->addWidget(m_resultado);
    m_erro = new Texto(QString(), Tipografia::nota());
    m_erro->setPapel(PapelDeCor::laranja);
    m_erro->setQuebrar(true);
    m_erro->setObjectName(QStringLiteral("erroLocal"));
    v->addWidget(m_erro);

    ligar(estado, &AppState::escopoChanged, this, [this] {
        const bool tem = m_estado && m_estado->escopo();
        m_vazio->setVisible(!tem);
        m_lista->setVisible(tem);
    });
    ligar(m_emissao, &AcoesDasPessoas::podeEmitirChanged, this,
          [this] { m_emitir->setEnabled(m_emissao->podeEmitir()); });
    ligar(m_emissao, &AcoesDasPessoas::resultadoChanged, this, [this] {
        m_resultado->setText(m_emissao->resultado() ? QStringLiteral("Token: ") + *m_emissao->resultado() : QString());
        m_resultado->setVisible(m_emissao->resultado().has_value());
    });
    ligar(m_emissao, &AcoesDasPessoas::erroLocalChanged, this, [this] {
        m_erro->setTexto(m_emissao->erroLocal().value_or(QString()));
        m_erro->setVisible(m_emissao->erroLocal().has_value());
    });
    ligar(TemaAtual::instancia(), &TemaAtual::temaMudou, this, [this] { estilizarResultado(); });
}

bool SecaoPessoas::eventFilter(QObject *o, QEvent *e)
{
    if (o == m_lista && e->type() == QEvent::FocusIn && !m_lista->currentIndex().isValid()) {
        // Entering by Tab lands on the first row that can be ticked.
        for (int i = 0; i < m_modelo->rowCount(); ++i)
            if (m_modelo->flags(m_modelo->index(i, 0)) & Qt::ItemIsUserCheckable) {
                m_lista->setCurrentIndex(m_modelo->index(i, 0));
                break;
            }
    }
    if (o == m_lista && e->type() == QEvent::KeyPress) {
        const int tecla = static_cast<QKeyEvent *>(e)->key();
        const QModelIndex i = m_lista->currentIndex();
        if ((tecla == Qt::Key_Return || tecla == Qt::Key_Enter) && i.isValid()
            && (m_modelo->flags(i) & Qt::ItemIsUserCheckable)) {
            const bool marcado = i.data(Qt::CheckStateRole).value<Qt::CheckState>() == Qt::Checked;
            m_modelo->setData(i, marcado ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
            return true;
        }
    }
    return QWidget::eventFilter(o, e);
}

void SecaoPessoas::estilizarResultado()
{
    QPalette pal = m_resultado->palette();
    const Tema &t = TemaAtual::atual();
    pal.setColor(QPalette::WindowText, Contraste::paraTexto(m_resultado, t.texto, t));
    pal.setColor(QPalette::Highlight, comOpacidade(t.azul, 0.35));
    pal.setColor(QPalette::HighlightedText, t.texto);
    m_resultado->setPalette(pal);
}
