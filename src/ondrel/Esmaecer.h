#pragma once
// A change shown as a crossfade: a picture of a widget as it is now lies over
// it and fades away along a spring, so whatever changes underneath appears
// gradually. The picture paints itself at an opacity (no graphics effect, so
// it may sit inside widgets that carry one).
#include "ondrel/Movimento.h"

class QWidget;

// Call it before applying the change. Nothing happens while `alvo` is not
// visible, nor under reduced motion unless `tambemSemMovimento` (a fade moves
// nothing). Returns the picture (it deletes itself when the fade ends), or
// nullptr.
QWidget *esmaecerDe(QWidget *alvo, Mola mola, bool tambemSemMovimento = false);

// Puts a running fade's picture back above `alvo`'s other children: call it
// after raising one of them, or the fade is cut short there.
void manterEsmaecerPorCima(QWidget *alvo);
