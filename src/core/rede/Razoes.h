#pragma once
// Portuguese reasons for failures of the network and of the JSON parser,
// next to those of the system (files, errno, processes): what a person reads
// instead of Qt's English texts. One function per family.
#include "plataforma/RazoesDoSistema.h"

#include <QJsonParseError>
#include <QNetworkReply>
#include <QString>

namespace Razoes {

// A reply's error: "conexão recusada", "endereço não encontrado", ...
QString deRede(QNetworkReply::NetworkError erro);

// A JSON parse failure, with where in the text it happened.
QString deJson(const QJsonParseError &erro);

} // namespace Razoes
