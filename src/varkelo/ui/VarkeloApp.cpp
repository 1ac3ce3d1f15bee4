#include "varkelo/ui/VarkeloApp.h"

#include "ondrel/OndrelFontes.h"
#include "plataforma/Idioma.h"

DelegadoVarkelo::DelegadoVarkelo(QGuiApplication *app) : QObject(app)
{
    QGuiApplication::setQuitOnLastWindowClosed(true);
}

VarkeloApp::VarkeloApp(int &argc, char **argv) : QApplication(argc, argv)
{
    setOrganizationName(QStringLiteral("Varkelo"));
    setApplicationName(QStringLiteral("Varkelo"));
    // Before any web engine profile: the engine takes its locale from it.
    Idioma::portugues();
    delegado_ = new DelegadoVarkelo(this);
    OndrelFontes::registrar();
    estado_ = new EstadoVarkelo(this);
}
