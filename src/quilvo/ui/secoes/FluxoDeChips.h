#pragma once
// The chips of a sessions model in wrapping rows (spacing 8), painted in one
// widget: a thousand sessions lay out and redraw without a widget each. Only
// the chips inside the repainted area are drawn. Follows the model's rows.
#include "ondrel/Componente.h"

#include <QList>
#include <QPointer>
#include <QRectF>
#include <optional>

class ModeloSessoes;

class FluxoDeChips : public ComponenteOndrel {
    Q_OBJECT
public:
    explicit FluxoDeChips(ModeloSessoes *modelo, qreal espacamento = 8, QWidget *pai = nullptr);

    int quantidade() const { return int(m_tamanhos.size()); }
    // Where each chip is drawn at the current width, then the count of
    // those left out when there is one.
    const QList<QRectF> &posicoes() const;
    // Re-reads the whole model (what a change of the model does).
    void reconstruir();
    // A count of the sessions left out ("+3"), drawn right after the last
    // chip, on its line; empty = none.
    void setExcedente(const QString &texto);
    const QString &excedente() const { return m_excedente; }
    // Where the count is drawn (none without one).
    std::optional<QRectF> posicaoDoExcedente() const;
    // Chips kept from before the server went silent are drawn faded.
    void setEsmaecido(bool v);
    bool esmaecido() const { return m_esmaecido; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int largura) const override;

protected:
    void paintEvent(QPaintEvent *e) override;
    bool event(QEvent *e) override;

private:
    int chipEm(const QPointF &p) const;
    // The chips' sizes, and the count's after them.
    QList<QSizeF> itens() const;
    QPointer<ModeloSessoes> m_modelo;
    qreal m_espacamento;
    bool m_esmaecido = false;
    QString m_excedente;
    QList<QSizeF> m_tamanhos;
    mutable QList<QRectF> m_posicoes;
    mutable int m_larguraDasPosicoes = -1;
    mutable std::pair<int, int> m_alturaMedida{-1, 0}; // width, height
};
