#include "core/comum/Resumos.h"

#include <QStringList>

namespace Resumos {

QString plural(qint64 n, const QString &singular, const QString &plural) { return n == 1 ? singular : plural; }

QString resumoDoAcesso(const std::optional<EscopoDisponivel> &escopo)
{
    if (!escopo)
        return QStringLiteral("Entrando…");
    if (escopo->global)
        return QStringLiteral("Admin global — este Quilvo serve a todos os projetos.");
    QStringList partes;
    const qint64 produtoras = escopo->produtoras.size();
    if (produtoras > 0)
        partes << QString::number(produtoras)
                + plural(produtoras, QStringLiteral(" produtora"), QStringLiteral(" produtoras"));
    const qint64 nucleos = escopo->nucleos.size();
    if (nucleos > 0)
        partes << QString::number(nucleos) + plural(nucleos, QStringLiteral(" núcleo"), QStringLiteral(" núcleos"));
    qint64 ativos = 0;
    for (const ProjetoResumo &p : escopo->projetos)
        if (!p.arquivado)
            ++ativos;
    partes << QString::number(ativos)
            + plural(ativos, QStringLiteral(" projeto ativo"), QStringLiteral(" projetos ativos"));
    return QStringLiteral("Seu acesso: ") + partes.join(QStringLiteral(" · "));
}

QString textoOcioso(const std::optional<StatusResposta> &status)
{
    if (!status)
        return QStringLiteral("Servidor fora — nada a interromper.");
    if (!status->ocioso)
        return QStringLiteral("Servidor sem a medida de ocioso (anterior a 2026-10-22).");
    if (*status->ocioso)
        return QStringLiteral("Set parado — nada gravando, nem cronômetro, nem ensaio.");
    if (status->correndo == false)
        return QStringLiteral("Set parado há menos de 30 segundos.");
    return QStringLiteral("Algo está rodando no set agora.");
}

QString conexoesAgora(qint64 n) { return plural(n, QStringLiteral("conexão agora"), QStringLiteral("conexões agora")); }

QString subtituloDeSessoes(qint64 n)
{
    return QString::number(n) + plural(n, QStringLiteral(" conexão"), QStringLiteral(" conexões"))
        + QStringLiteral(" agora, por onde cada pessoa chegou.");
}

bool estaCorrendo(const std::optional<StatusResposta> &status) { return status && status->correndo == true; }

} // namespace Resumos
