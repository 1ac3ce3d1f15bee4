#include "plataforma/Navegador.h"

#include <QDesktopServices>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>

namespace Navegador {

bool abrir(const QUrl &endereco)
{
    if (!endereco.isValid())
        return false;
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return QDesktopServices::openUrl(endereco);
    // Headless processes (the core's own tests) have no desktop services.
    const QString xdg = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    return !xdg.isEmpty() && QProcess::startDetached(xdg, {endereco.toString()});
}

} // namespace Navegador
