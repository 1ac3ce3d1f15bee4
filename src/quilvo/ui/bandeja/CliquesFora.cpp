#include "quilvo/ui/bandeja/CliquesFora.h"

#include "quilvo/ui/bandeja/ConexaoX11.h"

#include <QCursor>
#include <QGuiApplication>

#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <cstring>

namespace {

// From the X Input 2 protocol: the request that selects events on a window,
// the raw button press event and the device set meaning every master device.
constexpr uint8_t pedidoSelecionar = 46;
constexpr uint16_t rawButtonPress = 15;
constexpr uint16_t todosOsMestres = 1;

xcb_extension_t extensaoXi = {"XInputExtension", 0};


} // namespace

CliquesFora::CliquesFora(QObject *parent) : QObject(parent) {}

CliquesFora::~CliquesFora() { ligar(false); }

bool CliquesFora::selecionar(bool sim)
{
    xcb_connection_t *c = ConexaoX11::conexao();
    if (!c)
        return false;
    if (m_opcode < 0) {
        const xcb_query_extension_reply_t *ext = xcb_get_extension_data(c, &extensaoXi);
        if (!ext || !ext->present)
            return false;
        m_opcode = ext->major_opcode;
    }
    const xcb_screen_t *tela = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    if (!tela)
        return false;
    // XISelectEvents(root, [{XIAllMasterDevices, mask}]): the header's first
    // four bytes are filled in by xcb.
    struct {
        uint8_t major, minor;
        uint16_t comprimento;
        uint32_t janela;
        uint16_t mascaras;
        uint16_t pad;
        uint16_t dispositivo;
        uint16_t tamanhoDaMascara;
        uint32_t mascara;
    } pedido{};
    pedido.janela = tela->root;
    pedido.mascaras = 1;
    pedido.dispositivo = todosOsMestres;
    pedido.tamanhoDaMascara = 1;
    pedido.mascara = sim ? (1u << rawButtonPress) : 0;
    static_assert(sizeof pedido == 20);
    ConexaoX11::enviar(c, &extensaoXi, pedidoSelecionar, &pedido, sizeof pedido);
    xcb_flush(c);
    return true;
}

bool CliquesFora::ligar(bool sim)
{
    if (sim == m_ligado)
        return true;
    if (!selecionar(sim)) {
        m_ligado = false;
        return false;
    }
    m_ligado = sim;
    if (sim)
        qGuiApp->installNativeEventFilter(this);
    else if (qGuiApp)
        qGuiApp->removeNativeEventFilter(this);
    return true;
}

bool CliquesFora::nativeEventFilter(const QByteArray &tipo, void *mensagem, qintptr *)
{
    if (!m_ligado || tipo != "xcb_generic_event_t")
        return false;
    auto *e = static_cast<xcb_generic_event_t *>(mensagem);
    if ((e->response_type & 0x7f) != XCB_GE_GENERIC)
        return false;
    auto *g = reinterpret_cast<xcb_ge_generic_event_t *>(e);
    if (g->extension != m_opcode || g->event_type != rawButtonPress)
        return false;
    // The raw event's detail is the button: 1 to 3 are clicks, higher ones
    // the wheel.
    uint32_t botao = 0;
    std::memcpy(&botao, reinterpret_cast<const char *>(g) + 16, sizeof botao);
    if (botao >= 1 && botao <= 3)
        emit pressionado(QCursor::pos(), int(botao));
    return false;
}
