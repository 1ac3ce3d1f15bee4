#pragma once
// Opening the app at login: an XDG autostart entry
// (~/.config/autostart/<nome>.desktop). The entry is complete (name,
// comment, icon, the program and TryExec, GNOME's switch), and it counts as
// on only when the desktop would start it: it exists, is not Hidden=true nor
// X-GNOME-Autostart-enabled=false, and its program (Exec, and TryExec when
// given) still exists.
#include <QString>
#include <optional>

namespace ItemDeLogin {

struct Entrada {
    QString titulo;     // Name
    QString comentario; // Comment
    QString icone;      // Icon (a name of the icon theme)
    QString executavel; // absolute path of the program, for Exec and TryExec
};

QString caminho(const QString &nome);
bool habilitado(const QString &nome);
// The entry's text as written.
QString texto(const Entrada &e);
// Both return the system's reason on failure, none on success.
std::optional<QString> registrar(const QString &nome, const Entrada &e);
std::optional<QString> desregistrar(const QString &nome);

} // namespace ItemDeLogin
