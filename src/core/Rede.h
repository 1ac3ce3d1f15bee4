#pragma once
// The app's one HTTP client. Every request of the process goes through it.
//
// Proxies: requests to this machine (localhost, *.localhost, 127.0.0.0/8,
// ::1) always go straight to it; requests to the cloud and any other host
// follow the system's proxy settings (the desktop's, else the usual
// http_proxy / https_proxy / all_proxy / no_proxy variables), read at each
// request.
class QNetworkAccessManager;
class QString;

namespace Rede {
// Created on first use on the main thread; lives until the application ends.
QNetworkAccessManager *gerenciador();

// True for a host name or address that is this machine's loopback.
bool ehLoopback(const QString &host);
}
