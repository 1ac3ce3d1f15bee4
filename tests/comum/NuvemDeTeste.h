#pragma once
// The cloud stand-in (servicos/nuvem/server.js) as a child of a test.
#include "ServicoDeTeste.h"

class NuvemDeTeste : public ServicoDeTeste {
public:
    // `fonte`: the folder packed as the server package; empty = the project's
    // stand-in local server (servicos/servidor-local).
    explicit NuvemDeTeste(QString fonte = {});

    // Points QUILVO_NUVEM_URL of this process at the stand-in.
    void apontarAmbiente() const;
    // "preparar" may pack a large package: steering waits up to 2 minutes.
    QJsonObject controlar(const QString &nome, const QJsonObject &corpo = {})
    {
        return ServicoDeTeste::controlar(nome, corpo, 120000);
    }
    // Requests seen on a public path since start or the last "zerar".
    int contagem(const QString &caminho);

protected:
    QStringList argumentos() const override;

private:
    QString fonte_;
};
