#pragma once
// One request whose whole answer is small enough to hold: the body is taken
// in as it arrives, up to a cap, and every failure comes back as a value
// with its reason in Portuguese.
#include <QByteArray>
#include <QCoroTask>
#include <QNetworkRequest>
#include <QString>
#include <optional>

namespace Rede {

struct Recebido {
    int status = 0;               // the HTTP status; 0 when no answer arrived
    QByteArray corpo;             // the whole body, only with a status
    std::optional<QString> falha; // why no answer arrived (Portuguese)
    bool grandeDemais = false;    // the answer passed the cap and was dropped

    bool chegou() const { return !falha; }
};

// How long the request may take: each silence at most the request's transfer
// time-out, or the whole request at most that long, however steadily a slow
// peer trickles bytes.
enum class Prazo { silencio, total };

// Sends `pedido` (GET, or `verbo` with `corpo`) and keeps at most `limite`
// bytes of the answer: a larger one (by its Content-Length or as it arrives)
// is aborted and fails with grandeDemais. Qt reads ahead only a little, so an
// endless answer never piles up in memory. A reply with no HTTP answer
// (see semResposta) fails with its reason.
QCoro::Task<Recebido> buscar(QNetworkRequest pedido, qint64 limite, QByteArray verbo = "GET", QByteArray corpo = {},
                             Prazo prazo = Prazo::silencio);

} // namespace Rede
