#include "core/bandeja/LuzAtividade.h"

#include <QTimer>
#include <algorithm>

LuzAtividade::Aparencia LuzAtividade::aparencia(EstadoIcone e)
{
    switch (e) {
    case EstadoIcone::funcionando: return {Cor::verde, 0.85};
    case EstadoIcone::parado: return {Cor::cinza, 0.55};
    case EstadoIcone::conectando: return {Cor::cinza, 0.45};
    case EstadoIcone::atualizando: return {Cor::azul, 0.85};
    case EstadoIcone::atualizacaoPendente:
    case EstadoIcone::versaoAnunciada: return {Cor::laranja, 0.85};
    }
    return {Cor::cinza, 0.55};
}

int LuzAtividade::duracaoDoBrilhoMs(const std::optional<StatusResposta> &status)
{
    const qint64 conexoes = status ? std::max<qint64>(0, status->conexoes) : 0;
    const qint64 extra = std::min<qint64>(conexoes * brilhoPorConexaoMs, brilhoExtraMaximoMs);
    return brilhoBaseMs + int(extra);
}

LuzAtividade::LuzAtividade(AppState *estado, QObject *parent)
    : QObject(parent),
      estado_(estado),
      aparenciaAtual_(aparencia(estado ? estado->estadoIcone() : EstadoIcone::parado))
{
    if (!estado)
        return;
    connect(estado, &AppState::estadoIconeChanged, this, [this] {
        if (!estado_)
            return;
        const Aparencia nova = aparencia(estado_->estadoIcone());
        if (nova == aparenciaAtual_)
            return;
        aparenciaAtual_ = nova;
        emit aparenciaChanged();
    });
    connect(estado, &AppState::ultimaAtualizacaoChanged, this, [this] { piscar(); });
    // The first sight of the light blinks too (unless stopped).
    QTimer::singleShot(0, this, [this] { piscar(); });
}

void LuzAtividade::piscar()
{
    if (estado_)
        piscar(estado_->estadoIcone(), estado_->status());
}

void LuzAtividade::piscar(EstadoIcone e, const std::optional<StatusResposta> &status)
{
    if (e == EstadoIcone::parado)
        return;
    setBrilhando(true);
    QPointer<LuzAtividade> eu(this);
    QTimer::singleShot(duracaoDoBrilhoMs(status), this, [eu] {
        if (eu)
            eu->setBrilhando(false);
    });
}

void LuzAtividade::setBrilhando(bool b)
{
    if (brilhando_ == b)
        return;
    brilhando_ = b;
    emit brilhandoChanged();
}
