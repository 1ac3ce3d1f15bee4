#pragma once
// The spacing of both apps' views, by role, in device-independent pixels:
// the padding of a card and the gaps between what a screen stacks or lines
// up. A view's one-off measure stays a named constant of that view.
namespace Medidas {

// Around a section in the window: left and right, above and below.
inline constexpr int ladosDaSecao = 28;
inline constexpr int topoDaSecao = 22;
// Between a section's title and the one card under it.
inline constexpr int tituloECartao = 18;
// Inside a card: the padding a surface keeps around its body.
inline constexpr int dentroDoCartao = 16;
// Between the cards of a screen (and its title and first card).
inline constexpr int entreCartoes = 26;
// Between the blocks of a card: its caption, body and row of buttons.
inline constexpr int entreBlocos = 14;
// Between the items of a list inside a card (people, projects, links).
inline constexpr int entreItens = 12;
// Between the rows of a short list, and between a row's mark and its text.
inline constexpr int entreLinhas = 10;
// Between things side by side on one line: buttons, a caption and its count,
// a dot and its text; also the gaps of a grid of samples.
inline constexpr int entreControles = 8;
// Between small pieces on one line (chips, a name and its tag).
inline constexpr int entrePecas = 6;
// Lines stacked close together.
inline constexpr int justo = 4;
// A line and the note right under it.
inline constexpr int sobNota = 2;

} // namespace Medidas
