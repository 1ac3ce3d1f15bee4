#pragma once
// The apps speak Brazilian Portuguese whatever the desktop's language: Qt's
// own texts (standard buttons, the file and print dialogs, the input
// widgets' menus) come from Qt's pt_BR catalogue, and numbers, dates and the
// web engine's built-in pages follow the pt_BR locale. Every entry point
// calls `portugues` once, right after its application object exists and
// before any window or web engine profile.
#include <QString>

namespace Idioma {

// The locale every text is written for.
inline constexpr const char *localidade = "pt_BR";

// Makes pt_BR the default locale and installs Qt's pt_BR catalogue
// (qtbase_pt_BR.qm from Qt's translations folder) on the running
// application, once per process. False when the catalogue is missing or
// unreadable: Qt's texts then stay in English, ours are unaffected.
bool portugues();

// Where Qt's catalogue is looked for.
QString pastaDasTraducoes();

} // namespace Idioma
