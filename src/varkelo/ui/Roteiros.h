#pragma once
// The scripts the shell puts into every page, and the shim that gives the
// page its `window.webkit.messageHandlers` contract on top of QWebChannel.
#include "varkelo/ui/Acessibilidade.h"

#include <QString>
#include <QStringList>
#include <QUrl>
#include <optional>

namespace Roteiros {
// The four handler names, in registration order.
QStringList manipuladores();
inline QString nomeDaPonte() { return QStringLiteral("varkeloPonte"); }

// Object name of the bridge on the channel, and the event by which the
// page's handlers hand a message to the channel's side.
inline QString eventoDaPonte() { return QStringLiteral("varkelo-ponte"); }

// The page's side (main world): defines
// window.webkit.messageHandlers.<name>.postMessage for the four handlers at
// document creation; each message goes, as JSON text, to the channel's side
// by an event on the document. A file request whose data passes `maxBase64`
// goes on without its data, so the app still answers it (with ok false).
QString ponte(qint64 maxBase64);
// The channel's side, in a world of its own that the page's scripts cannot
// reach (so they never see the channel's transport): takes the handlers'
// messages, queues them until QWebChannel connects, then hands them over in
// order, each with the sending document's origin and its frame's number (0
// for the top document). A frame's side hands its messages to the top
// document's by a window message under `chaveDosQuadros`; the top takes the
// frame's origin from the browser and numbers the frames that speak. In the
// top document's world, `window.__varkeloVerQuadro(n)` gives what frame n shows
// ({endereco, html}; html only when the top may read it) and
// `window.__varkeloResponder(n, acao, ok)` hands it the file bridge's answer,
// which the frame's page side turns into its "varkelo-arquivo" event.
// Nothing polls. A message whose JSON passes `maxJsonArquivo` (file
// requests) or `maxJson` (others) never leaves the page: a file request goes
// on as one without data, any other as {"grandeDemais": size} under its
// handler's name prefixed with `prefixoGrandeDemais`.
QString canal(qint64 maxJsonArquivo, qint64 maxJson);
inline QString chaveDosQuadros() { return QStringLiteral("__varkeloQuadro"); }
inline QString chaveDaResposta() { return QStringLiteral("__varkeloResposta"); }
inline QString prefixoGrandeDemais() { return QStringLiteral("grande:"); }
// Wraps `corpo` so it runs only in a document of the app's own hosts, by the
// same rule as the app's: no host, the host of `origem`, "localhost", the
// cloud `dominio` or a host under it, a host ending in ".local". Decided from
// the document's origin when the script starts (about:blank by the origin it
// inherited; opaque origins are outside).
QString soEmCasa(const QString &corpo, const QUrl &origem, const QString &dominio);
// window.open of an address outside (by the same host rule) still reaches
// the app, which opens it in the browser, and hands the page no window.
QString janelaDeFora(const QUrl &origem, const QString &dominio);
QString diario();   // "varkeloDiario": errors, rejections, console.error/warn
QString imprimir(); // "varkeloImprimir": window.print
QString acessibilidade(const PreferenciasDoSistema &p);
// Stores the token under "qlv_access_token" when the page's origin is
// `origem` (without its leading/trailing "/") and the page holds none.
// Absent when either value cannot be encoded.
std::optional<QString> token(const QUrl &origem, const QString &token);
// The full-screen class of the document element.
QString classeDeTelaCheia(bool cheia);
} // namespace Roteiros
