#pragma once
// A text of Quilvo's views: one font and one colour role of the current
// theme, recoloured whenever the theme changes. Wrapping texts grow in height
// and never in width; one-line texts are elided at the right.
#include <QLabel>

#include "Tema.h"

// A colour role of the current theme at an opacity.
struct CorDoTema {
    enum class Papel { texto, textoSec, azul, verde, amarelo, vermelho, laranja, borda };
    Papel papel = Papel::texto;
    qreal opacidade = 1.0;
    QColor em(const Tema &t) const;

    static CorDoTema texto() { return {Papel::texto}; }
    static CorDoTema textoSec(qreal o = 1.0) { return {Papel::textoSec, o}; }
    static CorDoTema azul() { return {Papel::azul}; }
    static CorDoTema laranja() { return {Papel::laranja}; }
    static CorDoTema verde() { return {Papel::verde}; }
};

class TextoDoTema : public QLabel {
    Q_OBJECT
public:
    enum class Linhas { uma, varias };
    TextoDoTema(const QString &texto, const QFont &fonte, CorDoTema cor = CorDoTema::texto(),
                Linhas linhas = Linhas::varias, QWidget *pai = nullptr);

    void setTexto(const QString &t);
    QString texto() const { return m_texto; }
    void setCor(CorDoTema cor);
    CorDoTema cor() const { return m_cor; }
    QColor corAtual() const;

    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *e) override;

private:
    void aplicarCor();
    void elidir();
    QString m_texto;
    CorDoTema m_cor;
    Linhas m_linhas;
};

// The fonts Quilvo's views use, by name, so a size is written once.
namespace FontesQuilvo {
QFont inter(qreal tamanho, QFont::Weight peso = QFont::Normal);
QFont mono(qreal tamanho, QFont::Weight peso = QFont::Medium);
QFont barlow(qreal tamanho, QFont::Weight peso = QFont::Bold, qreal espacamento = 0.5);
}
