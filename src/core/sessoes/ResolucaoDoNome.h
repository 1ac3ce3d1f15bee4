#pragma once
// Whether this machine's local name answers on the network: the name is
// offered (and drawn as the QR's default) only when someone publishes it.
// Without Avahi the "<host>.local" name leads nowhere, so the views fall back
// to the IP and say why. The look-up runs off the window thread
// (QHostInfo::lookupHost); an mDNS question can take seconds. Answers are kept
// for half a minute, so redraws and polls do not ask again and again.
#include <QDateTime>
#include <QObject>
#include <QString>
#include <optional>

class ResolucaoDoNome : public QObject {
    Q_OBJECT
public:
    enum class Resposta { aindaNaoSei, responde, naoResponde };

    explicit ResolucaoDoNome(QObject *pai = nullptr);

    // Asks about `nome` (a host name, no scheme or port) unless the answer
    // for it is fresh or a question about it is under way. An empty name
    // clears the answer.
    void perguntar(const QString &nome);
    const QString &nome() const { return m_nome; }
    Resposta resposta() const { return m_resposta; }

    static constexpr int validadeMs = 30000;

signals:
    void respostaMudou();

private:
    void definir(Resposta r);

    QString m_nome;
    Resposta m_resposta = Resposta::aindaNaoSei;
    QDateTime m_respondidaEm;
    int m_pergunta = -1; // the look-up under way
};
