#pragma once
// A stand-in service (plain Node under servicos/) as a child of a test:
// started on a free loopback port, steered through its /__controle/
// endpoints with blocking calls, stopped when the object goes away. The
// cloud and the panel stand-ins build on it.
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>

class ServicoDeTeste {
public:
    // `script`: the service's entry, relative to servicos/ ("nuvem/server.js").
    explicit ServicoDeTeste(QString script);
    virtual ~ServicoDeTeste();
    ServicoDeTeste(const ServicoDeTeste &) = delete;
    ServicoDeTeste &operator=(const ServicoDeTeste &) = delete;

    // Starts node and waits (up to 10 s) for "ouvindo na porta N".
    bool iniciar(const QStringList &extras = {});
    // Ends the process: afterwards connections are refused.
    void parar();
    bool rodando() const;

    quint16 porta() const { return porta_; }
    QString url() const; // http://127.0.0.1:N

    // POST /__controle/<nome> with a JSON body; the answer, or an empty
    // object on failure. Steering has a network manager of its own, so it
    // never queues behind the client's requests under test nor shares their
    // cookies.
    QJsonObject controlar(const QString &nome, const QJsonObject &corpo = {}, int prazoMs = 20000);

    QString saida() const { return saida_; } // what node printed (for failures)

protected:
    // Arguments the service always gets after the port.
    virtual QStringList argumentos() const { return {}; }

private:
    QString script_;
    QProcess processo_;
    quint16 porta_ = 0;
    QString saida_;
};
