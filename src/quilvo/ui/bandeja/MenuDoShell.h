#pragma once
// GNOME Shell's AppIndicator extension opens an item's exported menu on a
// single primary click (and sends Activate only on a double click), and on a
// secondary click at once. After a primary click this closes the shell's
// menu again (an Escape typed through the X server's XTEST extension, which
// reaches the shell's menu while it holds the keyboard), so that click opens
// the panel instead. X11 only; elsewhere it answers false and does nothing.
namespace MenuDoShell {
// Closes the shell's open menu. False when XTEST is not there.
bool fechar();
} // namespace MenuDoShell
