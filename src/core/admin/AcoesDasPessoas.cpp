/*
 * Holds the token-issuing form's state and issues the token through APIClient. setNome and marcar
 * change the name and the selected keys, each emitting its own signal and emitting
 * podeEmitirChanged only when podeEmitir actually flips. bindingPara wraps one key as a getter and
 * setter pair. emitir turns the keys into scope items with itensDe, calls criarToken with the
 * state's base URL and token, and stores either the issued token or the failure's description.
 */
#include "core/admin/AcoesDasPessoas.h"

#include "core/rede/APIClient.h"
#include "core/supervisao/AppState.h"

AcoesDasPessoas::AcoesDasPessoas(AppState *estado, QObject *pai) : QObject(pai), estado_(estado) {}

void AcoesDasPessoas::avisarPodeEmitir(bool antes)
{
    // Callers read podeEmitir before the change, so the signal fires only when the enabled state
    // really flips.
    if (antes != podeEmitir())
        emit podeEmitirChanged();
}

void AcoesDasPessoas::setNome(const QString &v)
{
    if (nome_ == v)
        return;
    const bool antes = podeEmitir();
    nome_ = v;
    emit nomeChanged();
    avisarPodeEmitir(antes);
}

void AcoesDasPessoas::marcar(const QString &chave, bool sim)
{
    // Asking for the state the key is already in changes nothing and emits nothing.
    if (sim == itens_.contains(chave))
        return;
    const bool antes = podeEmitir();
    if (sim)
        itens_.insert(chave);
    else
        itens_.remove(chave);
    emit itensSelecionadosChanged();
    avisarPodeEmitir(antes);
}

AcoesDasPessoas::Binding AcoesDasPessoas::bindingPara(const QString &chave)
{
    // The lambdas hold a QPointer: once the object is gone, ler returns false and escrever does
    // nothing.
    QPointer<AcoesDasPessoas> self(this);
    return {[self, chave] { return self && self->selecionado(chave); },
            [self, chave](bool v) {
                if (self)
                    self->marcar(chave, v);
            }};
}

QList<EscopoItem> AcoesDasPessoas::itensDe(const QSet<QString> &chaves)
{
    QList<EscopoItem> r;
    for (const QString &k : chaves) {
        // The split is at the first colon, so "projeto:a:b" gives tipo "projeto" and id "a:b"; a
        // key with no colon or an unknown tipo is skipped.
        const qsizetype i = k.indexOf(u':');
        if (i < 0)
            continue;
        const QString tipo = k.left(i);
        const QString id = k.mid(i + 1);
        EscopoItem item;
        item.tipo = tipo;
        if (tipo == QLatin1String("produtora"))
            item.produtoraId = id;
        else if (tipo == QLatin1String("nucleo"))
            item.nucleoId = id;
        else if (tipo == QLatin1String("projeto"))
            item.projetoId = id;
        else
            continue;
        r << item;
    }
    return r;
}

void AcoesDasPessoas::setErroLocal(const std::optional<QString> &v)
{
    if (erroLocal_ == v)
        return;
    erroLocal_ = v;
    emit erroLocalChanged();
}

QCoro::Task<> AcoesDasPessoas::emitir()
{
    QPointer<AcoesDasPessoas> self(this);
    if (!estado_)
        co_return;
    const APIClient api{estado_->baseURL()};
    const QString token = estado_->token();
    // Copies are taken before the await, so edits made during the request do not change what was
    // sent.
    const QList<EscopoItem> itens = itensDe(itens_);
    const QString nome = nome_;
    const Resultado<QString> r = co_await api.criarToken(token, nome, itens, false);
    if (!self)
        co_return;
    // A success clears any earlier error; a failure leaves the last issued token in place.
    if (r.ok()) {
        resultado_ = r.valor();
        emit resultadoChanged();
        setErroLocal(std::nullopt);
    } else {
        setErroLocal(r.falha().descricao());
    }
}
