#pragma once
// The operating system as the apps see it: folders, the home, the resource
// folder and small helpers for paths. Everything here is Linux/XDG; callers
// never build these paths themselves.
#include <QByteArray>
#include <QString>
#include <optional>

namespace Plataforma {

// The per-user data folder ("Application Support"): the XDG data home.
QString pastaSuporte();
// <data home>/VarkeloLocal
QString pastaVarkeloLocal();
// <data home>/VarkeloLocal/token — shared by both apps.
QString arquivoToken();
// <data home>/VarkeloLocal/servidor — the managed server folder.
QString pastaServidorGerenciada();

// The folder with the app's resources (runtime/, servidor/, Fontes/).
// QUILVO_RECURSOS overrides it; otherwise it is "recursos" of the app folder
// the executable lives in (one with "info.json"), else found next to the
// executable (installed tree) or in the source tree the build came from.
QString pastaRecursos();

// The bytes of a small regular file, read without ever blocking: none when
// the path is missing or unreadable, is not a regular file (a FIFO, a
// device, a folder) or holds more than `limite` bytes.
std::optional<QByteArray> lerArquivoPequeno(const QString &caminho, qint64 limite);

QString pastaHome();

// Hands the heap's free pages back to the system (glibc's malloc_trim), so a
// released window's memory leaves the process. Nothing elsewhere.
void devolverMemoriaLivre();
// "~" or "~/x" at the start becomes the home folder.
QString expandirTil(const QString &caminho);

} // namespace Plataforma
