#pragma once
// Quilvo's own updater. Every ten minutes it asks the cloud for
// "/downloads/quilvo.json", downloads the archive of a newer build for this
// processor, checks it (digest, build number inside, signature and manifest),
// stages the new app folder under "VarkeloLocal/atualizacao" and waits: the
// swap happens when nothing runs on the set, or on the person's button, by a
// small script that waits for this process to end, swaps the folders and
// starts the new app. "/downloads/proxima.json" announces the coming build.
#include <QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QUrl>
#include <chrono>
#include <functional>
#include <optional>

struct Etapa {
    enum class Caso { emDia, verificando, baixando, pronta, instalando, semPermissao, falhou };
    Caso caso = Caso::emDia;
    QString texto; // `pronta`/`semPermissao`: the published name; `falhou`: the reason

    bool operator==(const Etapa &) const = default;
};

struct PorVir {
    QString nome;
    QString etapa;
    bool operator==(const PorVir &) const = default;
};

class AtualizadorApp : public QObject {
    Q_OBJECT
public:
    // Where things are; every field left empty takes the running program's
    // own value. Tests point them at throw-away folders.
    struct Opcoes {
        QString pastaDoApp;         // the running app folder (default: the executable's, when it is one)
        QString espera;             // the staging folder (default: <data home>/VarkeloLocal/atualizacao)
        QUrl nuvem;                 // the cloud's base address (default: QUILVO_NUVEM_URL or built in)
        qint64 pid = 0;             // the process the swap ends and waits for (default: this one)
        std::chrono::milliseconds primeiraVerificacao{60000};
        std::chrono::milliseconds intervalo{600000};
    };

    explicit AtualizadorApp(QObject *parent = nullptr);
    AtualizadorApp(Opcoes opcoes, QObject *parent = nullptr);

    // Observable state (every change emits mudou()).
    const Etapa &etapa() const { return etapa_; }
    const std::optional<PorVir> &porVir() const { return porVir_; }
    const std::optional<QDateTime> &ultimaVerificacao() const { return ultimaVerificacao_; }
    // The verified archive of this run, once there is one ("Abrir o instalador").
    const QString &pacoteBaixado() const { return pacoteBaixado_; }

    // The running app's build number (1 when unreadable) and display name.
    qint64 versaoInstalada() const;
    QString nomeInstalado() const;

    // Drops a stale staging folder, then checks after 60 s and every 600 s.
    void iniciar();
    // One check; returns at once while another runs or an update is ready.
    QCoro::Task<> verificar();
    // What the swap needs from the supervisor: whether the server runs now
    // (the new app then starts it again) and a way to stop it before this
    // process ends. Empty members mean there is no server to care for.
    struct ServidorNaTroca {
        std::function<bool()> rodando;
        std::function<void()> parar;
    };
    // The command-line options that bring back what the person has open; the
    // new build is started with them (set by the app: its windows are not
    // the core's).
    void definirArgumentosDaVolta(std::function<QStringList()> f) { argumentosDaVolta_ = std::move(f); }
    // Installs a ready update; does nothing unless the stage is `pronta`.
    void instalar(const ServidorNaTroca &servidor = {});

    // The folder that would be replaced can be written and is not a
    // package-managed or read-only place.
    bool podeEscreverNaPastaDoApp() const;
    // The app lies under /usr: the system's packages bring its updates, so a
    // newer build is only announced (`semPermissao`), never downloaded.
    bool instaladoPeloSistema() const;

    QString pastaDoApp() const;
    QString espera() const;
    QString appEmEspera() const;     // <espera>/Quilvo
    QString arquivoEmEspera() const; // <espera>/Quilvo.tar.gz (the "disk image")
    QString scriptDeTroca() const;   // <espera>/trocar.sh

    // The swap script: the new folder goes into "<parent>/.Quilvo-versoes/",
    // the install path (a symbolic link) is switched to it in one rename,
    // "<install path>.anterior" names the build it replaced, then this
    // process is asked to end and the new build is started through the
    // launcher. Arguments: pid, install path, staged folder, launcher, then
    // the options for the new build. No final line feed.
    static QString textoDoScript();
    // The launcher that started this process (QUILVO_LANCADOR), empty when none.
    static QString lancador();

    // The build number of an app folder, none when unreadable.
    static std::optional<qint64> versaoDoApp(const QString &pasta);

    // How often a ready update was asked to install (seen by tests).
    int pedidosDeInstalacao = 0;

    // For tests of the callers: put the updater in a given stage. A stage put
    // by hand has nothing staged behind it, so `instalar` then only counts.
    void definirEtapa(const Etapa &e)
    {
        etapaPostaAMao_ = true;
        mudarEtapa(e);
    }
    void definirPorVir(const std::optional<PorVir> &p)
    {
        if (porVir_ == p)
            return;
        porVir_ = p;
        emit mudou();
    }
    void definirUltimaVerificacao(const std::optional<QDateTime> &t)
    {
        if (ultimaVerificacao_ == t)
            return;
        ultimaVerificacao_ = t;
        emit mudou();
    }

signals:
    void mudou();

private:
    void mudarEtapa(const Etapa &e);
    void falhar(const QString &texto) { mudarEtapa({Etapa::Caso::falhou, texto}); }
    void agendarVerificacao();
    QCoro::Task<> conferirPorVir(qint64 publicada);
    // Unpacks the archive and copies its app folder into the staging folder;
    // the failure's text, or none.
    QCoro::Task<std::optional<QString>> extrairApp(QString arquivo);
    QUrl urlNuvem(const QString &caminho) const;
    void prontaOuSemPermissao(const QString &nome);

    Opcoes opcoes_;
    Etapa etapa_;
    std::optional<PorVir> porVir_;
    std::optional<QDateTime> ultimaVerificacao_;
    QString pacoteBaixado_;
    QPointer<QTimer> timer_;
    bool trabalhando_ = false;
    bool etapaPostaAMao_ = false;
    std::function<QStringList()> argumentosDaVolta_;
};
