#pragma once
// The floating tray panel's window: frameless, translucent, above other
// windows and out of the task bar, drawn as a rounded sheet (corner 22) in
// the theme's page colour (0.42 opaque in dark themes, 0.38 in light ones)
// over a plain translucent base. It fades in and out on its own opacity and
// tells its owner about Escape and about losing activation (a click
// elsewhere). Without a compositor it takes the rounded shape as its mask.
#include <QWidget>
#include <functional>

class QPainter;
class QVariantAnimation;
struct Tema;

class JanelaFlutuanteDaBandeja : public QWidget {
    Q_OBJECT
public:
    explicit JanelaFlutuanteDaBandeja(QWidget *pai = nullptr);

    static constexpr qreal canto = 22;
    static constexpr int entradaMs = 160;
    static constexpr int saidaMs = 120;
    static qreal alfaDaTinta(bool escuro) { return escuro ? 0.42 : 0.38; }
    // How opaque the base under the tint is: no blur is available behind a
    // window here, so the base keeps the content readable on any wallpaper.
    static constexpr qreal alfaDaBase = 0.82;

    // The sheet: the translucent base and the theme's tint in the rounded
    // shape, with a hairline border.
    static void pintarFundo(QPainter &p, const QRectF &r, const Tema &t);

    // The window's own title, distinct from the main window's.
    static QString titulo() { return QStringLiteral("Quilvo · bandeja"); }
    // Whether a compositing manager runs (on X11, the owner of _NET_WM_CM_Sn).
    static bool haCompositor();
    // The rounded sheet's shape for a window of size `s`.
    static QRegion formaArredondada(const QSize &s);

    // The fade's current value (0: gone .. 1: fully shown).
    qreal opacidade() const { return m_opacidade; }
    // Fades to `alvo`; `terminou` is called at the end of this fade (not if
    // another fade replaced it).
    void desvanecer(qreal alvo, int ms, std::function<void()> terminou = {});
    bool desvanecendo() const;

signals:
    void escapePressionado();
    void desativado();

protected:
    void paintEvent(QPaintEvent *) override;
    void keyPressEvent(QKeyEvent *e) override;
    bool event(QEvent *e) override;

private:
    void definirOpacidade(qreal o);
    void ajustarForma();
    qreal m_opacidade = 0;
    QVariantAnimation *m_anim;
};
