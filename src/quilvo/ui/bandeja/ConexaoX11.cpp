#include "quilvo/ui/bandeja/ConexaoX11.h"

#include <QGuiApplication>

#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <sys/uio.h>

xcb_connection_t *ConexaoX11::conexao()
{
    // Only Qt's own X11 platform (the offscreen one may speak X11 too).
    if (!qGuiApp || QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

void ConexaoX11::enviar(xcb_connection_t *c, xcb_extension_t *extensao, uint8_t pedido, void *dados,
                        std::size_t tamanho)
{
    // xcb writes its own header into the two parts before the ones given.
    iovec partes[4];
    partes[2].iov_base = dados;
    partes[2].iov_len = tamanho;
    partes[3].iov_base = nullptr;
    partes[3].iov_len = 0;
    xcb_protocol_request_t info{2, extensao, pedido, 1};
    xcb_send_request(c, 0, partes + 2, &info);
}
