#pragma once
// The tray icon's live image: follows the state (light on or off, the light's
// look, each glow) and hands out an icon drawn at whatever size and pixel
// ratio the tray asks for. It announces `mudou` only when the look changed,
// and during a glow once per animation frame; at rest nothing is redrawn.
#include "quilvo/ui/bandeja/IndicadorDaBandeja.h"

#include <QIcon>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>

class AparenciaDaBarra;
class AppState;
class LuzAtividade;
class QVariantAnimation;

class IconeDaBandeja : public QObject {
    Q_OBJECT
public:
    explicit IconeDaBandeja(AppState *estado, QObject *parent = nullptr);

    const IndicadorDaBandeja::Aspecto &aspecto() const { return m_aspecto; }
    LuzAtividade *luz() const { return m_luz; }
    // An icon that draws the current look at the size asked of it.
    QIcon icone() const;
    // Steps of the glow each way: a poll's glow hands the tray about twice
    // this many pictures.
    static constexpr int passosDoBrilho = 4;
    // How many pictures were drawn so far (benchmarks).
    static qint64 desenhos();

    // The pictures a StatusNotifierItem host gets, at the sizes hosts use.
    QList<QImage> imagens() const;
    static constexpr int ladosSni[] = {16, 22, 32, 48};
    // For a host that draws the logo itself (a symbolic icon it recolours):
    // the logo alone as its fallback, and the light as the overlay it draws
    // over the logo's corner (none while the light is switched off).
    QList<QImage> imagensDoLogo() const;
    QList<QImage> imagensDaLuz() const;
    static constexpr int ladosDaLuz[] = {8, 11, 16, 24};
    // The symbolic logo in the icon theme, and the folder holding that theme
    // (hicolor/scalable/status) when Quilvo is not installed.
    static constexpr const char *iconeSimbolico = "quilvo-symbolic";
    static QString pastaDoTemaDeIcones();

    // The bar the icon sits on: white on a dark one, black on a light one.
    AparenciaDaBarra *barra() const { return m_barra; }

    // Sets the glow's step at once (benchmarks).
    void definirBrilhoParaMedir(qreal b)
    {
        auto a = m_aspecto;
        a.brilho = b;
        definir(a);
    }

signals:
    void mudou();

private:
    void definir(const IndicadorDaBandeja::Aspecto &a);
    void animarBrilho(bool aceso);

    QPointer<AppState> m_estado;
    LuzAtividade *m_luz;
    AparenciaDaBarra *m_barra;
    QVariantAnimation *m_anim;
    IndicadorDaBandeja::Aspecto m_aspecto;
};
