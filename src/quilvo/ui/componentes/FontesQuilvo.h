#pragma once
// The fonts Quilvo's views use, by name, so a size is written once.
#include <QFont>

namespace FontesQuilvo {
QFont inter(qreal tamanho, QFont::Weight peso = QFont::Normal);
QFont mono(qreal tamanho, QFont::Weight peso = QFont::Medium);
QFont barlow(qreal tamanho, QFont::Weight peso = QFont::Bold, qreal espacamento = 0.5);
} // namespace FontesQuilvo
