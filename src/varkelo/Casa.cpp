#include "varkelo/Casa.h"

#include "varkelo/EstadoVarkelo.h"

Casa::Casa(const QUrl &origem) : Casa(origem, EstadoVarkelo::dominioDaNuvem()) {}

Casa::Casa(const QUrl &origem, const QString &dominio) : origem_(origem), dominio_(dominio) {}

bool Casa::contem(const QUrl &url) const
{
    const QString host = url.host();
    if (host.isEmpty())
        return true;
    if (host == origem_.host())
        return true;
    if (host == QLatin1String("localhost"))
        return true;
    // The cloud's domain itself or a host under it; "xvarkelo.com.br" is
    // someone else's.
    if (!dominio_.isEmpty() && (host == dominio_ || host.endsWith(QLatin1Char('.') + dominio_)))
        return true;
    return host.endsWith(QLatin1String(".local"));
}

bool Casa::podeUsarAsPontes(const QUrl &enderecoDaPagina, const QString &origemDoDocumento) const
{
    QUrl u = enderecoDaPagina;
    // A blob: or filesystem: document belongs to the address that made it.
    if (u.scheme() == QLatin1String("blob") || u.scheme() == QLatin1String("filesystem"))
        u = QUrl(u.path());
    // data: documents have an origin of their own, never the app's.
    if (u.scheme() == QLatin1String("data") || !contem(u))
        return false;
    // The document's own origin: "null" (opaque) is nobody's; about:blank
    // carries the origin of the page that made it, which a frame of another
    // host inside the app's page could be.
    const QUrl o(origemDoDocumento);
    return !origemDoDocumento.isEmpty() && origemDoDocumento != QLatin1String("null") && o.isValid() && contem(o);
}
