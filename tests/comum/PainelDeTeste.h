#pragma once
// The panel stand-in (servicos/painel/server.js) as a child of a test: started
// on a free loopback port, steered through its /__controle/ endpoints with
// blocking calls, stopped when the object goes away.
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>

class PainelDeTeste {
public:
    PainelDeTeste() = default;
    ~PainelDeTeste();
    PainelDeTeste(const PainelDeTeste &) = delete;
    PainelDeTeste &operator=(const PainelDeTeste &) = delete;

    // Starts node and waits (up to 10 s) for "ouvindo na porta N".
    bool iniciar(const QStringList &extras = {});
    void parar();

    quint16 porta() const { return porta_; }
    QString url() const;   // http://127.0.0.1:N

    // POST /__controle/<nome> with a JSON body; the answer, or an empty
    // object on failure.
    QJsonObject controlar(const QString &nome, const QJsonObject &corpo = {});
    // The requests seen on public paths (metodo, caminho, query, tipo, corpo,
    // comCookie), oldest first.
    QJsonArray requisicoes();
    // How many of them had this method and exactly this path.
    int contagem(const QString &metodo, const QString &caminho);
    static QString tokenAdmin() { return QStringLiteral("token-demo-gestao"); }
    static QString tokenLeitura() { return QStringLiteral("token-demo-set"); }

    QString saida() const { return saida_; }

private:
    QProcess processo_;
    quint16 porta_ = 0;
    QString saida_;
};
