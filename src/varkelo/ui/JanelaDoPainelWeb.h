#pragma once
// Varkelo's "--janela-do-painel" mode: the full panel window that Quilvo
// opens (see JanelaDoPainel in Quilvo's core). Quilvo sends one JSON line per
// request on standard input: {"endereco", "cookies": [Set-Cookie forms]} or
// {"fechar": true}. The cookies go into the web profile's cookie store before
// the address loads; one window, 1280 × 860, titled "Painel do Varkelo",
// re-navigated and raised while open. Closing the window (or the end of the
// input) ends the process. Each load that finishes well prints one JSON line on
// standard output: {"evento": "carregada", "endereco", "janela", "titulo",
// "texto"} (the page's visible text, for tests).
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <optional>

class QSocketNotifier;
class QWebEnginePage;
class QWebEngineProfile;
class QWebEngineView;

class JanelaDoPainelWeb : public QObject {
    Q_OBJECT
public:
    explicit JanelaDoPainelWeb(QObject *pai = nullptr);
    // Runs the mode in a fresh application; the process's exit code.
    static int rodar(int &argc, char **argv);

    static constexpr int largura = 1280;
    static constexpr int altura = 860;

    void receber(const QJsonObject &pedido);

private:
    void lerEntrada();
    void mostrar(const QUrl &endereco);
    void relatar(bool ok);

    QWebEngineProfile *m_perfil;
    QPointer<QWebEngineView> m_web;
    // The next window's page, made ahead: the profile's cookie store only
    // takes cookies once a page of the profile exists.
    QPointer<QWebEnginePage> m_proximaPagina;
    bool m_paginaPronta = false;    // its blank page has loaded
    std::optional<QUrl> m_aMostrar; // asked for before that

    QSocketNotifier *m_entrada = nullptr;
    QByteArray m_pendente;
    int m_janelas = 0;    // windows made so far (the serial reported)
    quint64 m_pedido = 0; // the latest request (an older one that finishes late is dropped)
};
