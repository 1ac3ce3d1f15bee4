#pragma once
// The tray's few words with the X server on Qt's own connection: the
// connection itself (only under Qt's X11 platform) and a raw request of an
// extension that xcb ships no header for here (X Input 2, XTEST).
#include <cstddef>
#include <cstdint>

struct xcb_connection_t;
struct xcb_extension_t;

namespace ConexaoX11 {
// Qt's X11 connection, or null (Wayland, offscreen).
xcb_connection_t *conexao();
// Sends one request of `extensao` with minor opcode `pedido`: `dados` is the
// whole request, its first four bytes (opcodes, length) left for xcb.
void enviar(xcb_connection_t *c, xcb_extension_t *extensao, uint8_t pedido, void *dados, std::size_t tamanho);
} // namespace ConexaoX11
