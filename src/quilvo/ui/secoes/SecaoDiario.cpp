#include "quilvo/ui/secoes/SecaoDiario.h"
#include "ondrel/Contraste.h"

#include <QHash>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>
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
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    }

    void definir(const QStringList &linhas)
    {
        // What each line draws, made once per line: the log's lines are
        // shared strings, so a line already seen is found by its data.
        QHash<const QChar *, QString> antes;
        for (qsizetype i = 0; i < m_linhas.size(); ++i)
            antes.insert(m_linhas.at(i).constData(), m_desenhaveis.at(i));
        m_linhas = linhas;
        m_desenhaveis.clear();
        for (const QString &l : linhas) {
            const auto it = antes.constFind(l.constData());
            m_desenhaveis << (it != antes.cend() ? *it : TextoDeFora::desenhavel(l));
        }
        medir();
        update();
    }
    const QStringList &linhas() const { return m_linhas; }
    qreal alturaDaVisual() const { return std::ceil(QFontMetricsF(SecaoDiario::fonte()).height()); }
    static constexpr int entreLinhas = 3;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int largura) const override
    {
        const int n = SecaoDiario::colunas(QFontMetricsF(SecaoDiario::fonte()), largura);
        int h = 0;
        for (const QString &l : m_desenhaveis)
            h += SecaoDiario::quantosPedacos(l, n) * int(alturaDaVisual()) + entreLinhas;
        return h;
    }
    QSize sizeHint() const override { return {200, m_altura}; }
    QSize minimumSizeHint() const override { return {0, m_altura}; }

protected:
    void resizeEvent(QResizeEvent *e) override
    {
        if (e->oldSize().width() != width())
            medir();
    }

    void paintEvent(QPaintEvent *e) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::TextAntialiasing);
        const QFont f = SecaoDiario::fonte();
        const QFontMetricsF fm(f);
        p.setFont(f);
        p.setPen(Contraste::paraTexto(this, TemaAtual::atual().texto, TemaAtual::atual()));
        const int h = int(alturaDaVisual());
        const int n = SecaoDiario::colunas(fm, width());
        // Only the rows in view: the first whose end is past the top.
        const auto primeira = std::upper_bound(m_inicios.begin(), m_inicios.end(), e->rect().top());
        for (qsizetype i = std::max<qsizetype>(0, primeira - m_inicios.begin() - 1); i < m_inicios.size(); ++i) {
            if (m_inicios[i] > e->rect().bottom())
                break;
            const QString &texto = m_desenhaveis.at(i);
            for (qsizetype k = 0, y = m_inicios[i]; k < texto.size() || k == 0; k += n, y += h) {
                if (y + h < e->rect().top())
                    continue;
                if (y > e->rect().bottom())
                    break;
                p.drawText(QPointF(0, y + fm.ascent() + entreLinhas / 2.0), texto.mid(k, n));
            }
        }
    }

private:
    void medir()
    {
        const int n = SecaoDiario::colunas(QFontMetricsF(SecaoDiario::fonte()), width());
        const int h = int(alturaDaVisual());
        m_inicios.resize(m_linhas.size());
        int y = 0;
        for (qsizetype i = 0; i < m_linhas.size(); ++i) {
            m_inicios[i] = y;
            y += SecaoDiario::quantosPedacos(m_desenhaveis.at(i), n) * h + entreLinhas;
        }
        if (m_altura != y) {
            m_altura = y;
            setMinimumHeight(y);
            updateGeometry();
        }
    }

    QStringList m_linhas;
    QStringList m_desenhaveis; // each line as drawn (TextoDeFora::desenhavel)
    QList<int> m_inicios; // top of each line's rows, at the current width
    int m_altura = 0;
};

SecaoDiario::SecaoDiario(AppState *estado, QWidget *pai) : FocoDeTeclado<QScrollArea>(pai), m_estado(estado)
{
    setViewportMargins(3, 3, 3, 3);
    setFocusPolicy(Qt::StrongFocus);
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
    // It opens at the newest line and follows new lines while the person
    // reads the end; scrolled up, the view stays where it is.
    if (estado)
        ligar(estado->processo(), &ServerProcess::logChanged, this,
              [this] { m_linhas->definir(m_estado->processo()->log()); });
    connect(verticalScrollBar(), &QScrollBar::rangeChanged, this, [this](int, int maximo) {
        if (m_seguindoOFim)
            verticalScrollBar()->setValue(maximo);
    });
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this,
            [this](int v) { m_seguindoOFim = v >= verticalScrollBar()->maximum() - 2; });
}

bool SecaoDiario::event(QEvent *e)
{
    const bool r = FocoDeTeclado<QScrollArea>::event(e);
    if (e->type() == QEvent::Paint && focoDeTeclado()) {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const Tema &t = TemaAtual::atual();
        p.setPen(QPen(Contraste::paraTexto(this, t.azul, t, Contraste::grande), 2));
        p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 6, 6);
    }
    return r;
}

QStringList SecaoDiario::linhas() const { return m_linhas->linhas(); }

QFont SecaoDiario::fonte() { return FontesQuilvo::mono(Tipografia::Tamanho::detalhe, QFont::Normal); }

int SecaoDiario::colunas(const QFontMetricsF &fm, qreal largura)
{
    return std::max(8, int(largura / std::max<qreal>(1, fm.horizontalAdvance(QLatin1Char('M')))));
}

int SecaoDiario::quantosPedacos(const QString &desenhavel, int colunas)
{
    return std::max(1, int((desenhavel.size() + colunas - 1) / colunas));
}

QStringList SecaoDiario::pedacosDaLinha(const QString &linha, const QFontMetricsF &fm, qreal largura)
{
    // A monospaced line wraps at a fixed count of characters, as a terminal
    // does; a line past the drawing bound ends in "…".
    const int n = colunas(fm, largura);
    const QString texto = TextoDeFora::desenhavel(linha);
    QStringList pedacos;
    for (qsizetype i = 0; i < texto.size() || pedacos.isEmpty(); i += n)
        pedacos << texto.mid(i, n);
    return pedacos;
}
