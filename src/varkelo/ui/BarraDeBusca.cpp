#include "varkelo/ui/BarraDeBusca.h"

#include "ondrel/BotaoOndrel.h"
#include "ondrel/TemaAtual.h"
#include "ondrel/Tipografia.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QWebEngineFindTextResult>
#include <QWebEnginePage>

BarraDeBusca::BarraDeBusca(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    auto *linha = new QHBoxLayout(this);
    linha->setContentsMargins(12, 6, 8, 6);
    linha->setSpacing(6);
    campo_ = new QLineEdit(this);
    campo_->setPlaceholderText(QStringLiteral("Procurar na página"));
    campo_->setFont(Tipografia::texto());
    campo_->setFrame(false);
    campo_->setMinimumWidth(180);
    contagem_ = new QLabel(this);
    contagem_->setFont(Tipografia::legenda());
    contagem_->setMinimumWidth(90);
    contagem_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    anterior_ = new BotaoOndrel(QStringLiteral("Anterior"), false, this);
    proxima_ = new BotaoOndrel(QStringLiteral("Próxima"), false, this);
    for (BotaoOndrel *b : {anterior_, proxima_})
        b->setCompacto(true);
    linha->addWidget(campo_, 1);
    linha->addWidget(contagem_);
    linha->addWidget(anterior_);
    linha->addWidget(proxima_);

    connect(campo_, &QLineEdit::textChanged, this, [this] { procurar(); });
    connect(campo_, &QLineEdit::returnPressed, this,
            [this] { procurar(QGuiApplication::keyboardModifiers() & Qt::ShiftModifier); });
    connect(anterior_, &QAbstractButton::clicked, this, [this] { procurar(true); });
    connect(proxima_, &QAbstractButton::clicked, this, [this] { procurar(); });
    aplicarTema();
    connect(TemaAtual::instancia(), &TemaAtual::temaMudou, this, &BarraDeBusca::aplicarTema);
    resize(440, 42);
    hide();
}

QString BarraDeBusca::textoDaContagem(int atual, int total)
{
    if (total <= 0)
        return QStringLiteral("Nada encontrado");
    return QStringLiteral("%1 de %2").arg(atual).arg(total);
}

QString BarraDeBusca::contagem() const { return contagem_->text(); }

void BarraDeBusca::aplicarTema()
{
    const Tema &t = TemaAtual::atual();
    QPalette p = campo_->palette();
    p.setColor(QPalette::Base, Qt::transparent);
    p.setColor(QPalette::Text, t.texto);
    p.setColor(QPalette::PlaceholderText, t.textoSec);
    p.setColor(QPalette::Highlight, t.azul);
    campo_->setPalette(p);
    QPalette pc = contagem_->palette();
    pc.setColor(QPalette::WindowText, t.textoSec);
    contagem_->setPalette(pc);
    update();
}

void BarraDeBusca::abrir(QWebEnginePage *pagina)
{
    if (pagina_ != pagina) {
        disconnect(ligacao_);
        pagina_ = pagina;
        if (pagina)
            ligacao_ = connect(pagina, &QWebEnginePage::findTextFinished, this, &BarraDeBusca::achou);
    }
    show();
    raise();
    campo_->setFocus(Qt::ShortcutFocusReason);
    campo_->selectAll();
    if (!campo_->text().isEmpty())
        procurar();
}

void BarraDeBusca::fechar()
{
    if (pagina_)
        pagina_->findText(QString());
    contagem_->clear();
    hide();
    if (parentWidget())
        parentWidget()->setFocus();
}

void BarraDeBusca::procurar(bool paraTras)
{
    if (!pagina_)
        return;
    const QString texto = campo_->text();
    if (texto.isEmpty()) {
        pagina_->findText(QString());
        contagem_->clear();
        return;
    }
    pagina_->findText(texto, paraTras ? QWebEnginePage::FindBackward : QWebEnginePage::FindFlags());
}

void BarraDeBusca::achou(const QWebEngineFindTextResult &r)
{
    if (campo_->text().isEmpty())
        return;
    contagem_->setText(textoDaContagem(r.activeMatch(), r.numberOfMatches()));
    Q_EMIT resultado(r.activeMatch(), r.numberOfMatches());
}

void BarraDeBusca::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Escape) {
        fechar();
        return;
    }
    QWidget::keyPressEvent(e);
}

void BarraDeBusca::paintEvent(QPaintEvent *)
{
    const Tema &t = TemaAtual::atual();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(t.borda, 1));
    p.setBrush(t.painel);
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
}
