#pragma once
// Text that Quilvo did not write: session initials and projects, names typed
// by administrators, the set's Quilvo names, build strings, the panel's
// messages, notes and terminal lines, the server's diary. Every view shows it
// through these rules, so none of them depends on a habit of its own:
// - it is plain text: labels and questions are set to Qt::PlainText, a
//   tooltip is rich text of our own with the text escaped in it, a menu entry
//   doubles its "&";
// - drawing it costs bounded time: a row lays out at most `limite`
//   characters, cut at a character's edge and ending in "…" when the text
//   goes on (copying takes the whole text from the model, never the cut);
// - a name never reaches past itself: its direction is isolated, line breaks
//   and control characters become blanks or U+FFFD, and long runs of
//   combining marks are thinned;
// - the panel's inline Markdown is rebuilt from its parsed structure as rich
//   text of our own: no resource is ever loaded (an image becomes its alt
//   text), and a link is kept only when it is http or https, opened only by
//   the browser.
#include <QString>
#include <QStringList>
#include <QUrl>

class QLabel;
class QMessageBox;
class QPushButton;

namespace TextoDeFora {

// Characters a row lays out at most: more than any window shows.
inline constexpr int limite = 4000;
// What a name shows at most (a chip's initials, a project in a question).
inline constexpr int limiteDoNome = 200;
// The mark that a cut text goes on.
QString marcaDeCorte();

// At most `n` characters of `texto`, cut at a character's edge (a letter
// with its marks, an emoji sequence), followed by "…" when it was cut; runs
// of combining marks longer than a few are thinned. Cost: O(n).
QString desenhavel(const QString &texto, int n = limite);
// Whether `desenhavel` cuts the text.
bool excede(const QString &texto, int n = limite);

// A name on one line: line breaks and tabs become blanks, other control
// characters U+FFFD, cut to `n` with "…". Not isolated (see `isolado`).
QString nome(const QString &texto, int n = limiteDoNome);
// The text inside a direction isolate (FSI … PDI): overrides and embeddings
// it opens end with it, so text around it keeps its order.
QString isolado(const QString &texto);
// A tooltip: escaped rich text of our own, so no guess is made.
QString dica(const QString &texto);
// A menu entry or menu title: one line, cut, "&" doubled (no mnemonic).
QString paraMenu(const QString &texto);

// A label or a question that shows its text as plain text.
void simples(QLabel *rotulo);
void simples(QMessageBox *caixa);
// A question whose destructive answer is never the default: Return and
// Escape take `seguro`; the destructive button needs a click or Tab to it.
void respostaSegura(QMessageBox *caixa, QPushButton *seguro);

// http and https with a host: the only links that open.
bool daWeb(const QUrl &endereco);
// Opens a link of a text from elsewhere in the browser when it is `daWeb`;
// false (nothing opened) otherwise.
bool abrirLink(const QUrl &endereco);

// The panel's inline Markdown as shown: rich text of our own (`rico`) or the
// text as it is (plain) when it cannot be read as Markdown. `lido` is what a
// person reads; `links` the addresses that may open, in order.
struct Marcado {
    QString texto;
    bool rico = false;
    QString lido;
    QStringList links;
    bool cortado = false;
};
Marcado comMarcas(const QString &texto, int n = limite);

} // namespace TextoDeFora
