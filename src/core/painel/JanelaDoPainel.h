#pragma once
// Opens the full web dashboard of the panel service, already signed in.
//
// Quilvo never loads the web engine itself: the window lives in a helper
// process (Varkelo's executable in its "--janela-do-painel" mode), started on
// the first `abrir` and ended when the person closes the window. Each `abrir`
// sends the helper one JSON line on its standard input (a pipe only the two
// processes hold) with the address and the panel's session cookies for the
// base address, so cookies never appear on a command line or in an
// environment. The helper puts them into its web profile's cookie store
// before it loads the address, then re-navigates its one window (1280 × 860,
// "Painel do Varkelo") or makes it. Its standard output carries one JSON line
// per finished load (address, window serial, page text), read by tests.
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QUrl>
#include <optional>

class PainelRemoto;

class JanelaDoPainel : public QObject {
    Q_OBJECT
public:
    // `executavel`: the helper program; empty = found as `localizar` says.
    explicit JanelaDoPainel(PainelRemoto *painel, QString executavel = {}, QObject *pai = nullptr);
    ~JanelaDoPainel() override;

    static JanelaDoPainel *compartilhada();

    // The base address, or with `j` its query replaced by the single item
    // j=<janelaDoPainel> (percent-encoded as a query value).
    static QUrl enderecoPara(const QUrl &base, const std::optional<QString> &janelaDoPainel);
    // QUILVO_VARKELO when set, else the installed or carried Varkelo, else
    // "varkelo" beside this executable or on PATH.
    static QString localizar();

    void abrir(const std::optional<QString> &janelaDoPainel = std::nullopt);
    // Closes the window as the person would (the helper then ends).
    void fechar();
    bool aberta() const { return m_processo && m_processo->state() != QProcess::NotRunning; }
    qint64 pid() const { return m_processo ? m_processo->processId() : 0; }
    // Why the window did not open or went away by itself, in Portuguese;
    // kept until the next `abrir`.
    const std::optional<QString> &falha() const { return m_falha; }

signals:
    // A line the helper reported (`evento`: "carregada", with `endereco`,
    // `janela`, `titulo`, `texto`).
    void relato(const QJsonObject &r);
    void fechou();
    // Each `abrir`, with the address asked for.
    void pedida(const QUrl &endereco);
    void falhaMudou();

private:
    void enviar(const QJsonObject &o);
    void lerSaida();
    void setFalha(const std::optional<QString> &f);

    QPointer<PainelRemoto> m_painel;
    QString m_executavel;
    QPointer<QProcess> m_processo;
    QByteArray m_saida;
    std::optional<QString> m_falha;
};
