#pragma once
// How both apps call the machine they run on, in every text a person reads:
// "este computador" and its forms. One home, so no sentence says it another
// way (masculine, like the sentences built around it expect).
#include <QString>
#include <optional>

namespace EsteComputador {

inline QString computador() { return QStringLiteral("computador"); }
inline QString computadores() { return QStringLiteral("computadores"); }

inline QString este() { return QStringLiteral("este ") + computador(); }
inline QString Este() { return QStringLiteral("Este ") + computador(); }
inline QString neste() { return QStringLiteral("neste ") + computador(); }
inline QString Neste() { return QStringLiteral("Neste ") + computador(); }
inline QString deste() { return QStringLiteral("deste ") + computador(); }

// The machine's own name when it is known, else "este computador".
inline QString nomeOuEste(const std::optional<QString> &nome) { return nome && !nome->isEmpty() ? *nome : este(); }

} // namespace EsteComputador
