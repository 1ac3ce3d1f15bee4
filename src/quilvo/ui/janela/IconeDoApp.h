#pragma once
// Quilvo's own icon for its windows (task bars, window switchers: the X11
// _NET_WM_ICON), and the desktop entry that names the app for the desktop:
// the installed quilvo.svg, or the same tile drawn here when no SVG reader
// is at hand.
#include <QIcon>

namespace IconeDoApp {
// The app's icon at the usual window icon sizes.
QIcon icone();
// Gives every window the icon and ties them to "quilvo.desktop". The icon is
// read when the first window asks for it, not here.
void aplicar();
} // namespace IconeDoApp
