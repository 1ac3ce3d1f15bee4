#pragma once
// A notification server of the test's own: speaks org.freedesktop.Notifications
// on a connection of its own to the test's private session bus, so its answers
// and signals travel over the bus like a desktop's. It keeps what it was asked
// to show and close.
#include <QDBusConnection>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

class ServidorDeNotificacoes : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct Recebida {
        uint substitui;
        QString titulo;
        QString corpo;
        QStringList acoes;
        QVariantMap dicas;
        uint id;
    };

    static const QString nomeDoServico;
    static const QString caminhoDoServico;

    explicit ServidorDeNotificacoes(QStringList capacidades);
    ~ServidorDeNotificacoes() override;
    // Whether the name was taken on the bus.
    bool registrado() const { return m_registrado; }
    // Sends one of the server's signals (ActionInvoked, NotificationClosed).
    void emitir(const QString &sinal, const QVariantList &argumentos);

    QList<Recebida> recebidas;
    QList<uint> fechadas;
    // The name GetServerInformation gives.
    QString nome = QStringLiteral("Servidor de teste");

public slots:
    QStringList GetCapabilities() { return m_capacidades; }
    uint Notify(const QString &, uint substitui, const QString &, const QString &titulo, const QString &corpo,
                const QStringList &acoes, const QVariantMap &dicas, int);
    void CloseNotification(uint id) { fechadas.append(id); }
    QString GetServerInformation(QString &fabricante, QString &versao, QString &versaoDaEspecificacao)
    {
        fabricante = QStringLiteral("Quilvo");
        versao = QStringLiteral("1");
        versaoDaEspecificacao = QStringLiteral("1.2");
        return nome;
    }

private:
    QStringList m_capacidades;
    QDBusConnection m_conexao;
    bool m_registrado = false;
    uint m_ultimo = 100;
};
