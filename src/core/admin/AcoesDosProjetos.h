#pragma once
// What the projects section does, without widgets: its view state (grouping
// mode, archived switch, the project awaiting deletion, the action in
// progress, the last failure, the new núcleo's name) and every
// administrative action. Each action is one POST through `executar`
// followed by a reload of the scope; nothing is changed here in advance, so
// a refused action leaves the lists as they were.
#include "core/rede/APIClient.h"
#include "core/admin/ModeloProjetos.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <chrono>
#include <functional>
#include <optional>

class AppState;

class AcoesDosProjetos : public QObject {
    Q_OBJECT
public:
    // One administrative call, given a client for the current address and the current token.
    using Acao = std::function<QCoro::Task<ResultadoVazio>(APIClient, QString)>;

    explicit AcoesDosProjetos(AppState *estado, QObject *pai = nullptr);

    AppState *estado() const { return estado_; }
    ModeloProjetos *modelo() const { return modelo_; }
    const std::optional<ProjetoResumo> &confirmandoApagar() const { return confirmandoApagar_; }
    const std::optional<QString> &acaoEmAndamento() const { return acaoEmAndamento_; }
    const std::optional<QString> &erroLocal() const { return erroLocal_; }
    QString novoNucleo() const { return novoNucleo_; }
    ModoVisualizacao modo() const { return modo_; }
    bool mostrarArquivados() const { return mostrarArquivados_; }

    void setNovoNucleo(const QString &v);
    void setModo(ModoVisualizacao m);
    void setMostrarArquivados(bool v);

    // The scope's producers and núcleos, first entry of a repeated id only
    // (the "Tags" menu).
    QList<ProdutoraOuNucleo> produtoras() const;
    QList<ProdutoraOuNucleo> nucleos() const;

    // Runs one action: marks `chave` in progress, clears the failure, awaits
    // the call; on success reloads the scope (and waits for it), on failure
    // shows "Falha ao " + descricao + ": " + the reason. Then nothing is in
    // progress.
    QCoro::Task<> executar(QString chave, QString descricao, Acao acao);

    QCoro::Task<> arquivar(ProjetoResumo p);
    QCoro::Task<> restaurar(ProjetoResumo p);
    QCoro::Task<> moverProdutora(ProjetoResumo p, std::optional<QString> produtoraId);
    QCoro::Task<> moverNucleo(ProjetoResumo p, std::optional<QString> nucleoId);
    QCoro::Task<> definirNucleoAtivo(QString nucleoId, bool ativo);
    QCoro::Task<> apagarNucleo(QString nucleoId);
    QCoro::Task<> definirProdutoraAtiva(QString produtoraId, bool ativa);
    QCoro::Task<> apagarProdutora(QString produtoraId);

    // A project is deleted only after confirmation: pedirApagar shows the
    // question, confirmarApagar deletes the project it holds.
    void pedirApagar(const ProjetoResumo &p);
    void cancelarApagar();
    QCoro::Task<> confirmarApagar();

    // "Criar núcleo" is enabled while the name holds more than spaces and tabs.
    bool podeCriarNucleo() const { return !aparar(novoNucleo_).isEmpty(); }
    QCoro::Task<> criarNucleo();
    void recarregar();

    // How long a successful action keeps its row disabled waiting for the reload.
    static constexpr std::chrono::milliseconds esperaPelaRecarga{5000};

    // Spaces and tabs off both ends; line breaks stay.
    static QString aparar(const QString &s);
    // The deletion question.
    static QString tituloApagar(const ProjetoResumo &p);
    static QString mensagemApagar();

signals:
    void confirmandoApagarChanged();
    void acaoEmAndamentoChanged();
    void erroLocalChanged();
    void novoNucleoChanged();
    void modoChanged();
    void mostrarArquivadosChanged();

private:
    void setAcaoEmAndamento(const std::optional<QString> &v);
    void setErroLocal(const std::optional<QString> &v);
    void remontar();

    QPointer<AppState> estado_;
    ModeloProjetos *modelo_;
    std::optional<ProjetoResumo> confirmandoApagar_;
    std::optional<QString> acaoEmAndamento_;
    std::optional<QString> erroLocal_;
    QString novoNucleo_;
    ModoVisualizacao modo_ = ModoVisualizacao::produtora;
    bool mostrarArquivados_ = false;
};
