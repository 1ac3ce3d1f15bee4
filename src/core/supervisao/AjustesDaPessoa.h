#pragma once
// The person's settings as Quilvo holds them while it runs: loaded once from
// AjustesQuilvo (and the token from TokenStore), each setter applying its own
// persistence rule and announcing its own change. A bench run
// (QUILVO_BANCADA_TOKEN) pins the token and the address and stores neither.
// Owned by AppState, which relays every change signal as its own.
#include "core/janela/Secoes.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QUrl>
#include <optional>

class AjustesDaPessoa : public QObject {
    Q_OBJECT

public:
    // Token and address pinned by the environment for automated runs.
    struct Bancada {
        QString token;
        QString url;
    };
    // Computed once per process from QUILVO_BANCADA_TOKEN / QUILVO_BANCADA_URL.
    static const std::optional<Bancada> &bancada();
    static void recalcularBancadaParaTestes();

    // Loads every setting as stored; construction writes none.
    explicit AjustesDaPessoa(QObject *parent = nullptr);

    QString pastaRepo() const { return pastaRepo_; }
    QString baseURLTexto() const { return baseURLTexto_; }
    QString token() const { return token_; }
    bool iniciarServidorAutomaticamente() const { return iniciarServidorAutomaticamente_; }
    bool abrirComSistema() const { return abrirComSistema_; }
    const std::optional<QString> &erroItemDeLogin() const { return erroItemDeLogin_; }
    bool mostrarLuzAtividade() const { return mostrarLuzAtividade_; }
    bool mostrarNotificacoes() const { return mostrarNotificacoes_; }
    QString temaId() const { return temaId_; }
    SecaoPainel secaoPainel() const { return secaoPainel_; }
    Perfil perfil() const { return perfil_; }
    bool tokenProtegido() const { return tokenProtegido_; }
    bool esperandoChaveiro() const { return esperandoChaveiro_; }
    const std::optional<QString> &falhaDoChaveiro() const { return falhaDoChaveiro_; }
    bool paradoPelaPessoa() const { return paradoPelaPessoa_; }

    // The address as typed when it parses as an absolute one, else the
    // default "http://localhost:1440".
    QUrl baseURL() const;

    void setPastaRepo(const QString &v);
    void setBaseURLTexto(const QString &v);
    void setToken(const QString &v);
    void setIniciarServidorAutomaticamente(bool v);
    // Registers or removes the login item; a refusal puts the switch back
    // and keeps the reason in erroItemDeLogin.
    void setAbrirComSistema(bool v);
    void setMostrarLuzAtividade(bool v);
    void setMostrarNotificacoes(bool v);
    void setTemaId(const QString &v);
    void setSecaoPainel(SecaoPainel v);
    void setPerfil(Perfil v);
    void setTokenProtegido(bool v);
    void desistirDoChaveiro();
    void setParadoPelaPessoa(bool v);

    // The program the login item starts: the installed Quilvo (the running
    // app folder's, else the launcher found on PATH), the running program
    // only when nothing is installed.
    static QString lancador();

    // Whether the app that ran before a self-update had the server running;
    // the mark is removed as it is read.
    bool retirarSubidaAposAtualizar();

signals:
    void pastaRepoChanged();
    void baseURLTextoChanged();
    void tokenChanged();
    void iniciarServidorAutomaticamenteChanged();
    void abrirComSistemaChanged();
    void erroItemDeLoginChanged();
    void mostrarLuzAtividadeChanged();
    void mostrarNotificacoesChanged();
    void temaIdChanged();
    void secaoPainelChanged();
    void perfilChanged();
    void tokenProtegidoChanged();
    void chaveiroChanged();
    void paradoPelaPessoaChanged();

private:
    void setChaveiro(bool esperando, const std::optional<QString> &falha);
    // One attempt at moving the token into the keyring; `tentativa` tells it
    // from a later one after the person gave up.
    QCoro::Task<> protegerNoChaveiro(quint64 tentativa);

    QString pastaRepo_;
    QString baseURLTexto_;
    QString token_;
    bool iniciarServidorAutomaticamente_ = true;
    bool abrirComSistema_ = false;
    std::optional<QString> erroItemDeLogin_;
    bool mostrarLuzAtividade_ = true;
    bool mostrarNotificacoes_ = true;
    QString temaId_;
    SecaoPainel secaoPainel_ = SecaoPainel::geral;
    Perfil perfil_ = Perfil::set;
    bool tokenProtegido_ = false;
    bool esperandoChaveiro_ = false;
    std::optional<QString> falhaDoChaveiro_;
    quint64 tentativaDoChaveiro_ = 0;
    bool paradoPelaPessoa_ = false;
};
