#pragma once
// The activity light of the tray icon, without drawing: its colour and
// opacity for each icon state, and the glow after every successful poll
// (0.25 s, plus 0.05 s per connection up to 0.4 s more; never while the
// server is stopped). Each blink schedules its own return to rest and a later
// blink does not cancel an earlier one, so with overlapping blinks the
// earliest return ends the glow.
#include "core/supervisao/AppState.h"

#include <QObject>
#include <QPointer>
#include <optional>

class LuzAtividade : public QObject {
    Q_OBJECT
public:
    // The system colour the light is drawn in (not a theme colour: the tray
    // lives outside the themed windows).
    enum class Cor { verde, cinza, azul, laranja };
    struct Aparencia {
        Cor cor;
        qreal opacidade;
        bool operator==(const Aparencia &) const = default;
    };
    static Aparencia aparencia(EstadoIcone e);

    // How long one glow lasts before it fades, in milliseconds.
    static int duracaoDoBrilhoMs(const std::optional<StatusResposta> &status);

    // Follows `estado`: blinks once now (unless stopped) and at every change
    // of its last successful poll time.
    // Without a state it only blinks when told (previews, tests).
    explicit LuzAtividade(AppState *estado, QObject *parent = nullptr);

    bool brilhando() const { return brilhando_; }
    Aparencia aparenciaAtual() const { return aparenciaAtual_; }
    void piscar();
    // One blink for a light in state `e` with `status` (nothing when stopped).
    void piscar(EstadoIcone e, const std::optional<StatusResposta> &status);

    static constexpr int brilhoBaseMs = 250;
    static constexpr int brilhoPorConexaoMs = 50;
    static constexpr int brilhoExtraMaximoMs = 400;
    // The glow's own easing in and out (the drawing animates between them).
    static constexpr int entradaMs = 120;
    static constexpr int saidaMs = 350;
    static constexpr qreal escalaBrilhando = 1.35;

signals:
    void brilhandoChanged();
    // Colour or opacity changed (only when they did).
    void aparenciaChanged();

private:
    void setBrilhando(bool b);
    QPointer<AppState> estado_;
    bool brilhando_ = false;
    Aparencia aparenciaAtual_;
};
