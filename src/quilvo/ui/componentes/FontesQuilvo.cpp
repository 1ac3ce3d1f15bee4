#include "quilvo/ui/componentes/FontesQuilvo.h"

#include "ondrel/OndrelFontes.h"

namespace FontesQuilvo {
QFont inter(qreal tamanho, QFont::Weight peso) { return OndrelFontes::fonte(OndrelFontes::inter(), peso, tamanho); }
QFont mono(qreal tamanho, QFont::Weight peso) { return OndrelFontes::fonte(OndrelFontes::mono(), peso, tamanho); }
QFont barlow(qreal tamanho, QFont::Weight peso, qreal espacamento)
{
    return OndrelFontes::fonte(OndrelFontes::barlow(), peso, tamanho, espacamento);
}
} // namespace FontesQuilvo
