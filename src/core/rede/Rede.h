#pragma once
// The app's one HTTP client. Every request of the process goes through it.
//
// Proxies: requests to this machine (localhost, *.localhost, 127.0.0.0/8,
// ::1) always go straight to it; requests to the cloud and any other host
// follow the system's proxy settings (the desktop's, else the usual
// http_proxy / https_proxy / all_proxy / no_proxy variables), read at each
// request.
#include <QCoroTask>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <chrono>
#include <memory>
#include <optional>

class QIODevice;
class QNetworkAccessManager;
class QString;

namespace Rede {
// Created on first use on the main thread; lives until the application ends.
QNetworkAccessManager *gerenciador();

// A request to `url` with the app's defaults: `prazo` bounds each silence of
// the transfer (Qt's transfer time-out), the answer always comes from the
// network, redirects go only to places as safe, and `tipo`, when given, is
// the body's Content-Type. Callers add other headers as they need.
QNetworkRequest pedido(const QUrl &url, std::chrono::milliseconds prazo, const QByteArray &tipo = {});

// True for a host name or address that is this machine's loopback.
bool ehLoopback(const QString &host);

// Streams `reply`'s body into `arquivo` as it arrives, until the reply ends.
// A failed write aborts the reply. Nothing when every chunk was written, else
// the failed write's reason in Portuguese; the caller judges the reply's own
// error and flushes. Only this handler is
// dropped afterwards: Qt's internal connections on the reply must stay, or an
// aborted download never frees its socket.
QCoro::Task<std::optional<QString>> gravarResposta(QNetworkReply *reply, QIODevice *arquivo);

struct ExcluirDepois {
    void operator()(QNetworkReply *r) const { r->deleteLater(); }
};
// A reply deleted later even when the awaiting task is dropped midway.
using Resposta = std::unique_ptr<QNetworkReply, ExcluirDepois>;

// The one transport rule: Qt's network and proxy errors (codes 1 to 199).
// Refused, host not found, time-out, cancelled, closed midway, proxy trouble:
// the answer never arrived whole. HTTP refusals (4xx, 5xx) and protocol
// errors have higher codes.
inline bool falhaDeTransporte(const QNetworkReply &r)
{
    const int e = r.error();
    return e > QNetworkReply::NoError && e < QNetworkReply::ContentAccessDenied;
}

// No HTTP answer to judge: a transport failure, or a reply that never got an
// HTTP status (a peer that does not speak HTTP, an unknown scheme).
inline bool semResposta(const QNetworkReply &r)
{
    return falhaDeTransporte(r) || !r.attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
}

// Why `r` brought no answer, in Portuguese (see semResposta).
QString razaoDaFalta(const QNetworkReply &r);
} // namespace Rede
