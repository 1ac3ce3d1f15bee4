#pragma once
// How Varkelo writes a shortcut for a person: modifiers in the order Ctrl,
// Alt, Shift, Super, then the key by the desktop's own name. The logo key is
// Super, as Linux desktops call it (Qt's native text says Meta). The window's
// menu shows shortcuts this way, and "--help" writes them the same.
#include <QKeySequence>
#include <QString>

class QAction;
class QMenu;

namespace TextoDoAtalho {
// The first key combination of `atalho`, in our words ("Ctrl+Super+F").
QString de(const QKeySequence &atalho);
// Every action of `menu` (and of its submenus) that has a shortcut shows it
// in our words: its text becomes its name, a tab, then the shortcut.
void noMenu(QMenu *menu);
} // namespace TextoDoAtalho
