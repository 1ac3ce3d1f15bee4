#pragma once
// Varkelo's trust rule on plain values: which addresses are the app's own
// ("em casa") and whether a document may use the shell's bridges. The page
// host asks it about every navigation, popup, camera or microphone request
// and page message; `Roteiros::soEmCasa` carries the same host rule into the
// page's scripts.
#include <QString>
#include <QUrl>

class Casa {
public:
    // `origem` is the address the page host opened; `dominio` the cloud's
    // domain, which counts as inside (EstadoVarkelo::dominioDaNuvem() when
    // not given).
    explicit Casa(const QUrl &origem);
    Casa(const QUrl &origem, const QString &dominio);

    const QUrl &origem() const { return origem_; }
    const QString &dominio() const { return dominio_; }

    // Whether `url` is inside, by its host alone (scheme, port and user info
    // do not count): no host, the origin's host, "localhost", the cloud
    // domain or a host under it, or a host ending in ".local". Hosts compare
    // as QUrl normalises them (lower case, IPv6 without brackets, a trailing
    // dot kept, so "localhost." is outside).
    bool contem(const QUrl &url) const;

    // Whether the document shown at `enderecoDaPagina` (the page's address as
    // the engine knows it) may use the bridges, given its serialised
    // `origemDoDocumento` ("http://host:port", "null" when opaque). The
    // address must be inside (blob: and filesystem: by the address that made
    // them; data: never), and so must the origin, which decides alone for
    // documents without a host such as about:blank; "null" and an empty
    // origin are nobody's.
    bool podeUsarAsPontes(const QUrl &enderecoDaPagina, const QString &origemDoDocumento) const;

private:
    QUrl origem_;
    QString dominio_;
};
