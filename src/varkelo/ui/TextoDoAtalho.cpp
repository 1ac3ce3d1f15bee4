#include "varkelo/ui/TextoDoAtalho.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>

namespace TextoDoAtalho {

QString de(const QKeySequence &atalho)
{
    if (atalho.isEmpty())
        return {};
    const QKeyCombination c = atalho[0];
    const Qt::KeyboardModifiers m = c.keyboardModifiers();
    QStringList partes;
    // Qt's own words for the modifiers (its catalogue translates them).
    if (m & Qt::ControlModifier)
        partes << QCoreApplication::translate("QShortcut", "Ctrl");
    if (m & Qt::AltModifier)
        partes << QCoreApplication::translate("QShortcut", "Alt");
    if (m & Qt::ShiftModifier)
        partes << QCoreApplication::translate("QShortcut", "Shift");
    if (m & Qt::MetaModifier)
        partes << QStringLiteral("Super");
    partes << QKeySequence(c.key()).toString(QKeySequence::NativeText);
    return partes.join(QLatin1Char('+'));
}

void noMenu(QMenu *menu)
{
    for (QAction *a : menu->actions()) {
        if (QMenu *sub = a->menu())
            noMenu(sub);
        if (a->shortcut().isEmpty())
            continue;
        const QString nome = a->text().section(QLatin1Char('\t'), 0, 0);
        a->setText(nome + QLatin1Char('\t') + de(a->shortcut()));
    }
}

} // namespace TextoDoAtalho
