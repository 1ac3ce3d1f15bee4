#pragma once
// A colour named by its role in the theme, so rules that choose colours stay
// headless; the views look the role up in the current theme.
#include <QString>

enum class PapelDeCor { textoSec, azul, verde, amarelo, vermelho, laranja };

namespace PapeisDeCor {
// "textoSec", "azul", ... (the theme's field names).
inline QString nome(PapelDeCor p)
{
    switch (p) {
    case PapelDeCor::azul: return QStringLiteral("azul");
    case PapelDeCor::verde: return QStringLiteral("verde");
    case PapelDeCor::amarelo: return QStringLiteral("amarelo");
    case PapelDeCor::vermelho: return QStringLiteral("vermelho");
    case PapelDeCor::laranja: return QStringLiteral("laranja");
    case PapelDeCor::textoSec: break;
    }
    return QStringLiteral("textoSec");
}
} // namespace PapeisDeCor
