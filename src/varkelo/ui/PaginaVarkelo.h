#pragma once
// The page host: one QWebEngineView for one origin, with the scripts through
// which the web app talks to the shell, the navigation rules, popups,
// downloads, native panels, printing and the file bridge.
#include "varkelo/ui/Acessibilidade.h"
#include "varkelo/Casa.h"
#include "varkelo/EstadoVarkelo.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QPointer>
#include <QRect>
#include <QSet>
#include <QUrl>
#include <QWebEnginePage>
#include <QWidget>
#include <optional>

#include <QWebEngineView>
class QWebEngineProfile;
class QWebEngineDownloadRequest;
class QWebEngineNewWindowRequest;
class Coordenador;

// The process's one web profile: persistent ("Varkelo"), or off the record
// in workbench mode. Its user agent ends with "VarkeloApp/1.0 Safari/605.1.15".
QWebEngineProfile *perfilVarkelo(bool bancada);

// The page object: navigation decisions and the page's dialogs. It knows the
// trust rule, not its coordinator: a link it sends out is a signal.
class PaginaWeb : public QWebEnginePage
{
    Q_OBJECT
public:
    PaginaWeb(QWebEngineProfile *perfil, const Casa &casa, QObject *parent = nullptr);

    // The refusal of a foreign page's messages is noted once per load.
    bool recusaAnotada = false;

Q_SIGNALS:
    // A link the person followed to an address outside: for the browser.
    void linkDeFora(const QUrl &url);

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType tipo, bool principal) override;
    void javaScriptAlert(const QUrl &origem, const QString &msg) override;
    bool javaScriptConfirm(const QUrl &origem, const QString &msg) override;
    bool javaScriptPrompt(const QUrl &origem, const QString &msg, const QString &padrao, QString *resultado) override;
    QStringList chooseFiles(FileSelectionMode modo, const QStringList &antigos, const QStringList &tipos) override;

private:
    Casa casa_;
};

// Carries the page's messages to the coordinator over the page's channel.
// It holds the coordinator weakly, so the page never keeps it alive; once
// the coordinator is gone, messages are dropped.
class MensageiroFraco : public QObject
{
    Q_OBJECT
public:
    MensageiroFraco(Coordenador *alvo, QWebEnginePage *pagina);
    // `origem` is the sending document's origin as the channel's side of
    // the page reads it, in a world the page's scripts cannot reach.
    Q_INVOKABLE void postar(const QString &nome, const QString &json, const QString &origem);

private:
    QPointer<Coordenador> alvo_;
    QPointer<QWebEnginePage> pagina_;
};

class Coordenador : public QObject
{
    Q_OBJECT
public:
    Coordenador(EstadoVarkelo *estado, const QUrl &origem, QObject *parent = nullptr);
    ~Coordenador() override;

    EstadoVarkelo *estado() const { return estado_; }
    QUrl origem() const { return origem_; }
    QWebEngineView *web() const { return web_; }
    const QList<QPointer<QWidget>> &janelasExtras() const { return janelasExtras_; }

    // Sets up a page (the main one or a popup): channel, scripts, signals.
    void configurar(PaginaWeb *pagina, bool principal);
    void definirWeb(QWebEngineView *web);

    // The trust rule for this page host's origin.
    Casa casa() const { return Casa(origem_); }
    // Whether the page's current document may use the bridges: `Casa`'s rule
    // for the page's address as the engine knows it and the document's
    // `origem`. Sub-frames never reach the bridges: the engine takes channel
    // messages from a page's main frame only.
    bool podeUsarAsPontes(QWebEnginePage *pagina, const QString &origem) const;
    // Drops a message of a page that may not use the bridges, noting it in
    // the diary once per load.
    void recusar(QWebEnginePage *pagina, const QString &origem);
    // A message whose JSON text is longer than its bound, refused before it
    // is decoded; the file bridge still answers, with ok false.
    void grandeDemais(const QString &nome, const QString &json, QWebEnginePage *pagina);

    // Bounds of the bridges. The copy takes files up to 32 MiB (reports and
    // photos), that is Base64 text up to 44,739,244 characters; other
    // messages carry diary lines or state and stay under 64 KiB of JSON.
    static constexpr qint64 maxBytesDaCopia = 32 * 1024 * 1024;
    static constexpr qint64 maxBase64DaCopia = (maxBytesDaCopia + 2) / 3 * 4;
    static constexpr qint64 maxJsonDaMensagem = 64 * 1024;
    static qint64 maxJson(const QString &nome);
    // A diary line of the page: at most 1200 characters after its tag.
    static QString linhaDoDiario(const QString &texto);

    // One message of the page, already decoded from JSON.
    void mensagem(const QString &nome, const QJsonValue &corpo, QWebEnginePage *pagina);
    void receber(const QJsonValue &corpo);
    void imprimir(QWebEnginePage *pagina);
    void arquivo(const QJsonObject &pedido, QWebEnginePage *pagina);

    bool daCasa(const QUrl &url) const { return casa().contem(url); }
    static bool daCasa(const QUrl &url, const QUrl &origem) { return Casa(origem).contem(url); }
    void abrirFora(const QUrl &url);
    // The accessibility script for the desktop's current preferences.
    static QString roteiroDaAcessibilidade();

    // Where a popup goes: the requested frame clamped into the available
    // area of the first screen it touches; absent (stay centred) when it
    // touches none.
    static std::optional<QPoint> posicaoDoPopup(const QRect &pedido, const QList<QRect> &telas);
    // "relatorio.pdf", then "relatorio 2.pdf", "relatorio 3.pdf"... free in
    // `pasta` and not in `reservados`.
    static QString nomeLivre(const QString &pasta, const QString &sugerido, const QSet<QString> &reservados = {});
    // The file the copy action writes, or absent when `nome` would leave the
    // copy folder.
    static std::optional<QString> destinoDaCopia(const QString &pasta, const QString &nome);
    // "Varkelo-copia" in the user's private runtime (or cache) folder.
    static QString pastaDaCopia();
    // Writes `bytes` as the one file of the copy folder and puts it on the
    // clipboard.
    static bool copiar(const QString &nome, const QByteArray &bytes);

    void acompanharAcessibilidade();

Q_SIGNALS:
    // For the workbench follow-ups and tests.
    void navegacaoTerminou(bool ok);
    void respostaDeArquivo(bool ok);
    void mensagemRecusada();

private:
    void aoTerminar(QWebEnginePage *pagina, bool ok);
    void novaJanela(QWebEngineNewWindowRequest &pedido);
    void responderArquivo(const QString &acao, bool ok, QWebEnginePage *pagina);
    void baixar(QWebEngineDownloadRequest *d);
    void permissao(QWebEnginePage *pagina, const QUrl &origem, QWebEnginePage::Feature recurso);
    void seguimentosDaBancada();
    // Runs `js` (one of the scripts that serve only the app's own pages)
    // when the page may use the bridges.
    void rodarEmCasa(PaginaWeb *pagina, const QString &js);
    void acessibilidadeMudou();
    bool eventFilter(QObject *o, QEvent *e) override;

    QPointer<EstadoVarkelo> estado_;
    QUrl origem_;
    QPointer<QWebEngineView> web_;
    QList<QPointer<QWidget>> janelasExtras_;
    QList<QPointer<PaginaWeb>> paginas_;
    QSet<QString> baixando_;
    // Accessibility changes; the connection ends with the coordinator.
    QMetaObject::Connection observadorAcessibilidade_;
};

// The view the main window shows for one origin.
class PaginaVarkelo : public QWidget
{
    Q_OBJECT
public:
    PaginaVarkelo(EstadoVarkelo *estado, const QUrl &origem, QWidget *parent = nullptr);
    ~PaginaVarkelo() override;

    QUrl origem() const { return origem_; }
    QWebEngineView *web() const { return web_; }
    Coordenador *coordenador() const { return coordenador_; }
    // Toggles the page's full-screen class ("em-tela-cheia").
    void contarTelaCheia(bool cheia);

private:
    void atualizar();

    QPointer<EstadoVarkelo> estado_;
    QUrl origem_;
    Coordenador *coordenador_ = nullptr;
    QWebEngineView *web_ = nullptr;
    int recarregarVisto_ = 0;
};
