#pragma once
// The pieces the cards of the "Desenvolvimento" section are built from:
// margin-less rows and columns, emptying a layout, a label that follows a
// theme colour, scrolling a list to its end, and a card's surface.
#include <QColor>
#include <QString>
#include <functional>

#include "ondrel/Medidas.h"
#include "ondrel/Superficie.h"

class QAbstractScrollArea;
class QHBoxLayout;
class QLabel;
class QLayout;
class QVBoxLayout;
class QWidget;
struct Tema;

namespace Desenvolvimento {

QHBoxLayout *linha(int espaco = Medidas::entreControles);
QVBoxLayout *coluna(QWidget *w, int espaco);
// A card's head: its caption on the left, `aDireita` (a small note) on the
// right.
QHBoxLayout *cabecaDoCartao(const QString &rotulo, QWidget *aDireita);
// Takes every item out of `l`, deleting its widgets later.
void limpar(QLayout *l);
// A label in a theme colour, restyled when the theme changes.
void seguirCor(QLabel *l, std::function<QColor(const Tema &)> cor);
// Scrolls to the end with a 0.2 s ease-out (at once with reduced motion).
void rolarAoFim(QAbstractScrollArea *area);
// `corpo` on a surface of `tipo` named `nome`, entering in the section's
// staggered order `ordem`, child of `pai`.
QWidget *cartao(QWidget *corpo, Superficie tipo, int ordem, const QString &nome, QWidget *pai);

} // namespace Desenvolvimento
