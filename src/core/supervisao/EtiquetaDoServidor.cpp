#include "core/supervisao/EtiquetaDoServidor.h"

#include "core/supervisao/AppState.h"
#include "core/atualizacao/AtualizadorApp.h"
#include "core/supervisao/ServerProcess.h"

Etiqueta etiquetaDoServidor(const AppState &estado)
{
    const AtualizadorApp *app = estado.atualizadorApp();
    switch (estado.estadoIcone()) {
    case EstadoIcone::parado: return {QStringLiteral("Parado · porta 1440"), std::nullopt};
    case EstadoIcone::conectando: return {QStringLiteral("Conectando · porta 1440"), std::nullopt};
    case EstadoIcone::atualizando:
        return {QStringLiteral("Atualizando · ")
                    + (app->etapa().caso == Etapa::Caso::baixando ? QStringLiteral("baixando")
                                                                  : QStringLiteral("servidor")),
                PapelDeCor::azul};
    case EstadoIcone::atualizacaoPendente:
        return {QStringLiteral("No ar · versão nova pronta, troca quando o set parar"), PapelDeCor::laranja};
    case EstadoIcone::versaoAnunciada: {
        const std::optional<PorVir> &p = app->porVir();
        const QString nome = p ? p->nome : QStringLiteral("versão nova");
        const QString onde = (p && p->etapa == QLatin1String("teste")) ? QStringLiteral("no teste")
                                                                       : QStringLiteral("nas checagens finais");
        return {QStringLiteral("No ar · ") + nome + QLatin1Char(' ') + onde, PapelDeCor::laranja};
    }
    case EstadoIcone::funcionando: break;
    }
    QString geracao = QStringLiteral("?");
    if (estado.status()) {
        geracao = estado.status()->build;
        geracao.remove(QStringLiteral("varkelo-v"));
    }
    return {QStringLiteral("No ar · geração ") + geracao, PapelDeCor::verde};
}

EtiquetaDoServidor::EtiquetaDoServidor(AppState *estado, QObject *parent) : QObject(parent), estado_(estado)
{
    if (estado)
        valor_ = etiquetaDoServidor(*estado);
    // Everything the badge reads: the status, the 4-second update flag, the
    // self-updater and whether the child runs.
    connect(estado, &AppState::statusChanged, this, &EtiquetaDoServidor::recalcular);
    connect(estado, &AppState::atualizandoAgoraChanged, this, &EtiquetaDoServidor::recalcular);
    connect(estado, &AppState::atualizadorMudou, this, &EtiquetaDoServidor::recalcular);
    connect(estado->processo(), &ServerProcess::rodandoChanged, this, &EtiquetaDoServidor::recalcular);
    connect(estado, &AppState::paradoPelaPessoaChanged, this, &EtiquetaDoServidor::recalcular);
}

void EtiquetaDoServidor::recalcular()
{
    if (!estado_)
        return;
    Etiqueta nova = etiquetaDoServidor(*estado_);
    if (nova == valor_)
        return;
    valor_ = std::move(nova);
    emit mudou();
}
