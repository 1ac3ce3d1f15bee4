/*
 * Implements the projects section on top of AppState and a ModeloProjetos owned through Qt
 * parenting. The model is rebuilt from AppState's scope, the grouping mode and the archived switch
 * each time any of them changes. Actions run through executar, which keys the running action by a
 * project, núcleo or producer id and forwards that key to the model. Only project rows turn
 * disabled, because ModeloProjetos::emAndamento matches projeto rows alone. After a successful
 * call the action waits up to esperaPelaRecarga (5000 ms) for the reloaded scope before the mark
 * clears.
 */
#include "core/admin/AcoesDosProjetos.h"

#include "core/supervisao/AppState.h"
#include "core/admin/ModeloProjetos.h"

#include <QCoroSignal>
#include <QSet>

AcoesDosProjetos::AcoesDosProjetos(AppState *estado, QObject *pai)
    : QObject(pai),
      estado_(estado),
      modelo_(new ModeloProjetos(this))
{
    // The connection is made before the first build, so the row lists follow every scope AppState
    // announces from now on.
    connect(estado, &AppState::escopoChanged, this, &AcoesDosProjetos::remontar);
    // The model starts with the scope already held, or stays empty when AppState has none.
    remontar();
}

void AcoesDosProjetos::remontar()
{
    // With no scope, ModeloProjetos::definir empties the rows; with AppState gone, nothing is
    // rebuilt.
    if (estado_)
        modelo_->definir(estado_->escopo(), modo_, mostrarArquivados_);
}

QList<ProdutoraOuNucleo> AcoesDosProjetos::produtoras() const
{
    // Repeated ids keep their first entry, in scope order; with no AppState or no scope the list
    // is empty.
    return estado_ && estado_->escopo() ? ModeloProjetos::unicos(estado_->escopo()->produtoras)
                                        : QList<ProdutoraOuNucleo>{};
}

QList<ProdutoraOuNucleo> AcoesDosProjetos::nucleos() const
{
    return estado_ && estado_->escopo() ? ModeloProjetos::unicos(estado_->escopo()->nucleos)
                                        : QList<ProdutoraOuNucleo>{};
}

void AcoesDosProjetos::setNovoNucleo(const QString &v)
{
    // An unchanged value returns early, so novoNucleoChanged fires only on real edits.
    if (novoNucleo_ == v)
        return;
    novoNucleo_ = v;
    emit novoNucleoChanged();
}

void AcoesDosProjetos::setModo(ModoVisualizacao m)
{
    if (modo_ == m)
        return;
    modo_ = m;
    // The rebuild is a full model reset; it runs before modoChanged is emitted.
    remontar();
    emit modoChanged();
}

void AcoesDosProjetos::setMostrarArquivados(bool v)
{
    if (mostrarArquivados_ == v)
        return;
    mostrarArquivados_ = v;
    // Switching archived projects on or off also resets the model, which then keeps or drops
    // archived projects in the groups; the Núcleos section's counts do not change.
    remontar();
    emit mostrarArquivadosChanged();
}

void AcoesDosProjetos::setAcaoEmAndamento(const std::optional<QString> &v)
{
    if (acaoEmAndamento_ == v)
        return;
    acaoEmAndamento_ = v;
    // The model emits dataChanged for the rows of both the old and the new key, so the old row
    // re-enables and the new one disables.
    modelo_->setAcaoEmAndamento(v);
    emit acaoEmAndamentoChanged();
}

void AcoesDosProjetos::setErroLocal(const std::optional<QString> &v)
{
    if (erroLocal_ == v)
        return;
    erroLocal_ = v;
    emit erroLocalChanged();
}

QCoro::Task<> AcoesDosProjetos::executar(QString chave, QString descricao, Acao acao)
{
    // Guards against the object dying during a suspension; every resumption below checks self
    // before using a member.
    QPointer<AcoesDosProjetos> self(this);
    if (!estado_)
        co_return;
    // A second action started meanwhile takes the mark over.
    setAcaoEmAndamento(chave);
    setErroLocal(std::nullopt);
    // Address and token are captured now; the call uses them even if AppState changes them
    // meanwhile.
    const APIClient api{estado_->baseURL()};
    const QString token = estado_->token();
    const ResultadoVazio r = co_await acao(api, token);
    // If AppState is gone the mark is left as it is, since the reload cannot happen.
    if (!self || !estado_)
        co_return;
    if (r.ok()) {
        // The row stays disabled until the reloaded scope is in (bounded: a
        // scope that came back equal announces nothing).
        QPointer<AppState> estado(estado_);
        // The subscription precedes carregarEscopo so a synchronous escopoChanged is not lost; the
        // awaiter yields on the signal or after 5000 ms.
        auto recarregado = qCoro(estado.data(), &AppState::escopoChanged, esperaPelaRecarga);
        estado->carregarEscopo(6);
        co_await std::move(recarregado);
        if (!self)
            co_return;
    } else {
        // Example: descricao "mudar produtora" and failure reason R give "Falha ao mudar
        // produtora: R"; the mark is then cleared at once.
        setErroLocal(QStringLiteral("Falha ao ") + descricao + QStringLiteral(": ") + r.falha().descricao());
    }
    // Only clears the mark this call set: if another action has taken it over, that action's key
    // stays.
    if (acaoEmAndamento_ == chave)
        setAcaoEmAndamento(std::nullopt);
}

QCoro::Task<> AcoesDosProjetos::arquivar(ProjetoResumo p)
{
    // The lambda keeps only the id, so executar's stored action does not depend on the
    // ProjetoResumo passed in.
    return executar(p.id, QStringLiteral("arquivar"),
                    [id = p.id](APIClient api, QString t) { return api.arquivarProjeto(t, id); });
}

QCoro::Task<> AcoesDosProjetos::restaurar(ProjetoResumo p)
{
    return executar(p.id, QStringLiteral("restaurar"),
                    [id = p.id](APIClient api, QString t) { return api.restaurarProjeto(t, id); });
}

QCoro::Task<> AcoesDosProjetos::moverProdutora(ProjetoResumo p, std::optional<QString> produtoraId)
{
    // A std::nullopt produtoraId is passed through to atribuirProdutora as it is.
    return executar(p.id, QStringLiteral("mudar produtora"), [id = p.id, produtoraId](APIClient api, QString t) {
        return api.atribuirProdutora(t, id, produtoraId);
    });
}

QCoro::Task<> AcoesDosProjetos::moverNucleo(ProjetoResumo p, std::optional<QString> nucleoId)
{
    return executar(p.id, QString::fromUtf8("mudar núcleo"),
                    [id = p.id, nucleoId](APIClient api, QString t) { return api.atribuirNucleo(t, id, nucleoId); });
}

QCoro::Task<> AcoesDosProjetos::definirNucleoAtivo(QString nucleoId, bool ativo)
{
    // The key is the núcleo id; the model has no projeto row with that id unless a project shares
    // it, so no project row is disabled.
    return executar(nucleoId, QString::fromUtf8("ativar/desativar núcleo"),
                    [nucleoId, ativo](APIClient api, QString t) { return api.definirNucleoAtivo(t, nucleoId, ativo); });
}

QCoro::Task<> AcoesDosProjetos::apagarNucleo(QString nucleoId)
{
    return executar(nucleoId, QString::fromUtf8("apagar núcleo"),
                    [nucleoId](APIClient api, QString t) { return api.apagarNucleo(t, nucleoId); });
}

QCoro::Task<> AcoesDosProjetos::definirProdutoraAtiva(QString produtoraId, bool ativa)
{
    return executar(
        produtoraId, QStringLiteral("ativar/desativar produtora"),
        [produtoraId, ativa](APIClient api, QString t) { return api.definirProdutoraAtiva(t, produtoraId, ativa); });
}

QCoro::Task<> AcoesDosProjetos::apagarProdutora(QString produtoraId)
{
    return executar(produtoraId, QStringLiteral("apagar produtora"),
                    [produtoraId](APIClient api, QString t) { return api.apagarProdutora(t, produtoraId); });
}

void AcoesDosProjetos::pedirApagar(const ProjetoResumo &p)
{
    // A later request replaces the pending project and still emits the signal.
    confirmandoApagar_ = p;
    emit confirmandoApagarChanged();
}

void AcoesDosProjetos::cancelarApagar()
{
    // Nothing pending means no signal.
    if (!confirmandoApagar_)
        return;
    confirmandoApagar_.reset();
    emit confirmandoApagarChanged();
}

QCoro::Task<> AcoesDosProjetos::confirmarApagar()
{
    // An already finished task stands in when nothing awaits confirmation.
    if (!confirmandoApagar_)
        return []() -> QCoro::Task<> { co_return; }();
    // Taken before cancelarApagar resets the optional, which would otherwise leave nothing to
    // read.
    const QString id = confirmandoApagar_->id;
    cancelarApagar();
    return executar(id, QStringLiteral("apagar"), [id](APIClient api, QString t) { return api.apagarProjeto(t, id); });
}

QString AcoesDosProjetos::aparar(const QString &s)
{
    // Only ' ' and '\t' are stripped; for example "\t a \t" becomes "a", while "a\n" is returned
    // unchanged.
    auto branco = [](QChar c) { return c == u' ' || c == u'\t'; };
    qsizetype i = 0, f = s.size();
    while (i < f && branco(s[i]))
        ++i;
    // The f > i bound makes an all-blank input, such as "  ", return an empty string.
    while (f > i && branco(s[f - 1]))
        --f;
    return s.mid(i, f - i);
}

QCoro::Task<> AcoesDosProjetos::criarNucleo()
{
    QPointer<AcoesDosProjetos> self(this);
    const QString nome = aparar(novoNucleo_);
    // The same trimmed emptiness check as podeCriarNucleo, so a blank name never reaches the
    // server.
    if (nome.isEmpty() || !estado_)
        co_return;
    // No key is marked in progress here, so no row is disabled while the núcleo is created.
    setErroLocal(std::nullopt);
    const APIClient api{estado_->baseURL()};
    const QString token = estado_->token();
    const ResultadoVazio r = co_await api.criarNucleo(token, nome);
    if (!self || !estado_)
        co_return;
    if (r.ok()) {
        // The typed name is cleared only after success; on failure it stays in the field.
        setNovoNucleo(QString());
        // The reload is requested without waiting for the new scope.
        estado_->carregarEscopo(6);
    } else {
        setErroLocal(QString::fromUtf8("Falha ao criar núcleo: ") + r.falha().descricao());
    }
}

void AcoesDosProjetos::recarregar()
{
    // No effect when AppState is gone.
    if (estado_)
        estado_->carregarEscopo(6);
}

QString AcoesDosProjetos::tituloApagar(const ProjetoResumo &p)
{
    // Example: a project named "Curta" gives: Apagar "Curta" de vez?
    return QStringLiteral("Apagar \"") + p.nome + QStringLiteral("\" de vez?");
}

QString AcoesDosProjetos::mensagemApagar()
{
    return QString::fromUtf8("Não tem desfazer. Se só quer tirar da lista sem perder nada, arquive em vez de apagar.");
}
