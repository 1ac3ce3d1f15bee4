#pragma once
// The text roles of both apps' views: a size scale by name and the fonts
// that recur, so a view names what its text is rather than a number.
#include <QFont>

#include "ondrel/OndrelFontes.h"

namespace Tipografia {

// The size steps, in device-independent pixels, smallest first.
namespace Tamanho {
inline constexpr qreal etiqueta = 9.5; // upper-case tags over a value, a message's footer
inline constexpr qreal hora = 10;      // times, counts of lines, small marks
inline constexpr qreal miudo = 10.5;   // a second line in small print
inline constexpr qreal detalhe = 11;   // chips, titles beside a caption
inline constexpr qreal nota = 11.5;    // notes and descriptions under a heading
inline constexpr qreal legenda = 12;   // the secondary line of a card
inline constexpr qreal corpo = 12.5;   // body text of a card
inline constexpr qreal texto = 13;     // the main line of a row, a field, a switch
} // namespace Tamanho

inline QFont inter(qreal tamanho, QFont::Weight peso = QFont::Normal, qreal espacamento = 0)
{
    return OndrelFontes::fonte(OndrelFontes::inter(), peso, tamanho, espacamento);
}
inline QFont mono(qreal tamanho, QFont::Weight peso = QFont::Medium)
{
    return OndrelFontes::fonte(OndrelFontes::mono(), peso, tamanho);
}

// The main line of a row, a field, a switch.
inline QFont texto() { return inter(Tamanho::texto); }
// Body text of a card ("Ninguém conectado a este Mac agora.").
inline QFont corpoDeCartao() { return inter(Tamanho::corpo); }
// The secondary line of a card or a section.
inline QFont legenda() { return inter(Tamanho::legenda); }
// Notes and descriptions under a heading.
inline QFont nota() { return inter(Tamanho::nota); }
// Chips and short titles beside a caption.
inline QFont detalhe() { return inter(Tamanho::detalhe); }
// A second line in small print.
inline QFont miudo() { return inter(Tamanho::miudo); }
// Times and counts of lines ("14:02:11", "120 linhas").
inline QFont hora() { return mono(Tamanho::hora); }
// Small counts next to a caption ("3", "+2").
inline QFont contagemPequena() { return mono(Tamanho::detalhe); }
// The "QUILVO" word mark at the head of the window and the tray.
inline QFont marca() { return OndrelFontes::fonte(OndrelFontes::barlow(), QFont::Bold, 17, 0.5); }

} // namespace Tipografia
