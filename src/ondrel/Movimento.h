#pragma once
// Motion of both apps: one spring (response, damping fraction) drives every
// animation, the named springs below are the only ones the views use, and one
// switch says whether the desktop asks for reduced motion. Under reduced
// motion a spring animation lands on its end value at once, so views never
// ask the switch before animating.
#include <QEasingCurve>
#include <QVariantAnimation>

// A spring from 0 to 1 with the given response (the period of the undamped
// oscillation, in seconds) and damping fraction (1 = critically damped,
// below 1 overshoots a little). It starts at rest.
struct Mola {
    qreal resposta = 0.42;
    qreal amortecimento = 1.0;

    // Position at `segundos` after the start (0 at 0, tends to 1).
    qreal progresso(qreal segundos) const;
    // Time until the spring stays within 0.1 % of its target.
    int duracaoMs() const;
};

// The springs of both apps, by role. Responses within a few hundredths of
// each other look the same on screen and share one name.
namespace Molas {
// Feedback under the pointer: a hover's scale or highlight, a small fade.
inline constexpr Mola imediata{0.18, 1.0};
// A control that flips: a switch's knob, the link card's QR code.
inline constexpr Mola rapida{0.25, 1.0};
// A press: the button sinks with a slight overshoot.
inline constexpr Mola toque{0.25, 0.8};
// A new view arriving: a section's entrance, the tray's profile change.
inline constexpr Mola troca{0.3, 1.0};
// The segmented selector's highlight sliding to the chosen item.
inline constexpr Mola deslize{0.32, 0.82};
// Entrances and crossfades of whole screens: the staggered entrance, a theme
// change, Varkelo's opening screen.
inline constexpr Mola suave{0.42, 1.0};
// A large number counting to its new value.
inline constexpr Mola contagem{0.5, 1.0};
} // namespace Molas

// A QVariantAnimation whose values follow a spring: set start and end values
// and connect valueChanged as with any QVariantAnimation. The duration is the
// spring's settling time. Under reduced motion (Movimento::reduzido() when it
// starts) a run takes no time: valueChanged gives the end value and finished
// follows, before start() returns; a fade (nothing moves, only opacity) may
// ask to run as usual instead.
class AnimacaoMola : public QVariantAnimation {
    Q_OBJECT
public:
    enum class SemMovimento {
        salta,   // lands on the end value at once
        esmaece, // runs as usual: it only changes an opacity
    };
    explicit AnimacaoMola(Mola mola, QObject *parent = nullptr, SemMovimento sem = SemMovimento::salta);
    const Mola &mola() const { return m_mola; }
    // Restarts from the current value towards `alvo` (interrupting a running
    // run keeps the motion continuous in position).
    void animarPara(const QVariant &alvo);

protected:
    QVariant interpolated(const QVariant &de, const QVariant &para, qreal progresso) const override;
    void updateState(QAbstractAnimation::State novo, QAbstractAnimation::State antigo) override;

private:
    Mola m_mola;
    SemMovimento m_semMovimento;
};

namespace Movimento {
// True when the desktop asks for reduced motion. ONDREL_REDUZIR_MOVIMENTO=1
// or 0 overrides it; otherwise GNOME's enable-animations is read once (with a
// short time bound) and remembered.
bool reduzido();
// The ease-out curve of the live dot's pulse.
QEasingCurve saidaSuave();
} // namespace Movimento
