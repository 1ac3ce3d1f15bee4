#pragma once
// The short texts the overview and the server card derive from the state:
// the access summary, the idle measure and the count words.
#include "core/rede/Modelos.h"

#include <QString>
#include <optional>

namespace Resumos {

// `singular` when n is exactly 1, else `plural`.
QString plural(qint64 n, const QString &singular, const QString &plural);

// The line under the overview's title: what the token reaches.
QString resumoDoAcesso(const std::optional<EscopoDisponivel> &escopo);

// The server card's idle measure (first matching rule wins).
QString textoOcioso(const std::optional<StatusResposta> &status);

// "conexão agora" / "conexões agora" for the server card's count.
QString conexoesAgora(qint64 n);

// The sessions section's subtitle: "N conexão(ões) agora, por onde cada
// pessoa chegou.", N counting every session.
QString subtituloDeSessoes(qint64 n);

// The server card's dot: lit red only when the status says `correndo` true.
bool estaCorrendo(const std::optional<StatusResposta> &status);

} // namespace Resumos
