#pragma once
// The named text styles and colour look-ups of Quilvo's views, so sizes and
// roles are written once rather than repeated per view.
#include "ondrel/OndrelFontes.h"
#include "core/comum/PapelDeCor.h"
#include "ondrel/Tema.h"

#include <QFont>

namespace Estilos {

inline QFont inter(qreal tamanho, QFont::Weight peso = QFont::Normal, qreal espacamento = 0)
{
    return OndrelFontes::fonte(OndrelFontes::inter(), peso, tamanho, espacamento);
}
inline QFont mono(qreal tamanho, QFont::Weight peso = QFont::Medium)
{
    return OndrelFontes::fonte(OndrelFontes::mono(), peso, tamanho);
}

// Body text of a card ("Ninguém conectado a este Mac agora.").
inline QFont corpoDeCartao() { return inter(12.5); }
// The secondary line of a card or a section.
inline QFont legenda() { return inter(12); }
// Notes and descriptions under a heading.
inline QFont nota() { return inter(11.5); }
// Small counts next to a caption ("3", "+2").
inline QFont contagemPequena() { return mono(11); }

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

} // namespace Estilos
