#pragma once
// The font builders and colour look-ups of Quilvo's views; the named text
// roles and sizes are ondrel's (ondrel/Tipografia.h).
#include "ondrel/OndrelFontes.h"
#include "core/comum/PapelDeCor.h"
#include "ondrel/Tema.h"

#include <QFont>
#include <QString>

namespace Estilos {

inline QFont inter(qreal tamanho, QFont::Weight peso = QFont::Normal, qreal espacamento = 0)
{
    return OndrelFontes::fonte(OndrelFontes::inter(), peso, tamanho, espacamento);
}
inline QFont mono(qreal tamanho, QFont::Weight peso = QFont::Medium)
{
    return OndrelFontes::fonte(OndrelFontes::mono(), peso, tamanho);
}

// The theme colour of a role.
inline QColor cor(PapelDeCor papel, const Tema &t)
{
    switch (papel) {
    case PapelDeCor::azul: return t.azul;
    case PapelDeCor::verde: return t.verde;
    case PapelDeCor::amarelo: return t.amarelo;
    case PapelDeCor::vermelho: return t.vermelho;
    case PapelDeCor::laranja: return t.laranja;
    case PapelDeCor::textoSec: break;
    }
    return t.textoSec;
}

// A colour as a style sheet's rgba(r,g,b,a).
inline QString rgba(const QColor &c)
{
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alphaF(), 0, 'f', 3);
}

} // namespace Estilos
