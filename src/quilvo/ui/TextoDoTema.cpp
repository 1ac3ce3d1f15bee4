#include "TextoDoTema.h"

#include <QResizeEvent>

#include "OndrelFontes.h"
#include "TemaAtual.h"

QColor CorDoTema::em(const Tema &t) const
{
    QColor c;
    switch (papel) {
    case Papel::texto: c = t.texto; break;
    case Papel::textoSec: c = t.textoSec; break;
    case Papel::azul: c = t.azul; break;
    case Papel::verde: c = t.verde; break;
    case Papel::amarelo: c = t.amarelo; break;
    case Papel::vermelho: c = t.vermelho; break;
    case Papel::laranja: c = t.laranja; break;
    case Papel::borda: c = t.borda; break;
    }
    return comOpacidade(c, opacidade);
}

TextoDoTema::TextoDoTema(const QString &texto, const QFont &fonte, CorDoTema cor, Linhas linhas, QWidget *pai)
    : QLabel(pai), m_texto(texto), m_cor(cor), m_linhas(linhas)
{
    setTextFormat(Qt::PlainText);
    setFont(fonte);
    setWordWrap(linhas == Linhas::varias);
    if (linhas == Linhas::uma)
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    else
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    setText(texto);
    aplicarCor();
    connect(TemaAtual::instancia(), &TemaAtual::temaMudou, this, [this] { aplicarCor(); });
}

void TextoDoTema::setTexto(const QString &t)
{
    if (t == m_texto)
        return;
    m_texto = t;
    if (m_linhas == Linhas::uma)
        elidir();
    else
        setText(t);
}

void TextoDoTema::setCor(CorDoTema cor)
{
    m_cor = cor;
    aplicarCor();
}

QColor TextoDoTema::corAtual() const { return m_cor.em(TemaAtual::atual()); }

void TextoDoTema::aplicarCor()
{
    QPalette p = palette();
    p.setColor(QPalette::WindowText, corAtual());
    setPalette(p);
}

QSize TextoDoTema::minimumSizeHint() const
{
    if (m_linhas == Linhas::uma)
        return {0, QLabel::minimumSizeHint().height()};
    return QLabel::minimumSizeHint();
}

void TextoDoTema::resizeEvent(QResizeEvent *e)
{
    QLabel::resizeEvent(e);
    if (m_linhas == Linhas::uma)
        elidir();
}

void TextoDoTema::elidir()
{
    // Long single-line texts (a 10,000-character log line, a long name) are
    // cut at the widget's width instead of widening the window.
    const QFontMetrics fm(font());
    const QString curto = m_texto.size() > 2000 ? m_texto.left(2000) : m_texto;
    setText(fm.elidedText(curto, Qt::ElideRight, std::max(0, width())));
}

namespace FontesQuilvo {
QFont inter(qreal tamanho, QFont::Weight peso) { return OndrelFontes::fonte(OndrelFontes::inter(), peso, tamanho); }
QFont mono(qreal tamanho, QFont::Weight peso) { return OndrelFontes::fonte(OndrelFontes::mono(), peso, tamanho); }
QFont barlow(qreal tamanho, QFont::Weight peso, qreal espacamento)
{
    return OndrelFontes::fonte(OndrelFontes::barlow(), peso, tamanho, espacamento);
}
} // namespace FontesQuilvo
