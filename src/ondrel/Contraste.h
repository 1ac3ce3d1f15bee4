#pragma once
// Readable text in every theme: the contrast ratio of two colours (WCAG 2),
// the colours a widget's text sits on (the page with its sheen and vignette,
// then every surface between the widget and its window), and the ink a text
// takes there: the theme's own colour when it reads, else that colour
// darkened or lightened until it does. Labels on a filled `azul` take the
// first readable of white, the theme's page and black. The catalogue's
// colours never change; only what is drawn does.
#include <QColor>
#include <QList>

#include "ondrel/Tema.h"

class QWidget;

namespace Contraste {

// Body text; large titles, big numbers and badges.
inline constexpr double texto = 4.5;
inline constexpr double grande = 3.0;

// Relative luminance of an opaque colour (its alpha is ignored).
double luminancia(const QColor &c);
// (L1 + 0.05) / (L2 + 0.05) of two opaque colours, at least 1.
double razao(const QColor &a, const QColor &b);
// `frente` composited over `fundo` (the result is opaque when `fundo` is).
QColor sobre(const QColor &frente, const QColor &fundo);
// The lowest ratio of `cor` (composited) over each of `fundos`.
double pior(const QColor &cor, const QList<QColor> &fundos);

// `cor` when it reaches `minimo` over every one of `fundos`; otherwise the
// least change of it, towards black or towards white, that does (opaque).
QColor legivel(const QColor &cor, const QList<QColor> &fundos, double minimo = texto);
// The ink of a label on the filled colour `fundo`.
QColor tintaSobre(const QColor &fundo, const Tema &t, double minimo = texto);

// The page as a text may see it: plain, under the sheen, in the vignette.
QList<QColor> fundosDaPagina(const Tema &t);
// Each of `fundos` with `camada` painted over it.
QList<QColor> comCamada(const QList<QColor> &fundos, const QColor &camada);
// The colours under `w` in `t`: the page, then each surface or marked
// layer among its ancestors, outermost first.
QList<QColor> fundosSob(const QWidget *w, const Tema &t);
// Shorthand: legivel(cor, fundosSob(w, t), minimo).
QColor paraTexto(const QWidget *w, const QColor &cor, const Tema &t, double minimo = texto);

// Marks `w` as painting a layer under its children (a sidebar's tint, a
// panel's fill): `camada` gives its colour in a theme.
using Camada = QColor (*)(const Tema &);
void marcarCamada(QWidget *w, Camada camada);

} // namespace Contraste
