#include "quilvo/ui/secoes/SecaoProjetos.h"
#include "ondrel/Contraste.h"

#include "core/admin/AcoesDosProjetos.h"
#include "core/supervisao/AppState.h"
#include "ondrel/BotaoOndrel.h"
#include "quilvo/ui/componentes/CaixaDeMarcar.h"
#include "quilvo/ui/componentes/CampoDeTexto.h"
#include "quilvo/ui/componentes/Estilos.h"
#include "ondrel/Ligar.h"
#include "quilvo/ui/componentes/ListaDeLinhas.h"
#include "quilvo/ui/componentes/SeletorSegmentado.h"
#include "ondrel/TemaAtual.h"
#include "quilvo/ui/componentes/Texto.h"
#include "quilvo/ui/componentes/TextoDeFora.h"
#include "ondrel/Tipografia.h"
#include "ondrel/Medidas.h"

#include <QAbstractItemDelegate>
#include <QHBoxLayout>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

using Tipo = ModeloProjetos::TipoLinha;

// Named styles of the rows.
QFont fonteNome() { return Tipografia::corpoDeCartao(); }
QFont fonteTitulo() { return Estilos::inter(Tipografia::Tamanho::corpo, QFont::DemiBold); }
QFont fonteTag() { return Estilos::inter(Tipografia::Tamanho::hora); } // the smallest caption
QFont fonteMiuda() { return Tipografia::miudo(); }                     // counts, "arquivado"
const EstiloBotaoOndrel botaoDaLinha{false, true};

qreal alturaDe(Tipo t)
{
    switch (t) {
    case Tipo::tituloNucleos: return 34;
    case Tipo::tituloGrupo: return 42; // a group starts with some air above
    case Tipo::nucleo:
    case Tipo::projeto: return 36;
    }
    return 36;
}

QString rotuloDe(SecaoProjetos::Controle c, const ModeloProjetos::Linha &l)
{
    switch (c) {
    case SecaoProjetos::Controle::apagar: return QString::fromUtf8("Apagar…");
    case SecaoProjetos::Controle::tags: return QStringLiteral("Tags");
    case SecaoProjetos::Controle::arquivar:
        return l.projeto && l.projeto->arquivado ? QStringLiteral("Restaurar") : QStringLiteral("Arquivar");
    case SecaoProjetos::Controle::ativo:
        return l.tipo == Tipo::nucleo ? QStringLiteral("Ativo") : QStringLiteral("Ativa");
    }
    return {};
}

// A capsule label: the text on the colour at 0.15, in the colour.
qreal pintarTag(QPainter &p, qreal x, qreal centroY, const QString &nome, const QColor &cor)
{
    const QString texto = TextoDeFora::nome(nome, 60);
    const QFontMetricsF fm(fonteTag());
    const QRectF r(x, centroY - fm.height() / 2 - 1, fm.horizontalAdvance(texto) + 10, fm.height() + 2);
    p.setPen(Qt::NoPen);
    p.setBrush(comOpacidade(cor, 0.15));
    p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
    p.setFont(fonteTag());
    p.setPen(cor);
    p.drawText(r, Qt::AlignCenter, texto);
    return r.right();
}

class DelegadoEscopo : public QAbstractItemDelegate {
public:
    explicit DelegadoEscopo(SecaoProjetos *tab) : QAbstractItemDelegate(tab), m_tab(tab) {}

    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &i) const override
    {
        return QSize(200, int(alturaDe(Tipo(i.data(ModeloProjetos::TipoRole).toInt()))));
    }

    void paint(QPainter *p, const QStyleOptionViewItem &o, const QModelIndex &i) const override
    {
        const auto *m = static_cast<const ModeloProjetos *>(i.model());
        const ModeloProjetos::Linha &l = m->linha(i.row());
        const Tema &t = TemaAtual::atual();
        const QRectF r = o.rect;
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        p->setOpacity(m->emAndamento(i.row()) ? 0.42 : 1.0);
        // The keyboard's row: a ring while the list has focus.
        if ((o.state & QStyle::State_HasFocus) && o.widget && o.widget->hasFocus()) {
            QPen anel(t.azul, 1.5);
            p->setPen(anel);
            p->setBrush(Qt::NoBrush);
            p->drawRoundedRect(r.adjusted(1.5, 1.5, -1.5, -1.5), 7, 7);
        }
        const qreal cy = r.center().y() + (l.tipo == Tipo::tituloGrupo ? 4 : 0);
        const QFontMetricsF fmNome(fonteNome());

        // Hairline between rows of a group.
        if (l.tipo == Tipo::nucleo || l.tipo == Tipo::projeto)
            p->fillRect(QRectF(r.left() + 8, r.top(), r.width() - 16, 1), comOpacidade(t.borda, 0.6));

        const QList<QPair<SecaoProjetos::Controle, QRectF>> cs = SecaoProjetos::controles(l, r);
        const qreal limite = cs.isEmpty() ? r.right() - 8 : cs.first().second.left() - 10;
        qreal x = r.left() + 8;

        switch (l.tipo) {
        case Tipo::tituloNucleos:
        case Tipo::tituloGrupo: {
            p->setFont(fonteTitulo());
            p->setPen(Contraste::paraTexto(o.widget, l.tipo == Tipo::tituloNucleos ? t.textoSec : t.texto, t));
            const QFontMetricsF fm(fonteTitulo());
            p->drawText(QRectF(x, cy - fm.height() / 2, limite - x, fm.height()), Qt::AlignVCenter,
                        fm.elidedText(TextoDeFora::nome(l.texto), Qt::ElideRight, limite - x));
            break;
        }
        case Tipo::nucleo: {
            p->setFont(fonteNome());
            p->setPen(Contraste::paraTexto(o.widget, t.texto, t));
            const QString nome =
                fmNome.elidedText(TextoDeFora::nome(l.texto), Qt::ElideRight, std::max<qreal>(40, (limite - x) * 0.6));
            p->drawText(QPointF(x, cy + fmNome.ascent() / 2 - 1), nome);
            x += fmNome.horizontalAdvance(nome) + 10;
            p->setFont(fonteMiuda());
            p->setPen(Contraste::paraTexto(o.widget, t.textoSec, t));
            const QFontMetricsF fm(fonteMiuda());
            p->drawText(QPointF(x, cy + fm.ascent() / 2 - 1), ModeloProjetos::textoContagem(l.contagem));
            break;
        }
        case Tipo::projeto: {
            p->setFont(fonteNome());
            p->setPen(Contraste::paraTexto(o.widget, t.texto, t));
            const QString nome =
                fmNome.elidedText(TextoDeFora::nome(l.texto), Qt::ElideRight, std::max<qreal>(60, (limite - x) * 0.5));
            p->drawText(QPointF(x, cy + fmNome.ascent() / 2 - 1), nome);
            x += fmNome.horizontalAdvance(nome) + 8;
            if (!l.tagProdutora.isEmpty() && x < limite)
                x = pintarTag(*p, x, cy, l.tagProdutora, t.azul) + 5;
            if (!l.tagNucleo.isEmpty() && x < limite)
                x = pintarTag(*p, x, cy, l.tagNucleo, t.laranja) + 5;
            if (l.projeto && l.projeto->arquivado && x < limite) {
                p->setFont(fonteMiuda());
                p->setPen(Contraste::paraTexto(o.widget, t.textoSec, t));
                p->drawText(QPointF(x + 2, cy + QFontMetricsF(fonteMiuda()).ascent() / 2 - 1),
                            QStringLiteral("arquivado"));
            }
            break;
        }
        }

        for (const auto &[c, zona] : cs) {
            if (c == SecaoProjetos::Controle::ativo) {
                const QRectF caixa(zona.left(), zona.center().y() - CaixaDeMarcar::lado / 2, CaixaDeMarcar::lado,
                                   CaixaDeMarcar::lado);
                CaixaDeMarcar::pintar(*p, caixa, l.ativo, t);
                p->setFont(CaixaDeMarcar::fonte());
                p->setPen(Contraste::paraTexto(o.widget, t.texto, t));
                p->drawText(zona.adjusted(CaixaDeMarcar::lado + CaixaDeMarcar::entreCaixaERotulo, 0, 0, 0),
                            Qt::AlignVCenter | Qt::AlignLeft, rotuloDe(c, l));
            } else if (c == SecaoProjetos::Controle::apagar) {
                // Destructive: the red label on the plain capsule.
                p->setPen(Qt::NoPen);
                p->setBrush(comOpacidade(t.vermelho, 0.12));
                p->drawRoundedRect(zona, zona.height() / 2, zona.height() / 2);
                p->setFont(botaoDaLinha.fonte());
                p->setPen(t.vermelho);
                p->drawText(zona, Qt::AlignCenter, rotuloDe(c, l));
            } else {
                botaoDaLinha.pintar(*p, zona, t, rotuloDe(c, l), QIcon(), true, false, 1.0, 0);
            }
        }
        p->restore();
    }

    bool editorEvent(QEvent *e, QAbstractItemModel *modelo, const QStyleOptionViewItem &o,
                     const QModelIndex &i) override
    {
        if (e->type() != QEvent::MouseButtonRelease || !(modelo->flags(i) & Qt::ItemIsEnabled))
            return false;
        auto *me = static_cast<QMouseEvent *>(e);
        if (me->button() != Qt::LeftButton)
            return false;
        const auto *m = static_cast<const ModeloProjetos *>(modelo);
        for (const auto &[c, zona] : SecaoProjetos::controles(m->linha(i.row()), o.rect))
            if (zona.contains(me->position())) {
                m_tab->acionar(i.row(), c, me->globalPosition().toPoint());
                return true;
            }
        return false;
    }

private:
    SecaoProjetos *m_tab;
};

} // namespace

QList<QPair<SecaoProjetos::Controle, QRectF>> SecaoProjetos::controles(const ModeloProjetos::Linha &l, const QRectF &r)
{
    QList<Controle> quais;
    switch (l.tipo) {
    case Tipo::tituloNucleos: break;
    case Tipo::tituloGrupo:
        if (!l.id.isEmpty())
            quais = {Controle::ativo, Controle::apagar};
        break;
    case Tipo::nucleo: quais = {Controle::ativo, Controle::apagar}; break;
    case Tipo::projeto: quais = {Controle::tags, Controle::arquivar, Controle::apagar}; break;
    }
    QList<QPair<Controle, QRectF>> r2;
    const qreal cy = r.center().y() + (l.tipo == Tipo::tituloGrupo ? 4 : 0);
    qreal x = r.right() - 8;
    for (auto it = quais.crbegin(); it != quais.crend(); ++it) {
        QSizeF tam;
        if (*it == Controle::ativo) {
            const qreal w = CaixaDeMarcar::lado + CaixaDeMarcar::entreCaixaERotulo
                + QFontMetricsF(CaixaDeMarcar::fonte()).horizontalAdvance(rotuloDe(*it, l)) + 2;
            tam = QSizeF(w, 22);
        } else if (*it == Controle::arquivar) {
            // One width for both labels, so the columns of controls line up.
            const QSizeF a = botaoDaLinha.tamanhoDaCapsula(QStringLiteral("Arquivar"));
            const QSizeF b = botaoDaLinha.tamanhoDaCapsula(QStringLiteral("Restaurar"));
            tam = QSizeF(std::max(a.width(), b.width()), a.height());
        } else {
            tam = botaoDaLinha.tamanhoDaCapsula(rotuloDe(*it, l));
        }
        const QRectF z(x - tam.width(), cy - tam.height() / 2, tam.width(), tam.height());
        r2.prepend({*it, z});
        x = z.left() - (*it == Controle::ativo ? 12 : 6);
    }
    return r2;
}

SecaoProjetos::SecaoProjetos(AppState *estado, QWidget *pai) : QWidget(pai), m_estado(estado)
{
    m_acoes = new AcoesDosProjetos(estado, this);
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, Medidas::entrePecas, 0, 0);
    v->setSpacing(Medidas::entreItens);

    // First row: reload, archived switch, global note, failure.
    auto *l1 = new QHBoxLayout;
    l1->setSpacing(Medidas::entreBlocos);
    auto *recarregar = botaoOndrel(QStringLiteral("Recarregar"), false);
    recarregar->setCompacto(true);
    connect(recarregar, &QAbstractButton::clicked, this, [this] { m_acoes->recarregar(); });
    auto *arquivados = new CaixaDeMarcar(QStringLiteral("Mostrar arquivados"));
    arquivados->setObjectName(QStringLiteral("mostrarArquivados"));
    connect(arquivados, &QAbstractButton::toggled, m_acoes, &AcoesDosProjetos::setMostrarArquivados);
    ligar(m_acoes, &AcoesDosProjetos::mostrarArquivadosChanged, arquivados,
          [this, arquivados] { arquivados->setChecked(m_acoes->mostrarArquivados()); });
    m_global = new Texto(QString::fromUtf8("Admin global — acesso total"), Tipografia::nota());
    m_erro = new Texto(QString(), Tipografia::nota());
    m_erro->setPapel(PapelDeCor::laranja);
    m_erro->setQuebrar(true);
    m_erro->setMaximoDeLinhas(3);
    m_erro->setObjectName(QStringLiteral("erroLocal"));
    l1->addWidget(recarregar);
    l1->addWidget(arquivados);
    l1->addWidget(m_global);
    l1->addWidget(m_erro, 10);
    l1->addStretch(1);
    v->addLayout(l1);

    // Second row: a new núcleo.
    auto *l2 = new QHBoxLayout;
    l2->setSpacing(Medidas::entreLinhas);
    m_novoNucleo = new CampoDeTexto(Tipografia::legenda());
    m_novoNucleo->setPlaceholderText(QStringLiteral("Novo núcleo (ex.: C27)"));
    m_novoNucleo->setFixedWidth(180);
    connect(m_novoNucleo, &QLineEdit::textEdited, m_acoes, &AcoesDosProjetos::setNovoNucleo);
    m_criar = botaoOndrel(QString::fromUtf8("Criar núcleo"), false);
    m_criar->setCompacto(true);
    connect(m_criar, &QAbstractButton::clicked, this, [this] { m_acoes->criarNucleo(); });
    connect(m_novoNucleo, &QLineEdit::returnPressed, this, [this] {
        if (m_acoes->podeCriarNucleo())
            m_acoes->criarNucleo();
    });
    l2->addWidget(m_novoNucleo);
    l2->addWidget(m_criar);
    l2->addStretch(1);
    v->addLayout(l2);

    // Third row: "Ver por".
    auto *l3 = new QHBoxLayout;
    l3->setSpacing(Medidas::entreLinhas);
    l3->addWidget(new Texto(QStringLiteral("Ver por:"), Tipografia::legenda(), Texto::Tom::texto));
    QStringList rotulos;
    for (ModoVisualizacao m : ModeloProjetos::modos())
        rotulos << ModeloProjetos::rotulo(m);
    m_verPor = new SeletorSegmentado(QStringLiteral("Ver por"), rotulos);
    m_verPor->setFixedWidth(260);
    connect(m_verPor, &SeletorSegmentado::escolhido, this,
            [this](int i) { m_acoes->setModo(ModeloProjetos::modos().value(i)); });
    ligar(m_acoes, &AcoesDosProjetos::modoChanged, m_verPor,
          [this] { m_verPor->setAtual(int(ModeloProjetos::modos().indexOf(m_acoes->modo()))); });
    l3->addWidget(m_verPor);
    l3->addStretch(1);
    v->addLayout(l3);

    m_vazio = new Texto(QStringLiteral("Nenhum dado carregado ainda."), Tipografia::corpoDeCartao());
    v->addWidget(m_vazio);

    m_lista = new ListaDeLinhas(620);
    m_lista->setObjectName(QStringLiteral("listaDoEscopo"));
    m_lista->setItemDelegate(new DelegadoEscopo(this));
    m_lista->setModel(m_acoes->modelo());
    // Keyboard: Tab reaches the list (a click does not, so the ring shows for
    // the keyboard only), the arrows walk its rows, and Return, Space or the
    // menu key open the current row's controls as a menu.
    m_lista->setFocusPolicy(Qt::TabFocus);
    m_lista->installEventFilter(this);
    m_lista->setMouseTracking(true);
    v->addWidget(m_lista, 1);

    ligar(estado, &AppState::escopoChanged, this, [this] {
        const bool tem = m_estado && m_estado->escopo();
        m_vazio->setVisible(!tem);
        m_lista->setVisible(tem);
        m_global->setVisible(tem && m_estado->escopo()->global);
    });
    ligar(m_acoes, &AcoesDosProjetos::erroLocalChanged, this, [this] {
        m_erro->setTexto(m_acoes->erroLocal().value_or(QString()));
        m_erro->setVisible(m_acoes->erroLocal().has_value());
    });
    ligar(m_acoes, &AcoesDosProjetos::novoNucleoChanged, this, [this] {
        if (m_novoNucleo->text() != m_acoes->novoNucleo())
            m_novoNucleo->setText(m_acoes->novoNucleo());
        m_criar->setEnabled(m_acoes->podeCriarNucleo());
    });
    connect(m_acoes, &AcoesDosProjetos::confirmandoApagarChanged, this, &SecaoProjetos::mostrarConfirmacao);
}

QMenu *SecaoProjetos::menuDeTags(int linha)
{
    const ModeloProjetos::Linha &l = m_acoes->modelo()->linha(linha);
    if (!l.projeto)
        return nullptr;
    const ProjetoResumo p = *l.projeto;
    auto *menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<AcoesDosProjetos> acoes(m_acoes);
    QMenu *prod = menu->addMenu(QStringLiteral("Produtora"));
    for (const ProdutoraOuNucleo &x : m_acoes->produtoras()) {
        QAction *a = prod->addAction(TextoDeFora::paraMenu(x.nome));
        a->setCheckable(true);
        a->setChecked(p.produtoraId == x.id);
        connect(a, &QAction::toggled, this, [acoes, p, id = x.id](bool marcado) {
            if (acoes)
                acoes->moverProdutora(p, marcado ? std::optional<QString>(id) : std::nullopt);
        });
    }
    QMenu *nuc = menu->addMenu(QString::fromUtf8("Núcleo"));
    for (const ProdutoraOuNucleo &x : m_acoes->nucleos()) {
        QAction *a = nuc->addAction(TextoDeFora::paraMenu(x.nome));
        a->setCheckable(true);
        a->setChecked(p.nucleoId == x.id);
        connect(a, &QAction::toggled, this, [acoes, p, id = x.id](bool marcado) {
            if (acoes)
                acoes->moverNucleo(p, marcado ? std::optional<QString>(id) : std::nullopt);
        });
    }
    return menu;
}

void SecaoProjetos::acionar(int linha, Controle c, const QPoint &global)
{
    ModeloProjetos *m = m_acoes->modelo();
    if (linha < 0 || linha >= m->rowCount() || m->emAndamento(linha))
        return;
    const ModeloProjetos::Linha l = m->linha(linha);
    switch (c) {
    case Controle::tags:
        if (QMenu *menu = menuDeTags(linha))
            menu->popup(global);
        break;
    case Controle::arquivar:
        if (l.projeto)
            l.projeto->arquivado ? m_acoes->restaurar(*l.projeto) : m_acoes->arquivar(*l.projeto);
        break;
    case Controle::apagar:
        if (l.tipo == Tipo::projeto && l.projeto)
            m_acoes->pedirApagar(*l.projeto);
        else if (l.tipo == Tipo::nucleo)
            m_acoes->apagarNucleo(l.id);
        else if (l.tipo == Tipo::tituloGrupo && !l.id.isEmpty())
            m_acoes->apagarProdutora(l.id);
        break;
    case Controle::ativo:
        if (l.tipo == Tipo::nucleo)
            m_acoes->definirNucleoAtivo(l.id, !l.ativo);
        else if (l.tipo == Tipo::tituloGrupo && !l.id.isEmpty())
            m_acoes->definirProdutoraAtiva(l.id, !l.ativo);
        break;
    }
}

QMenu *SecaoProjetos::menuDaLinha(int linha)
{
    ModeloProjetos *m = m_acoes->modelo();
    if (linha < 0 || linha >= m->rowCount() || m->emAndamento(linha))
        return nullptr;
    const ModeloProjetos::Linha l = m->linha(linha);
    const auto quais = controles(l, QRectF(0, 0, 600, 40));
    if (quais.isEmpty())
        return nullptr;
    auto *menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<SecaoProjetos> eu(this);
    for (const auto &par : quais) {
        const Controle c = par.first;
        if (c == Controle::tags) {
            if (QMenu *tags = menuDeTags(linha)) {
                tags->setTitle(rotuloDe(c, l));
                tags->setAttribute(Qt::WA_DeleteOnClose, false);
                tags->setParent(menu, tags->windowFlags());
                menu->addMenu(tags);
            }
            continue;
        }
        QAction *a = menu->addAction(rotuloDe(c, l));
        if (c == Controle::ativo) {
            a->setCheckable(true);
            a->setChecked(l.ativo);
        }
        connect(a, &QAction::triggered, this, [eu, linha, c] {
            if (eu)
                eu->acionar(linha, c);
        });
    }
    return menu;
}

bool SecaoProjetos::eventFilter(QObject *o, QEvent *e)
{
    if (o == m_lista && e->type() == QEvent::KeyPress) {
        const int tecla = static_cast<QKeyEvent *>(e)->key();
        if (tecla == Qt::Key_Return || tecla == Qt::Key_Enter || tecla == Qt::Key_Space || tecla == Qt::Key_Menu) {
            const QModelIndex atual = m_lista->currentIndex();
            if (QMenu *menu = atual.isValid() ? menuDaLinha(atual.row()) : nullptr) {
                const QRect r = m_lista->visualRect(atual);
                menu->popup(m_lista->viewport()->mapToGlobal(QPoint(r.right() - 160, r.bottom())));
            }
            return true;
        }
    }
    return QWidget::eventFilter(o, e);
}

void SecaoProjetos::mostrarConfirmacao()
{
    const std::optional<ProjetoResumo> &p = m_acoes->confirmandoApagar();
    if (!p) {
        if (m_confirmacao)
            m_confirmacao->close();
        return;
    }
    if (m_confirmacao)
        m_confirmacao->deleteLater();
    auto *caixa = new QMessageBox(this);
    caixa->setAttribute(Qt::WA_DeleteOnClose);
    caixa->setIcon(QMessageBox::Warning);
    // The name as plain text on one line, cut to a name's length, its
    // direction kept inside the quotes.
    ProjetoResumo mostrado = *p;
    mostrado.nome = TextoDeFora::isolado(TextoDeFora::nome(p->nome, 120));
    TextoDeFora::simples(caixa);
    caixa->setWindowTitle(AcoesDosProjetos::tituloApagar(mostrado));
    caixa->setText(AcoesDosProjetos::tituloApagar(mostrado));
    caixa->setInformativeText(AcoesDosProjetos::mensagemApagar());
    // Room for the message on two lines rather than five.
    caixa->setStyleSheet(
        QStringLiteral("QLabel#qt_msgbox_label, QLabel#qt_msgbox_informativelabel { min-width: 340px; }"));
    QPushButton *apagar = caixa->addButton(QStringLiteral("Apagar"), QMessageBox::DestructiveRole);
    QPushButton *cancelar = caixa->addButton(QStringLiteral("Cancelar"), QMessageBox::RejectRole);
    // Return and Escape keep the project: "Apagar" needs a click or Tab.
    TextoDeFora::respostaSegura(caixa, cancelar);
    QPointer<AcoesDosProjetos> acoes(m_acoes);
    connect(caixa, &QMessageBox::finished, this, [acoes, caixa, apagar] {
        if (!acoes)
            return;
        if (caixa->clickedButton() == apagar)
            acoes->confirmarApagar();
        else
            acoes->cancelarApagar();
    });
    m_confirmacao = caixa;
    caixa->open();
}
