#pragma once
// The one client of the panel service (the remote "Painel"): it enters with
// the token this Quilvo keeps, confirms who it entered as, refreshes the
// dashboard's state every 30 s and, for the `admin` role, follows the live
// terminal and the conversation announcements, and holds the AI conversation
// (questions, stopping, notes).
//
// Its HTTP session is `Rede`'s manager and that manager's cookie jar (shared
// by the process); the service knows the session by the cookie its login sets.
// Background work (refresh loop, two live feeds) runs as coroutines that hold
// this object weakly and a cancellable handle; starting one cancels the one it
// replaces, so at most one of each kind runs.
#include "core/comum/TarefaCancelavel.h"
#include "core/painel/LeitorDeLinhas.h"
#include "core/painel/RegistrosDoPainel.h"

#include <QCoroTask>
#include <QDateTime>
#include <QJsonValue>
#include <QList>
#include <QNetworkCookie>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QUrl>
#include <memory>
#include <optional>

struct Situacao {
    enum class Caso { erro, fora, entrando, dentro };
    Caso caso = Caso::fora;
    QString texto; // for `erro`: the sentence shown to the person
    static Situacao erroCom(const QString &t) { return {Caso::erro, t}; }
    bool operator==(const Situacao &o) const { return caso == o.caso && (caso != Caso::erro || texto == o.texto); }
};

class PainelRemoto : public QObject {
    Q_OBJECT
public:
    struct Ritmo {
        int atualizarMs = 30000; // refresh period
        int religarMs = 3000;    // pause before a live feed reconnects
        int vivoMs = 90000;      // `agora` is live this long after its line
    };

    static constexpr int maximoDeLinhas = 400;
    // A live-stream line longer than this is skipped as it arrives (memory
    // stays flat whatever the service sends).
    static constexpr qsizetype maximoPorLinha = LeitorDeLinhas::maximoPorLinha;

    explicit PainelRemoto(QUrl endereco, Ritmo ritmo, QObject *pai = nullptr);
    explicit PainelRemoto(QUrl endereco, QObject *pai = nullptr) : PainelRemoto(std::move(endereco), Ritmo{}, pai) {}
    ~PainelRemoto() override;

    // The process's one instance, on `endereco()`.
    static PainelRemoto *compartilhado();
    // QUILVO_PAINEL_URL when it reads as an absolute URL, else the built-in
    // address; read once per process.
    static QUrl enderecoPadrao();
    static QUrl enderecoDe(const QByteArray &variavel);
    static QUrl enderecoEmbutido() { return QUrl(QStringLiteral("https://painel.varkelo.app")); }

    const QUrl &endereco() const { return m_endereco; }
    // Where a JSON read of `caminho` ("/api/...") goes: resolved against the
    // base address (so at the root of its host); invalid when it cannot be.
    QUrl urlDeLeitura(const QString &caminho) const;
    // Where a change or a live stream ("entrar", "api/ao-vivo") goes: appended
    // to the base address's own path.
    QUrl urlAnexada(const QString &caminho) const;
    // The session cookies the shared jar holds for the base address.
    QList<QNetworkCookie> cookies() const;

    Situacao situacao() const { return m_situacao; }
    QString nome() const { return m_nome; }
    QString papel() const { return m_papel; }
    bool admin() const { return m_papel == QLatin1String("admin"); }
    std::optional<QString> codigo() const { return m_codigo; }
    const QList<PontaDoPainel> &pontas() const { return m_pontas; }
    const QList<PendenciaDoPainel> &pendencias() const { return m_pendencias; }
    const QList<PendenciaDoPainel> &andando() const { return m_andando; }
    const QList<LinhaDoTerminal> &linhas() const { return m_linhas; }
    // How many lines have left the front of `linhas` since the start: the
    // absolute position of linhas()[0] (list models follow the window by it).
    qint64 linhasDescartadas() const { return m_descartadas; }
    std::optional<QDateTime> conferidoEm() const { return m_conferidoEm; }
    std::optional<QString> conversaId() const { return m_conversaId; }
    QString conversaTitulo() const { return m_conversaTitulo; }
    const QList<FalaDaConversa> &falas() const { return m_falas; }
    bool respondendo() const { return m_respondendo; }
    bool enviando() const { return m_enviando; }
    QString recadoDoChat() const { return m_recadoDoChat; }
    std::optional<Agora> agora() const { return m_agora; }

    // Enters the service with `token` (empty: only an earlier session's cookie).
    QCoro::Task<> entrar(QString token);
    // Leaves: stops every background task, tells the service without waiting.
    void sair();

    // The conversation.
    QCoro::Task<> carregarConversa(std::optional<QString> id = std::nullopt);
    QCoro::Task<> perguntar(QString texto);
    void conversaNova();
    void pararDeResponder();
    QCoro::Task<> guardar(FalaDaConversa fala);

    // Merges a batch of terminal lines (new ids appended, at most 400 kept).
    void acrescentar(const QList<LinhaDoTerminal> &novas);

signals:
    void situacaoMudou();
    void quemMudou();         // nome, papel
    void estadoMudou();       // codigo, pontas
    void pendenciasMudaram(); // pendencias, andando
    void conferidoEmMudou();
    // `removidas` lines left the front and `acrescentadas` joined the end.
    void linhasMudaram(int removidas, int acrescentadas);
    void linhasZeradas();
    void agoraMudou();
    void conversaMudou(); // conversaId, conversaTitulo, falas
    void respondendoMudou();
    void enviandoMudou();
    void recadoMudou();

private:
    QCoro::Task<bool> conferirEu();
    void comecar();
    QCoro::Task<> atualizar();
    void ouvirTerminal();
    void ouvirOPainel();
    static QCoro::Task<> laco(QPointer<PainelRemoto> eu, std::shared_ptr<TarefaCancelavel> t);
    static QCoro::Task<> fioDoTerminal(QPointer<PainelRemoto> eu, std::shared_ptr<TarefaCancelavel> t);
    static QCoro::Task<> fioDoPainel(QPointer<PainelRemoto> eu, std::shared_ptr<TarefaCancelavel> t);

    void setSituacao(const Situacao &s);
    void setRespondendo(bool r);
    void setEnviando(bool e);
    void setRecado(const QString &r);
    void setFalas(QList<FalaDaConversa> f);
    void recalcularAgora();
    void pararTarefas();

    QUrl m_endereco;
    Ritmo m_ritmo;
    Situacao m_situacao;
    QString m_nome;
    QString m_papel;
    std::optional<QString> m_codigo;
    QList<PontaDoPainel> m_pontas;
    QList<PendenciaDoPainel> m_pendencias;
    QList<PendenciaDoPainel> m_andando;
    QList<LinhaDoTerminal> m_linhas;
    QSet<qint64> m_ids; // the ids in m_linhas
    qint64 m_descartadas = 0;
    std::optional<QDateTime> m_conferidoEm;
    std::optional<QString> m_conversaId;
    QString m_conversaTitulo;
    QList<FalaDaConversa> m_falas;
    bool m_respondendo = false;
    bool m_enviando = false;
    QString m_recadoDoChat;
    std::optional<Agora> m_agora;
    QTimer m_apagarAgora; // greys `agora` when its line grows old

    std::shared_ptr<TarefaCancelavel> m_laco, m_fio, m_fioDoPainel;
    // Bumped by `sair`: an entry that was under way when the person left
    // must not bring the session back.
    quint64 m_geracao = 0;
};
