#include "quilvo/ui/secoes/SecaoDiario.h"

#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QVBoxLayout>
#include <cmath>

#include "core/supervisao/AppState.h"
#include "core/supervisao/ServerProcess.h"
#include "ondrel/Ligar.h"
#include "ondrel/TemaAtual.h"
#include "quilvo/ui/componentes/Texto.h"
#include "quilvo/ui/componentes/TextoDeFora.h"
#include "ondrel/Tipografia.h"

class LinhasDoLog : public QWidget {
public:
    explicit LinhasDoLog(QWidget *pai) : QWidget(pai)
    {
        TemaAtual::seguir(this);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    void definir(const QStringList &linhas)
    {
        m_linhas = linhas;
        m_cortes.clear();
        const int altura = int(std::ceil(alturaDaLinha() * m_linhas.size()));
        setFixedHeight(altura);
        update();
    }
    const QStringList &linhas() const { return m_linhas; }

    qreal alturaDaLinha() const { return std::ceil(QFontMetricsF(SecaoDiario::fonte()).height()) + 3; }

protected:
    void resizeEvent(QResizeEvent *) override { m_cortes.clear(); }

    void paintEvent(QPaintEvent *e) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::TextAntialiasing);
        const QFont f = SecaoDiario::fonte();
        const QFontMetricsF fm(f);
        p.setFont(f);
        p.setPen(TemaAtual::atual().texto);
        const qreal h = alturaDaLinha();
        const int primeira = std::max(0, int(e->rect().top() / h));
        const int ultima = std::min(int(m_linhas.size()) - 1, int(e->rect().bottom() / h));
        if (m_cortes.size() != m_linhas.size())
            m_cortes = QList<QString>(m_linhas.size());
        for (int i = primeira; i <= ultima; ++i) {
            QString &corte = m_cortes[i];
            if (corte.isNull())
                corte = SecaoDiario::textoDaLinha(m_linhas.at(i), fm, width());
            p.drawText(QPointF(0, i * h + fm.ascent() + 1.5), corte);
        }
    }

private:
    QStringList m_linhas;
    // Each line cut to the width once, on first paint at that width.
    mutable QList<QString> m_cortes;
};

SecaoDiario::SecaoDiario(AppState *estado, QWidget *pai) : QScrollArea(pai), m_estado(estado)
{
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setAutoFillBackground(false);
    auto *conteudo = new QWidget;
    conteudo->setAutoFillBackground(false);
    auto *v = new QVBoxLayout(conteudo);
    v->setContentsMargins(0, 0, 0, 0);
    m_linhas = new LinhasDoLog(conteudo);
    v->addWidget(m_linhas);
    v->addStretch(1);
    setWidget(conteudo);
    conteudo->setAutoFillBackground(false); // setWidget turned it on
    setAccessibleName(QString::fromUtf8("Diário do servidor"));
    if (estado)
        ligar(estado->processo(), &ServerProcess::logChanged, this,
              [this] { m_linhas->definir(m_estado->processo()->log()); });
}

QStringList SecaoDiario::linhas() const { return m_linhas->linhas(); }

QFont SecaoDiario::fonte() { return FontesQuilvo::mono(Tipografia::Tamanho::detalhe, QFont::Normal); }

QString SecaoDiario::textoDaLinha(const QString &linha, const QFontMetricsF &fm, qreal largura)
{
    // No row can show more characters than fit the width; cutting the
    // text first keeps a 10,000-character line as cheap to lay out as a
    // short one.
    const qreal menor = std::max<qreal>(1, fm.horizontalAdvance(QLatin1Char('i')));
    const int cabem = std::min(int(largura / menor) + 2, TextoDeFora::limite);
    // Cut at a character's edge, marked with "…" when the line goes on.
    return fm.elidedText(TextoDeFora::desenhavel(linha, cabem), Qt::ElideRight, largura);
}
