#pragma once
// The panel stand-in (servicos/painel/server.js) as a child of a test.
#include <QJsonArray>

#include "ServicoDeTeste.h"

class PainelDeTeste : public ServicoDeTeste {
public:
    PainelDeTeste() : ServicoDeTeste(QStringLiteral("painel/server.js")) {}

    // The requests seen on public paths (metodo, caminho, query, tipo, corpo,
    // comCookie, papel of the cookie's session or null), oldest first.
    QJsonArray requisicoes();
    // How many of them had this method and exactly this path.
    int contagem(const QString &metodo, const QString &caminho);
    static QString tokenAdmin() { return QStringLiteral("token-demo-gestao"); }
    static QString tokenLeitura() { return QStringLiteral("token-demo-set"); }
};
