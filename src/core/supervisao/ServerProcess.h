#pragma once
// The local server as a child process: starting it (the shipped Node runtime
// or the person's own through "npm start" in their login shell), the
// in-memory log of what it writes, and stopping it, our own child or a server
// adopted through its port.
#include <QObject>
#include <QPointer>
#include <QProcessEnvironment>
#include <QStringList>
#include <QStringView>
#include <memory>
#include <optional>

class QProcess;

class ServerProcess : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool rodando READ rodando NOTIFY rodandoChanged)
    Q_PROPERTY(QStringList log READ log NOTIFY logChanged)
public:
    static constexpr int maxLinhasLog = 200;
    // Seconds between the polite stop and the forced one.
    static constexpr int esperaAntesDeForcar = 3;

    explicit ServerProcess(QObject *parent = nullptr);
    ~ServerProcess() override;

    bool rodando() const { return rodando_; }
    QStringList log() const { return log_; }

    // Starts the child unless one runs; the cause in Portuguese when it
    // cannot (no folder, no server.js, the program would not run).
    std::optional<QString> iniciar(const QString &pastaRepo);
    void parar();
    void pararPelaPorta(int porta);
    void adicionarLog(const QString &texto);

    static std::optional<qint32> pidEscutando(int porta);
    static std::optional<QString> comandoDe(qint32 pid);
    static std::optional<QString> rodarSincrono(const QString &executavel, const QStringList &argumentos);

    // The pid of our running child (leader of its own process group); 0 when none.
    qint64 pidAtual() const;

    // What iniciar runs, decided here and nowhere else: <recursos>/runtime/node
    // "server.js" when that file is executable, otherwise "npm start" through
    // an interactive login shell (/bin/zsh, else $SHELL, else /bin/sh), which
    // reads the person's profile and rc file as a terminal would. When the
    // server folder's start script is a plain `node … server.js` (or there is
    // no package.json beside server.js), a shell that finds node but no npm
    // (Debian's nodejs alone) runs that command itself, as npm would.
    struct Programa {
        QString executavel;
        QStringList argumentos;
        QProcessEnvironment ambiente;
        bool runtimeEmbutido = false;
        // An interactive shell started without a terminal: its job-control
        // warnings are kept out of the log.
        bool shellInterativo = false;
    };
    static Programa programaParaIniciar(const QString &pastaRecursos, const QString &pastaServidor = {});

    // The command npm would run for the server folder's "start" when it can
    // be run without npm: "node server.js" when there is no package.json,
    // the start script itself when it is a plain node command naming
    // server.js (no shell syntax, no other program); none otherwise.
    static std::optional<QString> inicioSemNpm(const QString &pastaServidor);

    // A line an interactive shell writes when it finds no terminal to run
    // jobs on ("bash: no job control in this shell", also in the translation
    // of the locale we share with it, and dash's "can't access tty").
    static bool avisoDeShellSemTerminal(QStringView linha);

    // The first valid pid in `lsof -t` output: one decimal signed 32-bit
    // number per line, white space trimmed, invalid lines skipped.
    static std::optional<qint32> primeiroPid(const QString &saida);

signals:
    void rodandoChanged();
    void logChanged();

private:
    struct Leitura;
    void ler(QProcess *p, const std::shared_ptr<Leitura> &leitura);
    void terminou(QProcess *p, const std::shared_ptr<Leitura> &leitura, int codigo);
    void definirRodando(bool valor);
    void pararGrupoAoSair();
    void dispensarGuarda(const std::shared_ptr<Leitura> &leitura);

    bool rodando_ = false;
    QStringList log_;
    QPointer<QProcess> processo_;
};
