#pragma once
// This machine's name on the local network, as both apps show and share it:
// the name it publishes over mDNS followed by ".local". Avahi is asked over
// the system D-Bus when it runs (it may have renamed the host to settle a
// clash, "estudio-2"); otherwise the host name's first label is used.
#include <QString>
#include <optional>

namespace NomeLocal {

// "<name>.local"; none when the system gives no name at all.
std::optional<QString> nome();
// The rule for a given host name: its first label plus ".local"; none when
// that label is empty.
std::optional<QString> deNomeDoHost(const QString &host);
// What Avahi publishes (without ".local"); none when Avahi does not answer.
// Answers are remembered for a few seconds: views ask on every redraw.
std::optional<QString> nomeDoAvahi();

} // namespace NomeLocal
