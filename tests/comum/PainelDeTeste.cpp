#include "PainelDeTeste.h"

QJsonArray PainelDeTeste::requisicoes()
{
    return controlar(QStringLiteral("requisicoes")).value(QStringLiteral("requisicoes")).toArray();
}

int PainelDeTeste::contagem(const QString &metodo, const QString &caminho)
{
    int n = 0;
    for (const QJsonValue &v : requisicoes()) {
        const QJsonObject o = v.toObject();
        if (o.value(QStringLiteral("metodo")).toString() == metodo
            && o.value(QStringLiteral("caminho")).toString() == caminho)
            ++n;
    }
    return n;
}
