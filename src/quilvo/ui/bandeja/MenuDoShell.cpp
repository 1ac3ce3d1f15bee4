#include "quilvo/ui/bandeja/MenuDoShell.h"

#include "quilvo/ui/bandeja/ConexaoX11.h"


#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <cstdlib>

namespace {

xcb_extension_t extensaoXtest = {"XTEST", 0};
constexpr uint8_t pedidoFakeInput = 2;
constexpr uint32_t escape = 0xff1b; // the keysym


xcb_keycode_t teclaDoEscape(xcb_connection_t *c)
{
    const xcb_setup_t *s = xcb_get_setup(c);
    const int primeira = s->min_keycode, quantas = s->max_keycode - s->min_keycode + 1;
    xcb_get_keyboard_mapping_reply_t *r =
        xcb_get_keyboard_mapping_reply(c, xcb_get_keyboard_mapping(c, s->min_keycode, uint8_t(quantas)), nullptr);
    if (!r)
        return 0;
    const xcb_keysym_t *simbolos = xcb_get_keyboard_mapping_keysyms(r);
    xcb_keycode_t achada = 0;
    for (int i = 0; i < quantas && !achada; ++i)
        for (int j = 0; j < r->keysyms_per_keycode; ++j)
            if (simbolos[i * r->keysyms_per_keycode + j] == escape) {
                achada = xcb_keycode_t(primeira + i);
                break;
            }
    free(r);
    return achada;
}

void fingir(xcb_connection_t *c, uint8_t tipo, uint8_t detalhe)
{
    // XTestFakeInput: the header's first four bytes are filled in by xcb.
    struct {
        uint8_t major, minor;
        uint16_t comprimento;
        uint8_t tipo, detalhe;
        uint8_t pad0[2];
        uint32_t tempo, raiz;
        uint8_t pad1[8];
        int16_t x, y;
        uint8_t pad2[7];
        uint8_t dispositivo;
    } pedido{};
    static_assert(sizeof pedido == 36);
    pedido.tipo = tipo;
    pedido.detalhe = detalhe;
    ConexaoX11::enviar(c, &extensaoXtest, pedidoFakeInput, &pedido, sizeof pedido);
}

} // namespace

bool MenuDoShell::fechar()
{
    xcb_connection_t *c = ConexaoX11::conexao();
    if (!c)
        return false;
    const xcb_query_extension_reply_t *ext = xcb_get_extension_data(c, &extensaoXtest);
    if (!ext || !ext->present)
        return false;
    const xcb_keycode_t tecla = teclaDoEscape(c);
    if (!tecla)
        return false;
    fingir(c, XCB_KEY_PRESS, tecla);
    fingir(c, XCB_KEY_RELEASE, tecla);
    xcb_flush(c);
    return true;
}
