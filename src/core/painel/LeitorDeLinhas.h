#pragma once
// Reads a live answer of the panel service (an event stream) line by line.
// A line may arrive in pieces and a piece may hold many lines; a line longer
// than maximoPorLinha is dropped as it arrives, so memory stays flat whatever
// the peer sends, and a peer that never stops sending lets the event loop
// turn every 256 KiB.
#include "core/comum/TarefaCancelavel.h"
#include "core/rede/Rede.h"

#include <QByteArray>
#include <QCoroTask>
#include <QUrl>
#include <memory>
#include <optional>

class QNetworkReply;

class LeitorDeLinhas {
public:
    static constexpr qsizetype maximoPorLinha = 1024 * 1024;

    // Opens a live stream at `url`; the reply once its head says 200, else
    // nothing. Cancelling `t` aborts it.
    static QCoro::Task<Rede::Resposta> abrir(QUrl url, std::shared_ptr<TarefaCancelavel> t);

    explicit LeitorDeLinhas(QNetworkReply *r) : m_r(r) {}

    // The next whole line without its line end; nothing at the end of the
    // answer, on a failure or when `t` is cancelled (a last unterminated
    // piece is dropped).
    QCoro::Task<std::optional<QByteArray>> proxima(std::shared_ptr<TarefaCancelavel> t);

private:
    QNetworkReply *m_r;
    QByteArray m_buf;
    qsizetype m_inicio = 0;   // start of the pending line in m_buf
    qsizetype m_visto = 0;    // searched for a line end up to here
    bool m_pulando = false;   // inside an overlong line
    qsizetype m_semPausa = 0; // bytes taken in since the last suspension
};
