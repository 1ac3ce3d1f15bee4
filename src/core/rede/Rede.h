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

#include <memory>

class QIODevice;
class QNetworkAccessManager;
class QString;

namespace Rede {
// Created on first use on the main thread; lives until the application ends.
QNetworkAccessManager *gerenciador();

// True for a host name or address that is this machine's loopback.
bool ehLoopback(const QString &host);

// Streams `reply`'s body into `arquivo` as it arrives, until the reply ends.
// A failed write aborts the reply. True when every chunk was written; the
// caller judges the reply's own error and flushes. Only this handler is
// dropped afterwards: Qt's internal connections on the reply must stay, or an
// aborted download never frees its socket.
QCoro::Task<bool> gravarResposta(QNetworkReply *reply, QIODevice *arquivo);

struct ExcluirDepois {
    void operator()(QNetworkReply *r) const { r->deleteLater(); }
};
// A reply deleted later even when the awaiting task is dropped midway.
using Resposta = std::unique_ptr<QNetworkReply, ExcluirDepois>;

// Refused, host not found, time-out, cancelled, closed midway, proxy trouble:
// the answer never arrived whole. HTTP refusals (4xx, 5xx) have higher codes.
inline bool falhaDeTransporte(const QNetworkReply &r)
{
    const int e = r.error();
    return e > QNetworkReply::NoError && e < QNetworkReply::ContentAccessDenied;
}
}
