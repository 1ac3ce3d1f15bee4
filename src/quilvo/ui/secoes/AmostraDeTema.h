#pragma once
#include "ondrel/FocoDeTeclado.h"
#include <QFocusEvent>
// One theme sample of the settings: a tile in the sample's own page colour
// with "Aa" and four colour dots, its name under it; a 2-point border in the
// current theme's accent when it is the chosen theme. It grows a little and
// casts a shadow under the pointer (spring 0.18 s).
#include <functional>

#include "ondrel/Componente.h"

class AnimacaoMola;

class AmostraDeTema : public FocoDeTeclado<ComponenteOndrel> {
    Q_OBJECT
public:
    AmostraDeTema(const Tema &amostra, std::function<void()> aoEscolher, QWidget *pai = nullptr);

    const Tema &amostra() const { return m_amostra; }
    bool escolhido() const { return m_escolhido; }
    void setEscolhido(bool e);
    bool sobre() const { return m_sobre; }
    // 0 at rest, 1 fully hovered (scale 1.04, shadow 0.25).
    qreal progressoSobre() const { return m_progresso; }

    static constexpr qreal alturaDoTile = 58;
    static constexpr qreal larguraMinima = 92;
    // Border drawn around the tile now: width and colour.
    qreal larguraDaBorda() const { return m_escolhido ? 2 : 1; }
    QColor corDaBorda() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;
    void enterEvent(QEnterEvent *) override;
    void leaveEvent(QEvent *) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    void animarSobre(bool s);
    const Tema &m_amostra;
    std::function<void()> m_aoEscolher;
    bool m_escolhido = false;
    bool m_sobre = false;
    qreal m_progresso = 0;
    AnimacaoMola *m_anim = nullptr;
};
