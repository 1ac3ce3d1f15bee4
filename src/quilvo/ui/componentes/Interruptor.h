#pragma once
#include "ondrel/FocoDeTeclado.h"
#include <QFocusEvent>
// A labelled on/off switch of the settings: the label on the left, the
// switch (a capsule with a knob that slides) on the right end of the row.
#include <QAbstractButton>

class AnimacaoMola;

class Interruptor : public FocoDeTeclado<QAbstractButton> {
    Q_OBJECT
public:
    explicit Interruptor(const QString &rotulo, QWidget *pai = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // Shows `ligado` without animation (bindings from the state).
    void mostrar(bool ligado);

    static constexpr qreal larguraDaChave = 34;
    static constexpr qreal alturaDaChave = 20;

protected:
    void paintEvent(QPaintEvent *) override;
    void nextCheckState() override;

private:
    qreal m_posicao = 0;
    AnimacaoMola *m_anim = nullptr;
};
