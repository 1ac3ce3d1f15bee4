#pragma once
// A labelled checkbox of Quilvo's views: a small rounded square (filled with
// `azul` and a white tick when on, outlined in `textoSec` when off) and its
// label. `pintar` draws the square alone, for painted rows.
#include "ondrel/FocoDeTeclado.h"

#include <QAbstractButton>

struct Tema;

class CaixaDeMarcar : public FocoDeTeclado<QAbstractButton> {
    Q_OBJECT
public:
    explicit CaixaDeMarcar(const QString &rotulo, QWidget *pai = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    static constexpr qreal lado = 14;
    static constexpr qreal entreCaixaERotulo = 6;
    static void pintar(QPainter &p, const QRectF &caixa, bool marcada, const Tema &t);
    static QFont fonte();

protected:
    void paintEvent(QPaintEvent *) override;
};
