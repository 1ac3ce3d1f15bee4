#include "core/bandeja/RegrasDaBandeja.h"

#include "core/comum/Resumos.h"
#include "plataforma/EsteComputador.h"

#include <algorithm>

namespace RegrasDaBandeja {

QList<Atalho> atalhos(Perfil perfil, const std::optional<EscopoDisponivel> &escopo, bool temStatus)
{
    const Atalho varkelo{QStringLiteral("Varkelo"), Acao::abrirVarkelo, std::nullopt, false, temStatus};
    const Atalho copiar{QStringLiteral("Copiar link"), Acao::copiarLink, std::nullopt, false, true};
    const bool administra = escopo && escopo->administra();
    switch (perfil) {
    case Perfil::set:
        return {{QStringLiteral("Painel"), Acao::abrirSecao, SecaoPainel::geral, true, true}, varkelo, copiar};
    case Perfil::gestao:
        return {{QStringLiteral("Projetos"), Acao::abrirSecao, SecaoPainel::projetos, true, administra},
                {QStringLiteral("Pessoas"), Acao::abrirSecao, SecaoPainel::pessoas, false, administra},
                varkelo};
    case Perfil::tecnico: break;
    }
    return {{QStringLiteral("Diário"), Acao::abrirSecao, SecaoPainel::diario, true, true},
            {QStringLiteral("Rede"), Acao::abrirSecao, SecaoPainel::rede, false, true},
            copiar};
}

int chipsMostrados(qsizetype sessoes) { return int(std::clamp<qsizetype>(sessoes, 0, maximoDeChips)); }

QString excedente(qsizetype sessoes)
{
    return sessoes > maximoDeChips ? QStringLiteral("+%1").arg(sessoes - maximoDeChips) : QString();
}

QString palavraConexoes(qint64 n) { return Resumos::plural(n, QStringLiteral("conexão"), QStringLiteral("conexões")); }

qint64 projetosAtivos(const EscopoDisponivel &escopo)
{
    return std::count_if(escopo.projetos.begin(), escopo.projetos.end(),
                         [](const ProjetoResumo &p) { return !p.arquivado; });
}

QString palavraProjetos(qint64 n)
{
    return Resumos::plural(n, QStringLiteral("projeto ativo"), QStringLiteral("projetos ativos"));
}

bool mostraProjetos(const std::optional<EscopoDisponivel> &escopo) { return escopo && escopo->administra(); }

std::optional<QString> linkParaCopiar(const std::optional<QString> &urlNome, const std::optional<QString> &urlIp)
{
    return urlNome ? urlNome : urlIp;
}

QString ajudaDoCopiar(const std::optional<QString> &urlNome, const std::optional<QString> &urlIp)
{
    return linkParaCopiar(urlNome, urlIp).value_or(QStringLiteral("Sem rede local"));
}

QString nomeNoCabecalho(const std::optional<QString> &nomeLocal) { return EsteComputador::nomeOuEste(nomeLocal); }

ResumoRede resumoRede(const std::optional<StatusResposta> &status)
{
    const QList<QuilvoInfo> quilvos = status && status->quilvos ? *status->quilvos : QList<QuilvoInfo>{};
    for (const QuilvoInfo &q : quilvos) {
        if (q.preferido)
            return {ResumoRede::Caso::preferido, q.rotulo, status->euSou && *status->euSou == q.nodeId};
    }
    if (!quilvos.isEmpty())
        return {ResumoRede::Caso::nenhumEscolhido,
                QString::number(quilvos.size()) + QStringLiteral(" Quilvos, nenhum escolhido ainda."), false};
    return {ResumoRede::Caso::vazio, QStringLiteral("Sem notícia de outros Quilvos."), false};
}

bool rodapeParar(bool temStatus, bool processoRodando) { return temStatus || processoRodando; }

} // namespace RegrasDaBandeja
