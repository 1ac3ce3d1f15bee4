#include "quilvo/ui/secoes/desenvolvimento/Montagem.h"

#include <QAbstractScrollArea>
#include <QHBoxLayout>
#include <QLabel>
#include <QPropertyAnimation>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include "ondrel/Aparecer.h"
#include "ondrel/Ligar.h"
#include "ondrel/Movimento.h"
#include "ondrel/TemaAtual.h"
#include "ondrel/Textos.h"

namespace Desenvolvimento {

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

QHBoxLayout *linha(int espaco)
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

QHBoxLayout *cabecaDoCartao(const QString &rotulo, QWidget *aDireita)
{
    auto *cabeca = linha(Medidas::entreControles);
    cabeca->addWidget(new Rotulo(rotulo));
    cabeca->addStretch();
    cabeca->addWidget(aDireita);
    return cabeca;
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

QWidget *cartao(QWidget *corpo, Superficie tipo, int ordem, const QString &nome, QWidget *pai)
{
    auto *s = superficie(corpo, tipo, Medidas::dentroDoCartao);
    s->setParent(pai);
    s->setObjectName(nome);
    aparecer(s, ordem);
    return s;
}

} // namespace Desenvolvimento
