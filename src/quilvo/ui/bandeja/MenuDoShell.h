#pragma once
// GNOME Shell's AppIndicator extension opens an item's exported menu on a
// single primary click (and sends Activate only on a double click), and on a
// secondary click at once. When the menu opens, these tell the two apart (a
// secondary button still held) and close the shell's menu again (an Escape
// typed through the X server's XTEST extension, which reaches the shell's
// menu while it holds the keyboard), so the primary click opens the panel.
// X11 only; elsewhere both answer false and do nothing.
namespace MenuDoShell {
// Whether the secondary (right) mouse button is down now.
bool botaoSecundarioPressionado();
// Closes the shell's open menu. False when XTEST is not there.
bool fechar();
} // namespace MenuDoShell
