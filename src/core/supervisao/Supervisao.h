#pragma once
// The server child's supervision, owned by AppState: starting it or adopting
// a server that already answers, the restart rule (two failed polls with no
// child of ours, or a minute of silence from one that runs), the pause after
// a start that could not happen, and the sign of life that tells a slow
// server from a hung one. AppState's poll tells it what it heard.
#include <QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

class AjustesDaPessoa;
class AtualizadorServidor;
class ServerProcess;

class Supervisao : public QObject {
    Q_OBJECT

public:
    // Asks whether any server answers "netinfo" below an address.
    using Sonda = std::function<QCoro::Task<bool>(QUrl)>;

    // How long our running child may go without answering anything (status,
    // presence or a probe) before it counts as hung and is restarted.
    static constexpr qint64 esperaPorFilhoTravadoMs = 60000;
    // Pause before trying again what failed (a start, the cloud): doubles
    // per failure, capped.
    static constexpr qint64 pausaInicialMs = 30000;
    static constexpr qint64 pausaMaximaMs = 600000;
    static qint64 pausaAposFalhas(int falhas);

    // "Primeira execução precisa de internet…" with its reason.
    static QString textoPrimeiraExecucao(const QString &motivo);

    // `atualizador` keeps the managed folder current; both outlive this.
    Supervisao(AjustesDaPessoa *ajustes, AtualizadorServidor *atualizador, Sonda algumServidorResponde,
               QObject *parent = nullptr);

    ServerProcess *processo() const { return processo_; }
    bool servidorAdotado() const { return servidorAdotado_; }
    bool subindo() const { return subindo_; }
    bool religando() const { return religando_; }
    qint64 falhasSeguidasDeStatus() const { return falhasSeguidasDeStatus_; }
    const std::optional<QDateTime> &ultimaSubidaAutomatica() const { return ultimaSubidaAutomatica_; }
    const std::optional<QDateTime> &ultimoSinalDeVida() const { return ultimoSinalDeVida_; }
    // A cause that keeps the server from running (no package, no folder);
    // failing polls do not replace it with their generic description.
    const std::optional<QString> &motivoSemServidor() const { return motivoSemServidor_; }
    // Whether the folder is the managed installation (asked on every poll;
    // the answer changes only with the folder).
    bool instalacaoGerenciada() const;

    void iniciarServidor();
    // `algumRespondeu`: a status answer is known, so a server we did not
    // start is stopped through its port.
    void pararServidor(bool algumRespondeu);
    // The person's "Iniciar": clears the stop and the pauses left over from
    // failed starts.
    void iniciarServidorAPedido();

    // Anything heard from the server (an HTTP answer of any kind) counts as
    // a sign of life; a child of ours silent for a minute is hung.
    void sinalDeVida();
    void verificarFilhoTravado();
    // A poll got its status: the counts and pauses of failures start over.
    void servidorRespondeu();
    // A poll failed (semResposta: no HTTP answer at all); restarts the
    // server when the rule says so.
    void religarServidorSePrecisar(bool semResposta);
    void registrarFalhaDeSubida(const QString &motivo);
    void esquecerMotivoSemServidor() { motivoSemServidor_.reset(); }
    // Our stopping child gets `esperas` tenths of a second to go, then the port to free.
    QCoro::Task<> esperarFilhoEPorta(int esperas);

signals:
    void servidorAdotadoChanged();
    // What the person should read now about the server (a restart's reason,
    // why it does not start); AppState shows it as its error.
    void aviso(const QString &texto);
    // The restart rule started the server again (our child runs).
    void religado();
    // A start could not happen; `motivo` is the sentence also shown as error.
    void naoSobe(const QString &motivo);

private:
    void setServidorAdotado(bool v);
    void definirMotivoSemServidor(const QString &v);
    QCoro::Task<> religar();
    // aoSubir: what to say once our child really starts (a restart's reason).
    QCoro::Task<> subirOuAdotar(std::optional<QString> aoSubir);
    QCoro::Task<> esperarPortaLivre();
    bool temServerJs() const;

    AjustesDaPessoa *ajustes_;
    AtualizadorServidor *atualizador_;
    Sonda algumServidorResponde_;
    ServerProcess *processo_ = nullptr;
    bool servidorAdotado_ = false;
    bool subindo_ = false;
    bool religando_ = false;
    qint64 falhasSeguidasDeStatus_ = 0;
    std::optional<QDateTime> ultimaSubidaAutomatica_;
    std::optional<QDateTime> ultimoSinalDeVida_;
    std::optional<QString> motivoSemServidor_;
    // A start that could not happen (no folder, no server.js) is tried
    // again only after a pause that doubles, like a failing cloud.
    int falhasDeSubida_ = 0;
    std::optional<QDateTime> subidaDeNovoEm_;
    mutable std::optional<QString> gerenciadaPara_;
    mutable bool gerenciada_ = false;
};
