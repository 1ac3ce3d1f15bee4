#pragma once
// One running copy of an app per person: a lock file and a local socket in
// a folder private to the user. The first launch holds the lock and listens;
// a later launch finds the lock held, hands its arguments over the socket
// and ends. A lock left by a killed process (its pid is gone) is taken over.
#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QStringList>
#include <memory>

class InstanciaUnica : public QObject {
    Q_OBJECT
public:
    // `nome` names the private folder and the lock ("Quilvo").
    explicit InstanciaUnica(const QString &nome, QObject *parent = nullptr);
    // The name for `app` and this person: the lock goes with the settings
    // folder, so a copy run with settings of its own (tests, the demo) is
    // another person's ("Quilvo-1a2b3c4d5e6f").
    static QString nomeDaPessoa(const QString &app);
    ~InstanciaUnica() override;

    enum class Papel { primeira, outraRodando, falhou };
    // Takes the lock and listens (primeira), or finds it held (outraRodando).
    // falhou: no private folder or the lock could not be read or written;
    // the caller then runs on its own.
    Papel reivindicar();

    // From a later launch: hands `argumentos` to the running one, trying for
    // up to `esperaMs` (it may still be starting). True once it confirmed.
    bool entregar(const QStringList &argumentos, int esperaMs = 5000);

    QString pasta() const { return m_pasta; }
    QString caminhoDoSoquete() const;

signals:
    // The running copy received a later launch's arguments.
    void argumentosRecebidos(const QStringList &argumentos);

private:
    void receber(QLocalSocket *s);

    QString m_nome;
    QString m_pasta;
    std::unique_ptr<QLockFile> m_trava;
    QLocalServer *m_servidor = nullptr;
};
