#pragma once
// Installs the Varkelo app folder that Quilvo carries ("recursos/Varkelo")
// when it is missing, refreshes an installed copy older than the carried one,
// and opens Varkelo, falling back to the web app in the browser. A running
// Varkelo is never replaced. The copy goes to a hidden ".Varkelo-novo" beside
// the destination first and then takes its place. Installing also writes
// Varkelo's desktop entry and icon into the person's XDG data folder.
#include <QString>
#include <QUrl>
#include <optional>

class InstaladorVarkelo {
public:
    // Where things are; the defaults are the running program's.
    struct Locais {
        std::optional<QString> embutido; // the carried app folder, none when there is none
        QString destino;                 // where Varkelo is installed
        QString dadosDoUsuario;          // XDG data home (desktop entry and icon)
    };
    static Locais locais();

    // "Varkelo" in the resource folder, when it is there.
    static std::optional<QString> embutido();
    // /opt/Varkelo when /opt is writable by this user, else
    // ~/.local/opt/Varkelo (its parent created first; a failure is ignored).
    static QString destino();
    // The app folder's build number; 0 when unreadable.
    static qint64 versao(const QString &pasta);
    // Some live process runs an executable inside `pasta`.
    static bool rodando(const QString &pasta);

    // The location of a usable Varkelo, or none.
    static std::optional<QString> sincronizar(bool instalarSeFaltar);
    static std::optional<QString> sincronizar(bool instalarSeFaltar, const Locais &l);

    // Installs when needed and starts Varkelo detached; without one, opens
    // `alternativa` in the browser.
    static void abrir(const QUrl &alternativa);
    static void abrir(const QUrl &alternativa, const Locais &l);

    // Writes (or refreshes) the desktop entry and the icon of the Varkelo at `pasta`.
    static bool escreverAtalho(const QString &pasta, const QString &dadosDoUsuario);
};
