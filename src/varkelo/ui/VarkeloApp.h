#pragma once
// The application: names itself for the settings store, registers the fonts
// and owns the one `EstadoVarkelo` for the life of the process.
#include "varkelo/EstadoVarkelo.h"

#include <QApplication>

// The app quits when its last window closes.
class DelegadoVarkelo : public QObject {
    Q_OBJECT
public:
    explicit DelegadoVarkelo(QGuiApplication *app);
};

class VarkeloApp : public QApplication {
    Q_OBJECT
public:
    VarkeloApp(int &argc, char **argv);
    EstadoVarkelo *estado() const { return estado_; }

private:
    DelegadoVarkelo *delegado_ = nullptr;
    EstadoVarkelo *estado_ = nullptr;
};
