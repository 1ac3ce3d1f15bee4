#pragma once
// The app's one HTTP client. Every request of the process goes through it.
//
// Proxies: requests to this machine (localhost, *.localhost, 127.0.0.0/8,
// ::1) always go straight to it; requests to the cloud and any other host
// follow the system's proxy settings (the desktop's, else the usual
// http_proxy / https_proxy / all_proxy / no_proxy variables), read at each
// request.
#include <QCoroTask>

class QIODevice;
class QNetworkAccessManager;
class QNetworkReply;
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
}
