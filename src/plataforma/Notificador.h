#pragma once
// Desktop notifications: the one client of org.freedesktop.Notifications on
// the session bus, shared by both apps. Nothing here waits: the server's
// capabilities and every notification's id arrive as answers, and a
// notification asked for before the capabilities are known goes out with
// them (and with the server's name). Bodies are plain text: where the server reads markup the text is
// escaped, so a name from elsewhere is never read as a tag or a link.
// A notification has a key: showing one with a key already on screen
// replaces it (the desktop's `replaces_id`) instead of piling up another.
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

class QDBusPendingCallWatcher;

class Notificador : public QObject {
    Q_OBJECT
public:
    struct Acao {
        QString id;
        QString rotulo;
    };
    struct Notificacao {
        // What the notification is about: one on screen per key.
        QString chave;
        QString titulo;
        QString corpo;
        QList<Acao> acoes;
        // Icon name from the icon theme (or a file path); empty: the app's.
        QString icone;
        // Milliseconds on screen; -1 the server's choice, 0 until dismissed.
        int duracaoMs = -1;
    };

    // `nomeDoApp` is shown by the server; `entradaDesktop` names the desktop
    // entry (without ".desktop") the server may take the icon and name from.
    Notificador(QString nomeDoApp, QString entradaDesktop, QObject *parent = nullptr);
    ~Notificador() override;

    // Shows `n` (or replaces the one with its key). Returns at once.
    void mostrar(const Notificacao &n);
    // Closes the one with that key, if the server still shows it.
    void fechar(const QString &chave);

    // Whether a notification server answers on the session bus (known after
    // the first answer; false until then or without a session bus).
    bool servidorPresente() const { return m_presente; }
    // The server's capabilities once known ("actions", "body-markup", ...).
    const QStringList &capacidades() const { return m_capacidades; }
    // The escaping `mostrar` applies to a body for a server that reads
    // markup: the text as shown, never a tag, an entity or a link.
    static QString corpoSemMarcas(const QString &texto);
    // The actions as sent to the server named `servidor` (its
    // GetServerInformation name): id and label pairs. A server that draws
    // the "default" action as a button too (XFCE's) would show two of the
    // same: another action with the default's label is left out there.
    static QStringList acoesPara(const QList<Acao> &acoes, const QString &servidor);

signals:
    // The person chose `acao` (or "default", the click on the notification).
    void acaoEscolhida(const QString &chave, const QString &acao);
    // The notification of `chave` went away (expired, dismissed or closed).
    void fechada(const QString &chave);
    // The server answered for the first time (or was found missing).
    void servidorConhecido(bool presente);
    // A notification could not be shown; `razao` is Portuguese.
    void falhou(const QString &chave, const QString &razao);

private slots:
    void aoAcionar(uint id, const QString &acao);
    void aoFechar(uint id, uint motivo);

private:
    void pedirCapacidades();
    void conhecerServidor();
    void enviar(const Notificacao &n);
    std::optional<QString> chaveDe(uint id) const;

    QString m_nomeDoApp;
    QString m_entradaDesktop;
    bool m_capacidadesConhecidas = false;
    bool m_presente = false;
    QStringList m_capacidades;
    QString m_servidor;
    QList<Notificacao> m_esperando;
    QHash<QString, uint> m_idPorChave;
    // A key's notification sent and not answered yet: a second one for the
    // same key waits for its id, so it replaces it instead of doubling it.
    QHash<QString, std::optional<Notificacao>> m_emVoo;
};
