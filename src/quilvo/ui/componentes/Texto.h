#pragma once
// A line or a paragraph of themed text: one font, a colour taken from the
// current theme when painting (primary or secondary text, or a role, at an
// opacity), either on one line cut with an ellipsis or wrapped over as many
// lines as it needs. Wrapping texts grow in height and never in width (their
// height for a width is measured once per width). Painted, not a QLabel:
// screens hold dozens of them and are rebuilt on every section change.
#include "ondrel/Componente.h"
#include "quilvo/ui/componentes/FontesQuilvo.h"
#include "core/comum/PapelDeCor.h"

#include <optional>

class Texto : public ComponenteOndrel {
    Q_OBJECT
public:
    enum class Tom { texto, textoSec };

    explicit Texto(const QString &texto, const QFont &fonte, Tom tom = Tom::textoSec, QWidget *pai = nullptr);
    // A wrapping text in a role colour (a paragraph, an error line).
    static Texto *paragrafo(const QString &texto, const QFont &fonte, Tom tom = Tom::textoSec);
    static Texto *paragrafo(const QString &texto, const QFont &fonte, PapelDeCor papel);

    QString texto() const { return m_texto; }
    void setTexto(const QString &t);
    void setFonte(const QFont &f);
    void setTom(Tom t);
    // A role colour instead of the tone (none: back to the tone).
    void setPapel(std::optional<PapelDeCor> p);
    std::optional<PapelDeCor> papel() const { return m_papel; }
    void setOpacidade(qreal o);
    // Wrap over several lines (false: one line, cut by `corte`).
    void setQuebrar(bool q);
    void setCorte(Qt::TextElideMode m);
    // At most this many lines when wrapping (0: no limit).
    void setMaximoDeLinhas(int n);

    QColor corAtual() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return m_quebrar; }
    int heightForWidth(int largura) const override;

protected:
    void paintEvent(QPaintEvent *) override;

private:
public:
    // What is measured and drawn: a long text from its start only (nothing
    // past a few thousand characters could show in one window), ending in
    // "…" (TextoDeFora::desenhavel); texto() stays whole.
    QString desenhavel() const;

private:
    void mudouAMedida();

    QString m_texto;
    QString m_desenhavel;
    QFont m_fonte;
    Tom m_tom;
    std::optional<PapelDeCor> m_papel;
    qreal m_opacidade = 1;
    bool m_quebrar = false;
    Qt::TextElideMode m_corte = Qt::ElideRight;
    int m_maximoDeLinhas = 0;
    mutable int m_larguraMedida = -1;
    mutable int m_alturaMedida = 0;
};
