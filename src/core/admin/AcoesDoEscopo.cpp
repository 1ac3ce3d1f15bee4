/*
 * Holds the scope administration's view state and runs its administrative calls against the
 * server. Each action goes through executar: it marks a key as running, awaits one APIClient call
 * built from AppState's address and token, and on success asks AppState to reload the scope and
 * waits for it. The model, created here with this object as its Qt parent, is rebuilt by remontar
 * on every escopoChanged, so its lists change only from reloaded data. Deleting a project takes
 * two calls: pedirApagar stores the project, then confirmarApagar deletes it.
 */
#include "core/admin/AcoesDoEscopo.h"

#include "core/supervisao/AppState.h"
#include "core/admin/ModeloEscopo.h"

#include <QCoroSignal>
#include <QSet>


AcoesDoEscopo::AcoesDoEscopo(AppState *estado, QObject *pai)
    : QObject(pai), estado_(estado), modelo_(new ModeloEscopo(this))
{
    // Connected before the first remontar, so any later scope, including the one a successful
    // action reloads, rebuilds the model.
    connect(estado, &AppState::escopoChanged, this, &AcoesDoEscopo::remontar);
    // Fills the model at once from whatever scope AppState already holds.
    remontar();
}

void AcoesDoEscopo::remontar()
{
    // Passes the current scope with the mode and the archived switch; with AppState gone the model
    // keeps its last rows.
    if (estado_)
        modelo_->definir(estado_->escopo(), modo_, mostrarArquivados_);
}

QList<ProdutoraOuNucleo> AcoesDoEscopo::produtoras() const
{
    // Empty when AppState or its scope is missing; otherwise the list goes through
    // ModeloEscopo::unicos.
    return estado_ && estado_->escopo() ? ModeloEscopo::unicos(estado_->escopo()->produtoras) : QList<ProdutoraOuNucleo>{};
}

QList<ProdutoraOuNucleo> AcoesDoEscopo::nucleos() const
{
    return estado_ && estado_->escopo() ? ModeloEscopo::unicos(estado_->escopo()->nucleos) : QList<ProdutoraOuNucleo>{};
}

void AcoesDoEscopo::setNovoNucleo(const QString &v)
{
    // Each setter's equality guard keeps a repeated write from emitting its signal and, for mode
    // and archived switch, from rebuilding the model.
    if (novoNucleo_ == v)
        return;
    novoNucleo_ = v;
    emit novoNucleoChanged();
}

void AcoesDoEscopo::setModo(ModoVisualizacao m)
{
    if (modo_ == m)
        return;
    modo_ = m;
    // The model is rebuilt before modoChanged, so a listener reacting to the signal already sees
    // the regrouped rows.
    remontar();
    emit modoChanged();
}

void AcoesDoEscopo::setMostrarArquivados(bool v)
{
    if (mostrarArquivados_ == v)
        return;
    mostrarArquivados_ = v;
    remontar();
    emit mostrarArquivadosChanged();
}

void AcoesDoEscopo::setAcaoEmAndamento(const std::optional<QString> &v)
{
    if (acaoEmAndamento_ == v)
        return;
    acaoEmAndamento_ = v;
    // The model gets the same key so it can mark the matching row while the call runs.
    modelo_->setAcaoEmAndamento(v);
    emit acaoEmAndamentoChanged();
}

void AcoesDoEscopo::setErroLocal(const std::optional<QString> &v)
{
    if (erroLocal_ == v)
        return;
    erroLocal_ = v;
    emit erroLocalChanged();
}

QCoro::Task<> AcoesDoEscopo::executar(QString chave, QString descricao, Acao acao)
{
    // Taken before any co_await: this object may be destroyed while suspended, and self then reads
    // null, which the checks after each await rely on.
    QPointer<AcoesDoEscopo> self(this);
    if (!estado_)
        co_return;
    // A second action started meanwhile takes the mark over.
    setAcaoEmAndamento(chave);
    setErroLocal(std::nullopt);
    // Address and token are read once, so a change to either during the call does not affect this
    // action.
    const APIClient api{estado_->baseURL()};
    const QString token = estado_->token();
    const ResultadoVazio r = co_await acao(api, token);
    // Stops without touching any member if this object or AppState went away during the call.
    if (!self || !estado_)
        co_return;
    if (r.ok()) {
        // The row stays disabled until the reloaded scope is in (bounded: a
        // scope that came back equal announces nothing).
        QPointer<AppState> estado(estado_);
        // Subscribing before carregarEscopo catches an escopoChanged emitted inside that call; the
        // wait ends on the signal or when esperaPelaRecarga runs out, whichever comes first.
        auto recarregado = qCoro(estado.data(), &AppState::escopoChanged, esperaPelaRecarga);
        estado->carregarEscopo(6);
        co_await std::move(recarregado);
        if (!self)
            co_return;
    } else {
        // Example: descricao "arquivar" with failure reason R gives "Falha ao arquivar: R".
        setErroLocal(QStringLiteral("Falha ao ") + descricao + QStringLiteral(": ") + r.falha().descricao());
    }
    // Comparing with chave leaves a newer action's mark in place when this older one finishes
    // first.
    if (acaoEmAndamento_ == chave)
        setAcaoEmAndamento(std::nullopt);
}

QCoro::Task<> AcoesDoEscopo::arquivar(ProjetoResumo p)
{
    // The id is captured by value, so the deferred call does not depend on p; the key marked in
    // progress is the project's id.
    return executar(p.id, QStringLiteral("arquivar"), [id = p.id](APIClient api, QString t) {
        return api.arquivarProjeto(t, id);
    });
}

QCoro::Task<> AcoesDoEscopo::restaurar(ProjetoResumo p)
{
    return executar(p.id, QStringLiteral("restaurar"), [id = p.id](APIClient api, QString t) {
        return api.restaurarProjeto(t, id);
    });
}

QCoro::Task<> AcoesDoEscopo::moverProdutora(ProjetoResumo p, std::optional<QString> produtoraId)
{
    // produtoraId is forwarded as given, std::nullopt included.
    return executar(p.id, QStringLiteral("mudar produtora"), [id = p.id, produtoraId](APIClient api, QString t) {
        return api.atribuirProdutora(t, id, produtoraId);
    });
}

QCoro::Task<> AcoesDoEscopo::moverNucleo(ProjetoResumo p, std::optional<QString> nucleoId)
{
    return executar(p.id, QString::fromUtf8("mudar núcleo"), [id = p.id, nucleoId](APIClient api, QString t) {
        return api.atribuirNucleo(t, id, nucleoId);
    });
}

QCoro::Task<> AcoesDoEscopo::definirNucleoAtivo(QString nucleoId, bool ativo)
{
    // Keyed by the núcleo's id, not a project's.
    return executar(nucleoId, QString::fromUtf8("ativar/desativar núcleo"), [nucleoId, ativo](APIClient api, QString t) {
        return api.definirNucleoAtivo(t, nucleoId, ativo);
    });
}

QCoro::Task<> AcoesDoEscopo::apagarNucleo(QString nucleoId)
{
    return executar(nucleoId, QString::fromUtf8("apagar núcleo"), [nucleoId](APIClient api, QString t) {
        return api.apagarNucleo(t, nucleoId);
    });
}

QCoro::Task<> AcoesDoEscopo::definirProdutoraAtiva(QString produtoraId, bool ativa)
{
    return executar(produtoraId, QStringLiteral("ativar/desativar produtora"),
                    [produtoraId, ativa](APIClient api, QString t) {
                        return api.definirProdutoraAtiva(t, produtoraId, ativa);
                    });
}

QCoro::Task<> AcoesDoEscopo::apagarProdutora(QString produtoraId)
{
    return executar(produtoraId, QStringLiteral("apagar produtora"), [produtoraId](APIClient api, QString t) {
        return api.apagarProdutora(t, produtoraId);
    });
}

void AcoesDoEscopo::pedirApagar(const ProjetoResumo &p)
{
    confirmandoApagar_ = p;
    emit confirmandoApagarChanged();
}

void AcoesDoEscopo::cancelarApagar()
{
    if (!confirmandoApagar_)
        return;
    confirmandoApagar_.reset();
    emit confirmandoApagarChanged();
}

QCoro::Task<> AcoesDoEscopo::confirmarApagar()
{
    // With no pending project, returns a task that completes at once, so callers can always await
    // the result.
    if (!confirmandoApagar_)
        return []() -> QCoro::Task<> { co_return; }();
    // Copied before cancelarApagar resets the optional that holds the project.
    const QString id = confirmandoApagar_->id;
    // The question closes and confirmandoApagarChanged fires before the deletion call starts.
    cancelarApagar();
    return executar(id, QStringLiteral("apagar"), [id](APIClient api, QString t) { return api.apagarProjeto(t, id); });
}

QString AcoesDoEscopo::aparar(const QString &s)
{
    // Only spaces and tabs count as blank: " \tNovo\t" becomes "Novo", while "\nNovo" is returned
    // unchanged.
    auto branco = [](QChar c) { return c == u' ' || c == u'\t'; };
    qsizetype i = 0, f = s.size();
    while (i < f && branco(s[i]))
        ++i;
    // The condition f > i stops this scan where the first one ended, so an all-blank string yields
    // an empty result.
    while (f > i && branco(s[f - 1]))
        --f;
    return s.mid(i, f - i);
}

QCoro::Task<> AcoesDoEscopo::criarNucleo()
{
    QPointer<AcoesDoEscopo> self(this);
    const QString nome = aparar(novoNucleo_);
    // A name made only of spaces and tabs sends nothing; the trimmed name is what reaches the
    // server.
    if (nome.isEmpty() || !estado_)
        co_return;
    // Unlike executar, no key is marked in progress and the reload is requested but not awaited.
    setErroLocal(std::nullopt);
    const APIClient api{estado_->baseURL()};
    const QString token = estado_->token();
    const ResultadoVazio r = co_await api.criarNucleo(token, nome);
    if (!self || !estado_)
        co_return;
    if (r.ok()) {
        // The field is cleared only on success, so a refused name stays for another try.
        setNovoNucleo(QString());
        estado_->carregarEscopo(6);
    } else {
        setErroLocal(QString::fromUtf8("Falha ao criar núcleo: ") + r.falha().descricao());
    }
}

void AcoesDoEscopo::recarregar()
{
    // Requests the same reload as executar and criarNucleo, without waiting for it.
    if (estado_)
        estado_->carregarEscopo(6);
}

QString AcoesDoEscopo::tituloApagar(const ProjetoResumo &p)
{
    // Example: nome "Filme" gives: Apagar "Filme" de vez?
    return QStringLiteral("Apagar \"") + p.nome + QStringLiteral("\" de vez?");
}

QString AcoesDoEscopo::mensagemApagar()
{
    return QString::fromUtf8("Não tem desfazer. Se só quer tirar da lista sem perder nada, arquive em vez de apagar.");
}
