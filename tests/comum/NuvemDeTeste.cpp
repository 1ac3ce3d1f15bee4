#include "NuvemDeTeste.h"

NuvemDeTeste::NuvemDeTeste(QString fonte) : ServicoDeTeste(QStringLiteral("nuvem/server.js")), fonte_(std::move(fonte))
{}

QStringList NuvemDeTeste::argumentos() const
{
    if (fonte_.isEmpty())
        return {};
    return {QStringLiteral("--fonte"), fonte_};
}

void NuvemDeTeste::apontarAmbiente() const { qputenv("QUILVO_NUVEM_URL", url().toUtf8()); }

int NuvemDeTeste::contagem(const QString &caminho)
{
    return controlar(QStringLiteral("estado")).value(QStringLiteral("contagem")).toObject().value(caminho).toInt();
}
