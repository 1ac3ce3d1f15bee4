#pragma once
// The QR code of an address: libqrencode, error correction M, the text's
// UTF-8 bytes, scaled by a whole factor so every module is a block of whole
// pixels. Draw it without smoothing.
#include <QImage>
#include <QString>
#include <optional>

namespace QrDoLink {

// Modules of white border the image carries around the code.
constexpr int margemEmModulos = 2;

// The code of `texto` for a side of about `lado` pixels; none when the
// encoder refuses the text (too long, say).
std::optional<QImage> qr(const QString &texto, int lado);

} // namespace QrDoLink
