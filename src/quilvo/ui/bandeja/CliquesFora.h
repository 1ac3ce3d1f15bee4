#pragma once
// Mouse-downs anywhere on the screen, in any window (the desktop background,
// an empty spot of the bar, another app), while someone listens: on X11 the
// X Input 2 raw button presses of the root window, which arrive without
// grabbing the pointer, so the click still reaches where it was aimed.
// Elsewhere (Wayland) nothing is reported and the caller keeps relying on
// its window losing activation.
#include <QAbstractNativeEventFilter>
#include <QObject>
#include <QPoint>

class CliquesFora : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT
public:
    explicit CliquesFora(QObject *parent = nullptr);
    ~CliquesFora() override;

    // Starts or stops listening; false when the display cannot report them.
    bool ligar(bool sim);
    bool ligado() const { return m_ligado; }

    bool nativeEventFilter(const QByteArray &tipo, void *mensagem, qintptr *resultado) override;

signals:
    // A button (1 primary, 2 middle, 3 secondary) went down; `onde` is the
    // pointer in screen coordinates.
    void pressionado(const QPoint &onde, int botao);

private:
    bool selecionar(bool sim);
    int m_opcode = -1;
    bool m_ligado = false;
};
