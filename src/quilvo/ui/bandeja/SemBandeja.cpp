#include "quilvo/ui/bandeja/SemBandeja.h"

#include "core/supervisao/AjustesQuilvo.h"
#include "core/supervisao/AppState.h"
#include "quilvo/ui/bandeja/Bandeja.h"
#include "quilvo/ui/componentes/TextoDeFora.h"
#include "quilvo/ui/janela/GerenciadorJanelas.h"

#include <QMessageBox>
#include <QPointer>
#include <QTimer>

#include <memory>

namespace SemBandeja {

QString titulo() { return QString::fromUtf8("Onde está o ícone do Quilvo"); }

QString texto()
{
    return QString::fromUtf8(
        "Este desktop não tem bandeja, então o Quilvo abre nesta janela. Para ter o ícone na barra do GNOME, "
        "instale o pacote gnome-shell-extension-appindicator (sudo apt install "
        "gnome-shell-extension-appindicator), saia e entre de novo na sessão e ative a extensão "
        "“AppIndicator and KStatusNotifierItem Support” no app Extensões.");
}

void vigiar(AppState *estado)
{
    auto instalado = std::make_shared<bool>(false);
    QObject::connect(Bandeja::compartilhado(), &Bandeja::iconeInstalado, Bandeja::compartilhado(),
                     [instalado] { *instalado = true; });
    QPointer<AppState> e(estado);
    QTimer::singleShot(esperaMs, Bandeja::compartilhado(), [instalado, e] {
        if (*instalado || !e)
            return;
        GerenciadorJanelas *g = GerenciadorJanelas::instancia();
        g->abrirConfiguracoes(e);
        AjustesQuilvo ajustes;
        if (ajustes.value(ChaveDeAjuste::avisoSemBandejaDado).toBool())
            return;
        ajustes.setValue(ChaveDeAjuste::avisoSemBandejaDado, true);
        auto *nota = new QMessageBox(QMessageBox::Information, titulo(), texto(), QMessageBox::Ok, g->janela());
        TextoDeFora::simples(nota);
        nota->setAttribute(Qt::WA_DeleteOnClose);
        nota->setObjectName(QStringLiteral("nota-sem-bandeja"));
        nota->open();
    });
}

} // namespace SemBandeja
