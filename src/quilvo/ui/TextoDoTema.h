#pragma once
// A text of Quilvo's views: one font and one colour role of the current
// theme, recoloured whenever the theme changes. Wrapping texts grow in height
// and never in width (their height for a width is measured once per width);
// one-line texts are elided at the right. Painted, not a QLabel: screens hold
// dozens of them and are rebuilt on every section change.
#include <QWidget>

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

class TextoDoTema : public QWidget {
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

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return m_linhas == Linhas::varias; }
    int heightForWidth(int largura) const override;

protected:
    void paintEvent(QPaintEvent *) override;
    void changeEvent(QEvent *e) override;

private:
    // Long texts are measured and drawn from their start only: nothing
    // past this many characters could show in one window anyway.
    QString desenhavel() const;
    QString m_texto;
    CorDoTema m_cor;
    Linhas m_linhas;
    mutable int m_larguraMedida = -1;
    mutable int m_alturaMedida = 0;
};

// The fonts Quilvo's views use, by name, so a size is written once.
namespace FontesQuilvo {
QFont inter(qreal tamanho, QFont::Weight peso = QFont::Normal);
QFont mono(qreal tamanho, QFont::Weight peso = QFont::Medium);
QFont barlow(qreal tamanho, QFont::Weight peso = QFont::Bold, qreal espacamento = 0.5);
}
