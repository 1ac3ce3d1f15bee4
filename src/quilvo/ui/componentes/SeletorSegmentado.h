#pragma once
// A segmented picker: a capsule of equal segments, the chosen one on a
// raised capsule. Clicks and the arrow keys choose; `escolhido` tells.
#include "ondrel/Componente.h"
#include "ondrel/FocoDeTeclado.h"

#include <QStringList>

class SeletorSegmentado : public FocoDeTeclado<ComponenteOndrel> {
    Q_OBJECT
public:
    SeletorSegmentado(const QString &titulo, const QStringList &rotulos, QWidget *pai = nullptr);

    int atual() const { return m_atual; }
    void setAtual(int i);
    QStringList rotulos() const { return m_rotulos; }
    QRectF segmento(int i) const;

    QSize sizeHint() const override;

signals:
    void escolhido(int i);

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    QStringList m_rotulos;
    int m_atual = 0;
};
