#pragma once
// Quilvo's one observable state object: what is known about the local
// server (status, scope, sessions, the poll that asks for them, the cloud
// check and the theme sync) and the self-updater, with the person's settings
// (AjustesDaPessoa) and the server child's supervision (Supervisao) exposed
// through it. Views observe it and call its operations; everything here runs
// on the main thread.
#include "core/rede/Modelos.h"
#include "core/janela/Secoes.h"
#include "core/supervisao/AjustesDaPessoa.h"
#include "core/supervisao/Supervisao.h"

#include <QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class AtualizadorApp;
class AtualizadorServidor;
class ServerProcess;

enum class EstadoIcone { funcionando = 0, parado, conectando, atualizando, atualizacaoPendente, versaoAnunciada };

class AppState : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString pastaRepo READ pastaRepo WRITE setPastaRepo NOTIFY pastaRepoChanged)
    Q_PROPERTY(QString baseURLTexto READ baseURLTexto WRITE setBaseURLTexto NOTIFY baseURLTextoChanged)
    Q_PROPERTY(QString token READ token WRITE setToken NOTIFY tokenChanged)
    Q_PROPERTY(std::optional<StatusResposta> status READ status NOTIFY statusChanged)
    Q_PROPERTY(std::optional<EscopoDisponivel> escopo READ escopo NOTIFY escopoChanged)
    Q_PROPERTY(QList<SessaoPresenca> sessoes READ sessoes NOTIFY sessoesChanged)
    Q_PROPERTY(std::optional<QString> erro READ erro NOTIFY erroChanged)
    Q_PROPERTY(QDateTime ultimaAtualizacao READ ultimaAtualizacao NOTIFY ultimaAtualizacaoChanged)
    Q_PROPERTY(bool iniciarServidorAutomaticamente READ iniciarServidorAutomaticamente WRITE
                   setIniciarServidorAutomaticamente NOTIFY iniciarServidorAutomaticamenteChanged)
    Q_PROPERTY(bool abrirComSistema READ abrirComSistema WRITE setAbrirComSistema NOTIFY abrirComSistemaChanged)
    Q_PROPERTY(bool mostrarLuzAtividade READ mostrarLuzAtividade WRITE setMostrarLuzAtividade NOTIFY
                   mostrarLuzAtividadeChanged)
    Q_PROPERTY(bool mostrarNotificacoes READ mostrarNotificacoes WRITE setMostrarNotificacoes NOTIFY
                   mostrarNotificacoesChanged)
    Q_PROPERTY(QString temaId READ temaId WRITE setTemaId NOTIFY temaIdChanged)
    Q_PROPERTY(SecaoPainel secaoPainel READ secaoPainel WRITE setSecaoPainel NOTIFY secaoPainelChanged)
    Q_PROPERTY(Perfil perfil READ perfil WRITE setPerfil NOTIFY perfilChanged)
    Q_PROPERTY(bool tokenProtegido READ tokenProtegido WRITE setTokenProtegido NOTIFY tokenProtegidoChanged)
    Q_PROPERTY(bool esperandoChaveiro READ esperandoChaveiro NOTIFY chaveiroChanged)
    Q_PROPERTY(std::optional<QString> falhaDoChaveiro READ falhaDoChaveiro NOTIFY chaveiroChanged)
    Q_PROPERTY(bool servidorAdotado READ servidorAdotado NOTIFY servidorAdotadoChanged)
    Q_PROPERTY(bool atualizandoAgora READ atualizandoAgora NOTIFY atualizandoAgoraChanged)
    Q_PROPERTY(bool paradoPelaPessoa READ paradoPelaPessoa NOTIFY paradoPelaPessoaChanged)
    Q_PROPERTY(std::optional<QString> erroItemDeLogin READ erroItemDeLogin NOTIFY erroItemDeLoginChanged)

public:
    // Token and address pinned by the environment for automated runs.
    using Bancada = AjustesDaPessoa::Bancada;
    // Computed once per process from QUILVO_BANCADA_TOKEN / QUILVO_BANCADA_URL.
    static const std::optional<Bancada> &bancada() { return AjustesDaPessoa::bancada(); }
    static void recalcularBancadaParaTestes() { AjustesDaPessoa::recalcularBancadaParaTestes(); }

    // The process's one instance, created on first use.
    static AppState *compartilhado();

    explicit AppState(QObject *parent = nullptr);
    ~AppState() override;

    // The person's settings; the getters and setters below hand over to it.
    AjustesDaPessoa *ajustes() const { return ajustes_; }
    // The server child's supervision: start, adoption, restart rule.
    Supervisao *supervisao() const { return supervisao_; }

    // Fields
    QString pastaRepo() const { return ajustes_->pastaRepo(); }
    QString baseURLTexto() const { return ajustes_->baseURLTexto(); }
    QString token() const { return ajustes_->token(); }
    const std::optional<StatusResposta> &status() const { return status_; }
    const std::optional<EscopoDisponivel> &escopo() const { return escopo_; }
    const QList<SessaoPresenca> &sessoes() const { return sessoes_; }
    const std::optional<QString> &erro() const { return erro_; }
    QDateTime ultimaAtualizacao() const { return ultimaAtualizacao_; }
    bool iniciarServidorAutomaticamente() const { return ajustes_->iniciarServidorAutomaticamente(); }
    bool abrirComSistema() const { return ajustes_->abrirComSistema(); }
    bool mostrarLuzAtividade() const { return ajustes_->mostrarLuzAtividade(); }
    bool mostrarNotificacoes() const { return ajustes_->mostrarNotificacoes(); }
    QString temaId() const { return ajustes_->temaId(); }
    SecaoPainel secaoPainel() const { return ajustes_->secaoPainel(); }
    Perfil perfil() const { return ajustes_->perfil(); }
    // The stored token mode: true only once the token is in the keyring.
    bool tokenProtegido() const { return ajustes_->tokenProtegido(); }
    // Turning protected mode on moves the token into the keyring first, and
    // a locked keyring makes the desktop ask for its password, for as long
    // as the person takes: meanwhile esperandoChaveiro is true. A failure, a
    // cancelled prompt or giving up leaves the mode off with the reason in
    // falhaDoChaveiro, until the person switches again.
    bool esperandoChaveiro() const { return ajustes_->esperandoChaveiro(); }
    const std::optional<QString> &falhaDoChaveiro() const { return ajustes_->falhaDoChaveiro(); }
    bool servidorAdotado() const { return supervisao_->servidorAdotado(); }
    bool atualizandoAgora() const { return atualizandoAgora_; }
    // The person stopped the server ("Parar"): nothing starts it again until
    // the person does, across restarts of Quilvo (kept in the settings).
    bool paradoPelaPessoa() const { return ajustes_->paradoPelaPessoa(); }
    // Why turning the login item on or off failed; stays until the person
    // touches the switch again.
    const std::optional<QString> &erroItemDeLogin() const { return ajustes_->erroItemDeLogin(); }
    // Seconds since the last status answer, while the one asked for is
    // overdue by more than two intervals; none otherwise.
    std::optional<qint64> statusAtrasadoHaSegundos() const;
    bool subindo() const { return supervisao_->subindo(); }
    const std::optional<QString> &buildAnterior() const { return buildAnterior_; }
    qint64 falhasSeguidasDeStatus() const { return supervisao_->falhasSeguidasDeStatus(); }
    const std::optional<QDateTime> &ultimaSubidaAutomatica() const { return supervisao_->ultimaSubidaAutomatica(); }
    QDateTime temaEscolhidoEm() const { return temaEscolhidoEm_; }
    ServerProcess *processo() const { return supervisao_->processo(); }
    AtualizadorApp *atualizadorApp() const { return atualizadorApp_; }
    // Keeps the managed server folder current; one per AppState.
    AtualizadorServidor &atualizadorServidor() const { return *atualizadorServidor_; }
    QTimer *timerStatus() const { return timerStatus_; }

    void setPastaRepo(const QString &v) { ajustes_->setPastaRepo(v); }
    void setBaseURLTexto(const QString &v) { ajustes_->setBaseURLTexto(v); }
    // A new token also drops the answer of any poll still in flight.
    void setToken(const QString &v);
    void setIniciarServidorAutomaticamente(bool v) { ajustes_->setIniciarServidorAutomaticamente(v); }
    void setAbrirComSistema(bool v) { ajustes_->setAbrirComSistema(v); }
    void setMostrarLuzAtividade(bool v) { ajustes_->setMostrarLuzAtividade(v); }
    void setMostrarNotificacoes(bool v) { ajustes_->setMostrarNotificacoes(v); }
    void setTemaId(const QString &v) { ajustes_->setTemaId(v); }
    void setSecaoPainel(SecaoPainel v) { ajustes_->setSecaoPainel(v); }
    void setPerfil(Perfil v) { ajustes_->setPerfil(v); }
    void setTokenProtegido(bool v) { ajustes_->setTokenProtegido(v); }
    // Stops waiting for the keyring; the token stays in the file.
    void desistirDoChaveiro() { ajustes_->desistirDoChaveiro(); }
    void setErro(const std::optional<QString> &v);

    // Derived values. estadoIcone and textoAtividade announce their own
    // changes (estadoIconeChanged, textoAtividadeChanged), only when the
    // value actually changed.
    QUrl baseURL() const;
    EstadoIcone estadoIcone() const;
    std::optional<QString> textoAtividade() const;

    // Operations
    void iniciarServidor() { supervisao_->iniciarServidor(); }
    void pararServidor() { supervisao_->pararServidor(status_.has_value()); }
    // The person's own "Iniciar" and "Parar": the stop holds until the
    // person starts the server again (the restart rule leaves it alone).
    void iniciarServidorAPedido()
    {
        if (!bancada())
            supervisao_->iniciarServidorAPedido();
    }
    void pararServidorAPedido();
    // Swaps in the app update that is ready (nothing happens otherwise); the
    // server stops first and comes back with the new app if it ran.
    void instalarAtualizacaoDoApp();
    void atualizarStatus();
    void iniciarPolling(double intervaloSegundos);
    void carregarEscopo(int tentativasRestantes);
    void escolherTema(const QString &id);
    // Adopts `novo` only when the server accepts it (its scope loads); on a
    // failure nothing here changes and the failure is returned.
    QCoro::Task<std::optional<Falha>> tentarNovoToken(QString novo);
    // Forgets the token, clears what the server told, stops the server.
    void deslogar();
    // Opens the web shell app; until it is installed here, the local web
    // app in the browser.
    void abrirVarkelo();

    // Which theme identifiers exist; the app wires the theme catalogue in.
    // Without one every server theme is ignored.
    void definirCatalogoDeTemas(std::function<bool(const QString &)> contem);

    // "Primeira execução precisa de internet…" with its reason.
    static QString textoPrimeiraExecucao(const QString &motivo) { return Supervisao::textoPrimeiraExecucao(motivo); }

    // The port the server answers on: that of baseURL, else 1440.
    int portaDoServidor() const;

signals:
    void pastaRepoChanged();
    void baseURLTextoChanged();
    void tokenChanged();
    void statusChanged();
    void escopoChanged();
    void sessoesChanged();
    void erroChanged();
    void ultimaAtualizacaoChanged();
    void iniciarServidorAutomaticamenteChanged();
    void abrirComSistemaChanged();
    void mostrarLuzAtividadeChanged();
    void mostrarNotificacoesChanged();
    void temaIdChanged();
    void secaoPainelChanged();
    void perfilChanged();
    void tokenProtegidoChanged();
    void chaveiroChanged();
    void servidorAdotadoChanged();
    void atualizandoAgoraChanged();
    void paradoPelaPessoaChanged();
    void erroItemDeLoginChanged();
    // Fired at each tick while a status answer is overdue, so views can
    // say how old the status they show is.
    void statusAtrasadoChanged();
    void estadoIconeChanged();
    void textoAtividadeChanged();
    // Any change of the self-updater, relayed so views that observe only
    // this object redraw.
    void atualizadorMudou();
    // One status poll ran to its end (presence included); `ok` when the
    // server answered status. The activity light blinks on it.
    void pollConcluido(bool ok);

private:
    void setStatus(const std::optional<StatusResposta> &v);
    void setEscopo(const std::optional<EscopoDisponivel> &v);
    void setSessoes(const QList<SessaoPresenca> &v);
    void setUltimaAtualizacao(const QDateTime &v);
    void setAtualizandoAgora(bool v);
    bool etapaPronta() const;
    void reavaliarDerivados();

    QCoro::Task<> pollar(quint64 geracao);
    // A cheap probe while a status answer is overdue: any answer is a sign
    // of life for the supervision.
    QCoro::Task<> sondarVida();
    void agendarPolling(double intervaloSegundos);
    // Restarts polling at once, keeping the interval last asked for.
    void retomarPolling();
    void pollarSeAindaNao();
    QCoro::Task<> carregarEscopoDoPoll();
    void verificarNuvemEmSegundoPlano(const StatusResposta &s);
    QCoro::Task<> verificarNuvem(std::optional<QString> build, std::optional<QString> buildReal);
    QCoro::Task<> reiniciarComBuildNova(QString mensagem);
    std::optional<QString> descreverFalha(const Falha &f) const;
    QCoro::Task<> primeiroContato(int tentativasRestantes);

    AjustesDaPessoa *ajustes_ = nullptr;
    std::optional<StatusResposta> status_;
    std::optional<EscopoDisponivel> escopo_;
    QList<SessaoPresenca> sessoes_;
    std::optional<QString> erro_;
    QDateTime ultimaAtualizacao_;
    std::optional<QString> buildAnterior_;
    bool atualizandoAgora_ = false;
    Supervisao *supervisao_ = nullptr;
    QPointer<QTimer> timerStatus_;
    AtualizadorApp *atualizadorApp_ = nullptr;
    std::unique_ptr<AtualizadorServidor> atualizadorServidor_;
    QList<QMetaObject::Connection> repasses_;
    QDateTime temaEscolhidoEm_;
    std::function<bool(const QString &)> catalogoContem_;
    EstadoIcone estadoIconeVisto_ = EstadoIcone::parado;
    std::optional<QString> textoAtividadeVisto_;

    // At most one status poll at a time. The status request has the API's
    // 60 s deadline: a slow answer is an answer, not silence.
    bool pollEmVoo_ = false;
    std::chrono::milliseconds prazoDoStatus_ = std::chrono::seconds(60);
    QDateTime pollIniciadoEm_;
    // Bumped when the token changes or the person stops the server: a poll
    // of an older generation is dropped when it returns.
    quint64 geracaoDoPoll_ = 0;
    bool sondandoVida_ = false;
    int intervaloPollingMs_ = 10000;
    // A scope load started by a poll (the first contact gave none).
    bool carregandoEscopo_ = false;
    // The cloud check runs beside the poll, one at a time; a failing cloud
    // is asked again only after a pause that grows with each failure.
    bool verificandoNuvem_ = false;
    int falhasDaNuvem_ = 0;
    std::optional<QDateTime> nuvemDeNovoEm_;
    // A new server build is on disk; the restart waits for an idle set.
    std::optional<QString> buildNovaEsperando_;
    bool reiniciandoParaBuildNova_ = false;

public:
    // How long our running child may go without answering anything (status,
    // presence or a probe) before it counts as hung and is restarted.
    static constexpr qint64 esperaPorFilhoTravadoMs = Supervisao::esperaPorFilhoTravadoMs;
    // Pause before asking a failing cloud again: doubles per failure, capped.
    static constexpr qint64 pausaNuvemInicialMs = Supervisao::pausaInicialMs;
    static constexpr qint64 pausaNuvemMaximaMs = Supervisao::pausaMaximaMs;
    bool pollEmVoo() const { return pollEmVoo_; }
    // The status request's deadline (60 s); tests and benchmarks shorten it.
    void definirPrazoDoStatus(std::chrono::milliseconds prazo) { prazoDoStatus_ = prazo; }
    bool verificandoNuvem() const { return verificandoNuvem_; }
    const std::optional<QDateTime> &ultimoSinalDeVida() const { return supervisao_->ultimoSinalDeVida(); }
    quint64 geracaoDoPoll() const { return geracaoDoPoll_; }
};
