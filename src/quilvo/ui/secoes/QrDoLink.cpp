#include "quilvo/ui/secoes/QrDoLink.h"

#include "core/sessoes/LinkDireto.h"

#include <qrencode.h>

namespace QrDoLink {

std::optional<QImage> qr(const QString &texto, int lado)
{
    const QByteArray bytes = texto.toUtf8();
    if (bytes.isEmpty())
        return std::nullopt;
    QRcode *codigo = QRcode_encodeData(int(bytes.size()), reinterpret_cast<const unsigned char *>(bytes.constData()), 0,
                                       QR_ECLEVEL_M);
    if (!codigo)
        return std::nullopt;
    const int modulos = codigo->width;
    const int largura = modulos + 2 * margemEmModulos;
    const int fator = LinkDireto::fatorDeEscala(lado, largura);
    QImage img(largura * fator, largura * fator, QImage::Format_RGB32);
    img.fill(Qt::white);
    const QRgb preto = qRgb(0, 0, 0);
    for (int y = 0; y < modulos; ++y) {
        for (int x = 0; x < modulos; ++x) {
            if (!(codigo->data[y * modulos + x] & 1))
                continue;
            const int px = (x + margemEmModulos) * fator, py = (y + margemEmModulos) * fator;
            for (int dy = 0; dy < fator; ++dy) {
                QRgb *linha = reinterpret_cast<QRgb *>(img.scanLine(py + dy));
                for (int dx = 0; dx < fator; ++dx)
                    linha[px + dx] = preto;
            }
        }
    }
    QRcode_free(codigo);
    return img;
}

} // namespace QrDoLink
