#pragma once
// The server badge shown by the server card of the main window and by the
// tray panel: a text and, for most states, a colour role. Both places show
// the same value at the same moment because both read it from here.
#include "core/comum/PapelDeCor.h"

#include <QObject>
#include <QPointer>
#include <optional>

class AppState;

struct Etiqueta {
    QString texto;
    std::optional<PapelDeCor> cor;
    bool operator==(const Etiqueta &) const = default;
};

// The badge for the state as it is now (by `AppState::estadoIcone`).
Etiqueta etiquetaDoServidor(const AppState &estado);

// The badge as an observable value: `mudou` fires only when text or colour
// change, so a view needs one connection and nothing recomputes per poll in
// the view.
class EtiquetaDoServidor : public QObject {
    Q_OBJECT
public:
    explicit EtiquetaDoServidor(AppState *estado, QObject *parent = nullptr);
    const Etiqueta &valor() const { return valor_; }

signals:
    void mudou();

private:
    void recalcular();
    QPointer<AppState> estado_;
    Etiqueta valor_;
};
