#pragma once
// The "Sessões" section: who is connected to this machine's server, one card
// per network (on this machine, through another Quilvo, over the internet),
// each session a chip. Reads AppState::sessoes only; no actions.
#include <QWidget>

class AppState;
class TituloDeSecao;

class SecaoSessoes : public QWidget {
    Q_OBJECT
public:
    explicit SecaoSessoes(AppState *estado, QWidget *pai = nullptr);

private:
    TituloDeSecao *m_titulo;
};
