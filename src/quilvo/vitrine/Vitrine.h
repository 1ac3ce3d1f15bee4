#pragma once
// Renders Quilvo's main window and its pieces to PNG files: every section of
// the window at 1040 × 700, the login screen in both forms and the update row
// in every stage, each in the themes asked for. A new screen is one more
// entry of `cenas()`; a new section of the window needs none (every section
// PainelPrincipal knows is rendered).
#include <QImage>
#include <QList>
#include <QString>
#include <functional>

class AppState;

namespace Vitrine {

struct Cena {
    QString nome;                               // file name stem
    std::function<QImage(AppState *)> desenhar; // renders in the current theme
};

// The extra screens besides the window's sections.
QList<Cena> cenas();

// The window on `secao` (raw name), grabbed at 1040 × 700.
QImage secao(AppState *estado, const QString &secao);

// With QUILVO_PAINEL_URL set: enters the remote panel with the workbench
// token, waits for the terminal to fill and asks one question, waiting for
// its answer, so the Desenvolvimento screens show a live panel (bounded).
void prepararPainel();

// Renders everything in each theme into `pasta`; returns the files written.
// With `so`, only the extra screens whose names begin with one of its
// prefixes (and no section).
QStringList salvarTudo(AppState *estado, const QStringList &temas, const QString &pasta, const QStringList &so = {});

} // namespace Vitrine
