#pragma once
// Opening an address in the person's web browser.
#include <QUrl>

namespace Navegador {
// Through the desktop (QDesktopServices) in a GUI process, else xdg-open.
// False when nothing could be asked to open it.
bool abrir(const QUrl &endereco);
} // namespace Navegador
