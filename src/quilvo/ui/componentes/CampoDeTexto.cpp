#include "quilvo/ui/componentes/CampoDeTexto.h"

#include "ondrel/TemaAtual.h"
#include "quilvo/ui/componentes/Estilos.h"

using Estilos::rgba;

CampoDeTexto::CampoDeTexto(const QFont &fonte, QWidget *pai) : QLineEdit(pai)
{
    setFont(fonte);
    setMinimumHeight(28);
    aplicar();
    connect(TemaAtual::instancia(), &TemaAtual::temaMudou, this, [this] { aplicar(); });
}

QString CampoDeTexto::folhaDeEstilo()
{
    const Tema &t = TemaAtual::atual();
    const QColor fundo = t.escuro ? QColor::fromRgbF(0, 0, 0, 0.25f) : QColor::fromRgbF(1, 1, 1, 0.9f);
    return QStringLiteral("QLineEdit { border: 1px solid %1; border-radius: 7px; padding: 3px 8px;"
                          " background: %2; color: %3; selection-background-color: %4; }"
                          " QLineEdit:focus { border: 1px solid %5; }")
        .arg(rgba(t.escuro ? comOpacidade(t.borda, 1.6) : t.borda), rgba(fundo), rgba(t.texto),
             rgba(comOpacidade(t.azul, 0.45)), rgba(t.azul));
}

void CampoDeTexto::aplicar() { setStyleSheet(folhaDeEstilo()); }
