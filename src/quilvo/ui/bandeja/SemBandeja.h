#pragma once
// A desktop without a tray (stock GNOME without its AppIndicator extension):
// when no tray host shows the icon a few seconds after launch, the main
// window opens so Quilvo is within reach, and the first time a note says how
// to get the icon.
class AppState;
class QString;

namespace SemBandeja {

// How long a starting session gets to bring its tray up.
inline constexpr int esperaMs = 5000;

// Watches the tray of `estado`; call right before the tray is installed.
void vigiar(AppState *estado);
// The note's title and text.
QString titulo();
QString texto();

} // namespace SemBandeja
