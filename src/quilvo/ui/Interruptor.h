#pragma once
#include <QFocusEvent>
// A labelled on/off switch of the settings: the label on the left, the
// switch (a capsule with a knob that slides) on the right end of the row.
#include <QAbstractButton>

class AnimacaoMola;

class Interruptor : public QAbstractButton {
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
    void focusInEvent(QFocusEvent *e) override
    {
        // The ring shows for keyboard focus only, not for the focus a window
        // hands its first widget when it opens.
        m_focoTeclado = e->reason() == Qt::TabFocusReason || e->reason() == Qt::BacktabFocusReason;
        update();
        QAbstractButton::focusInEvent(e);
    }
    void focusOutEvent(QFocusEvent *e) override
    {
        m_focoTeclado = false;
        update();
        QAbstractButton::focusOutEvent(e);
    }
    void paintEvent(QPaintEvent *) override;
    void nextCheckState() override;

private:
    qreal m_posicao = 0;
    AnimacaoMola *m_anim = nullptr;
    bool m_focoTeclado = false;
};
