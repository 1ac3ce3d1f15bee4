#pragma once
// The coordinator of one page host: sets up each page (the main one and its
// popups) with the channel and the scripts through which the web app talks
// to the shell, takes the page's messages past the trust rule and their
// bounds, and answers them (state, diary, printing, the file bridge); opens
// popups, asks for the camera and microphone, and hands downloads to its
// `Baixador`.
#include "varkelo/Casa.h"
#include "varkelo/EstadoVarkelo.h"
#include "varkelo/ui/PaginaWeb.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QPointer>
#include <QRect>
#include <QUrl>
#include <QWebEngineView>
#include <QWidget>
#include <optional>

class Baixador;
class Coordenador;
class QWebEngineNewWindowRequest;

// Carries the page's messages to the coordinator over the page's channel.
// It holds the coordinator weakly, so the page never keeps it alive; once
// the coordinator is gone, messages are dropped.
class MensageiroFraco : public QObject {
    Q_OBJECT
public:
    MensageiroFraco(Coordenador *alvo, QWebEnginePage *pagina);
    // `origem` is the sending document's origin as the channel's side of
    // the page reads it, in a world the page's scripts cannot reach;
    // `quadro` the number that side gave the sending frame (0: the top
    // document).
    Q_INVOKABLE void postar(const QString &nome, const QString &json, const QString &origem, int quadro);

private:
    QPointer<Coordenador> alvo_;
    QPointer<QWebEnginePage> pagina_;
};

class Coordenador : public QObject {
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
    // `origem`. A frame's messages reach the app through the top document's
    // side, with the frame's own origin.
    bool podeUsarAsPontes(QWebEnginePage *pagina, const QString &origem) const;
    // Drops a message of a page that may not use the bridges, noting it in
    // the diary once per load.
    void recusar(QWebEnginePage *pagina, const QString &origem);
    // A message whose JSON text is longer than its bound, refused before it
    // is decoded; the file bridge still answers, with ok false.
    void grandeDemais(const QString &nome, const QString &json, QWebEnginePage *pagina, int quadro = 0);
    // The diary line for a message (or a copy's Base64 text) of `tamanho`
    // characters that passed its bound.
    void anotarGrandeDemais(const QString &nome, qint64 tamanho);

    // Bounds of the messages: file requests carry the copy's Base64 text
    // (PonteDeArquivo::maxBase64DaCopia) plus room for the name; other
    // messages carry diary lines or state and stay under 64 KiB of JSON.
    static constexpr qint64 maxJsonDaMensagem = 64 * 1024;
    static qint64 maxJson(const QString &nome);
    // A diary line of the page: at most 1200 characters after its tag.
    static QString linhaDoDiario(const QString &texto);

    // One message of the page, already decoded from JSON; `quadro` is the
    // sending frame's number (0: the page's top document).
    void mensagem(const QString &nome, const QJsonValue &corpo, QWebEnginePage *pagina, int quadro = 0);
    void receber(const QJsonValue &corpo);
    // Prints the top document, or what frame `quadro` shows (a copy of its
    // document as it is now, in a page of its own that runs no script; its
    // address when the top document may not read it).
    void imprimir(QWebEnginePage *pagina, int quadro = 0);
    // The file bridge; the answer goes to the frame that asked.
    void arquivo(const QJsonObject &pedido, QWebEnginePage *pagina, int quadro = 0);
    // A frame's document past this size is printed from its address: the
    // engine takes a page's text up to 2 MB.
    static constexpr qsizetype maxHtmlDoQuadro = 1536 * 1024;

    bool daCasa(const QUrl &url) const { return casa().contem(url); }
    static bool daCasa(const QUrl &url, const QUrl &origem) { return Casa(origem).contem(url); }
    void abrirFora(const QUrl &url);
    // The accessibility script for the desktop's current preferences.
    static QString roteiroDaAcessibilidade();

    // Where a popup goes: the requested frame clamped into the available
    // area of the first screen it touches; absent (stay centred) when it
    // touches none.
    static std::optional<QPoint> posicaoDoPopup(const QRect &pedido, const QList<QRect> &telas);

    void acompanharAcessibilidade();

Q_SIGNALS:
    // For the workbench follow-ups and tests.
    void navegacaoTerminou(bool ok);
    // The main page's loads: one finished, or one failed (not one that the
    // page or the person cut short); `dominio` and `codigo` are the engine's.
    void principalCarregou();
    void principalFalhou(const QUrl &url, int dominio, int codigo);
    void respostaDeArquivo(bool ok);
    // The view about to be printed, before the print dialog opens.
    void impressaoPedida(QWebEngineView *vista);
    void mensagemRecusada();

private:
    void aoTerminar(QWebEnginePage *pagina, bool ok);
    void novaJanela(QWebEngineNewWindowRequest &pedido);
    void responderArquivo(const QString &acao, bool ok, QWebEnginePage *pagina, int quadro);
    // The print dialog over `janela`; `vista` prints when it is accepted.
    void imprimirVista(QWebEngineView *vista, QWidget *janela, bool sua);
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
    Baixador *baixador_ = nullptr;
    // Accessibility changes; the connection ends with the coordinator.
    QMetaObject::Connection observadorAcessibilidade_;
};
