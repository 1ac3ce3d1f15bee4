/*
 * Connects each web page, whether the main one or a popup, to the app. It registers a web channel
 * in an isolated world, injects the app's scripts and hooks the page's load, crash, window,
 * permission, full-screen and download signals. MensageiroFraco receives every page message and
 * checks its name, the trust rule for the page's address and its size before handing the parsed
 * body to Coordenador::mensagem. That method dispatches to the state and diary, to printing or to
 * the file bridge, and answers go back to the page or frame by script. Popups become extra windows
 * tracked in janelasExtras_ and watched by eventFilter. definirWeb names the main view and starts
 * accessibility tracking, so it must be called for the main-page checks in aoTerminar and the
 * bench follow-ups to work.
 */
#include "varkelo/ui/Coordenador.h"

#include "varkelo/ui/Acessibilidade.h"
#include "varkelo/ui/Baixador.h"
#include "varkelo/ui/MenuDaPagina.h"
#include "varkelo/ui/PonteDeArquivo.h"
#include "varkelo/ui/Roteiros.h"
#include "varkelo/ui/VistaSemCromo.h"

#include <QDesktopServices>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebChannel>
#include <QWebEngineFullScreenRequest>
#include <QWebEngineLoadingInfo>
#include <QWebEngineNewWindowRequest>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace {

// Name under which the accessibility script is inserted, so acessibilidadeMudou can find and
// replace it in each page's collection.
const QString nomeDoRoteiroDeAcessibilidade = QStringLiteral("varkelo-acessibilidade");
// The engine's code for a load cut short by another navigation or a stop.
constexpr int erroInterrompido = -3;

QWebEngineScript roteiro(const QString &nome, const QString &fonte, bool todosOsQuadros,
                         quint32 mundo = QWebEngineScript::MainWorld)
{
    QWebEngineScript s;
    s.setName(nome);
    s.setSourceCode(fonte);
    s.setInjectionPoint(QWebEngineScript::DocumentCreation);
    s.setWorldId(mundo);
    s.setRunsOnSubFrames(todosOsQuadros);
    return s;
}

// Turns a runJavaScript result into diary text. Invalid or null becomes "nil", maps and lists
// become compact JSON, and anything else goes through toString, so a number 3 gives "3".
QString textoDoResultado(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return QStringLiteral("nil");
    if (v.typeId() == QMetaType::QVariantMap || v.typeId() == QMetaType::QVariantList)
        return QString::fromUtf8(QJsonDocument::fromVariant(v).toJson(QJsonDocument::Compact));
    return v.toString();
}

} // namespace

// --- the page's channel ----------------------------------------------------

MensageiroFraco::MensageiroFraco(Coordenador *alvo, QWebEnginePage *pagina)
    : QObject(pagina),
      alvo_(alvo),
      pagina_(pagina)
{}

// The checks run in a fixed order: strip the size prefix, drop unknown names, apply the trust
// rule, apply the size bound, then parse. A refused or oversized message is never parsed.
void MensageiroFraco::postar(const QString &nomeRecebido, const QString &json, const QString &origem, int quadro)
{
    if (!alvo_ || !pagina_)
        return; // the coordinator is gone: the message is dropped
    // The page's side stands in a message too large for the app by its size.
    const bool grande = nomeRecebido.startsWith(Roteiros::prefixoGrandeDemais());
    // The handler lookup below uses the name with the prefix removed.
    const QString nome = grande ? nomeRecebido.mid(Roteiros::prefixoGrandeDemais().size()) : nomeRecebido;
    // An unknown name is dropped before the trust rule is applied, so it never produces a refusal
    // note.
    if (!Roteiros::manipuladores().contains(nome))
        return;
    // The page's address as the engine knows it, checked as each message
    // arrives: a page cannot forge it, and a window sent elsewhere by a
    // script or a redirect loses the bridges with its first foreign load.
    if (!alvo_->podeUsarAsPontes(pagina_, origem)) {
        alvo_->recusar(pagina_, origem);
        return;
    }
    // The size is counted in QString units and compared with the bound for that handler; only
    // varkeloArquivo gets the larger file bound.
    if (json.size() > Coordenador::maxJson(nome)) {
        alvo_->grandeDemais(nome, json, pagina_, quadro);
        return;
    }
    // A prefixed message carries only a size under "grandeDemais". A missing or non-numeric value
    // reads as 0.
    if (grande) {
        const qint64 tamanho = QJsonDocument::fromJson(json.toUtf8())
                                   .object()
                                   .value(QStringLiteral("grandeDemais"))
                                   .toDouble();
        alvo_->anotarGrandeDemais(nome, tamanho);
        return;
    }
    // Objects (file requests among them) are read as they are; other values
    // go inside an array. The UTF-8 copy is gone before the message is acted on.
    QJsonValue corpo;
    {
        // Any message starting with '{' must parse as an object. Other text is wrapped in brackets
        // so a bare scalar parses: "abc" with its quotes becomes ["abc"], whose first element is
        // the string.
        const bool objeto = json.startsWith(QLatin1Char('{'));
        const QJsonDocument doc =
            QJsonDocument::fromJson(objeto ? json.toUtf8() : QByteArray("[" + json.toUtf8() + "]"));
        // Bad JSON, or an object prefix that does not parse as an object, drops the message
        // without a note.
        if (objeto ? !doc.isObject() : !doc.isArray())
            return;
        corpo = objeto ? QJsonValue(doc.object()) : doc.array().first();
    }
    // The page and frame travel with the body so answers reach the frame that asked.
    alvo_->mensagem(nome, corpo, pagina_, quadro);
}

// --- coordinator -----------------------------------------------------------

Coordenador::Coordenador(EstadoVarkelo *estado, const QUrl &origem, QObject *parent)
    : QObject(parent),
      estado_(estado),
      origem_(origem),
      baixador_(new Baixador(estado, this))
{}

// Extra windows still open are deleted later; the QPointer skips any already destroyed.
Coordenador::~Coordenador()
{
    for (const QPointer<QWidget> &j : std::as_const(janelasExtras_))
        if (j)
            j->deleteLater();
}

// Built from the current accessibility values at each call, so every caller gets fresh values.
QString Coordenador::roteiroDaAcessibilidade() { return Roteiros::acessibilidade(Acessibilidade::agora()); }

// Each page is kept in paginas_ so later accessibility changes can reach it. Pages added here are
// never removed; the QPointer entries just go null.
void Coordenador::configurar(PaginaWeb *pagina, bool principal)
{
    paginas_.append(pagina);
    pagina->setBackgroundColor(Qt::transparent);
    QWebEngineSettings *s = pagina->settings();
    s->setAttribute(QWebEngineSettings::FullScreenSupportEnabled, true);
    s->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, true);
    s->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, true);
    // The main window shows its own screen for a failed load.
    s->setAttribute(QWebEngineSettings::ErrorPageEnabled, !principal);

    // The channel is a child of the page, and so is the messenger, so both go with it.
    auto *canal = new QWebChannel(pagina);
    canal->registerObject(Roteiros::nomeDaPonte(), new MensageiroFraco(this, pagina));
    // The channel lives in a world of its own: the page's scripts never see
    // its transport, only the handlers the shim gives them, and every message
    // passes the bounds on the way.
    pagina->setWebChannel(canal, QWebEngineScript::ApplicationWorld);

    QWebEngineScriptCollection &c = pagina->scripts();
    // The channel shim gets both bounds: the larger file bound and the general message bound. It
    // runs in every frame of the isolated world.
    c.insert(roteiro(QStringLiteral("varkelo-canal"),
                     Roteiros::canal(maxJson(QStringLiteral("varkeloArquivo")), maxJsonDaMensagem), true,
                     QWebEngineScript::ApplicationWorld));
    // The bridge runs in the page's main world with the Base64 bound of a copy.
    c.insert(roteiro(QStringLiteral("varkelo-ponte"), Roteiros::ponte(PonteDeArquivo::maxBase64DaCopia), true));
    // The other scripts serve the app's own pages only.
    const QString dominio = EstadoVarkelo::dominioDaNuvem();
    // Given the app's origin and the cloud domain.
    c.insert(roteiro(QStringLiteral("varkelo-janela-de-fora"), Roteiros::janelaDeFora(origem_, dominio), true));
    // soEmCasa wraps each script with the app's origin and domain.
    c.insert(roteiro(QStringLiteral("varkelo-diario"), Roteiros::soEmCasa(Roteiros::diario(), origem_, dominio), true));
    c.insert(
        roteiro(QStringLiteral("varkelo-imprimir"), Roteiros::soEmCasa(Roteiros::imprimir(), origem_, dominio), true));
    c.insert(
        roteiro(nomeDoRoteiroDeAcessibilidade, Roteiros::soEmCasa(roteiroDaAcessibilidade(), origem_, dominio), true));
    // The token script needs a state, a token and a script from Roteiros::token. It runs in the
    // top frame only.
    if (estado_) {
        if (const std::optional<QString> t = estado_->tokenDoQuilvo())
            if (const std::optional<QString> r = Roteiros::token(origem_, *t))
                c.insert(roteiro(QStringLiteral("varkelo-token"), *r, false));
    }

    // The lambdas hold a QPointer so a deleted page is skipped instead of touched.
    QPointer<PaginaWeb> p(pagina);
    connect(pagina, &PaginaWeb::linkDeFora, this, &Coordenador::abrirFora);
    // Resetting the flag at each load start lets recusar note at most one refusal per page per
    // load.
    connect(pagina, &QWebEnginePage::loadStarted, this, [p] {
        if (p)
            p->recusaAnotada = false;
    });
    connect(pagina, &QWebEnginePage::loadFinished, this, [this, p](bool ok) { aoTerminar(p, ok); });
    if (principal) {
        // Main page only. A load cut short by another navigation or a stop (erroInterrompido) is
        // not reported as a failure; every other failure carries its URL, domain and code.
        connect(pagina, &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo &i) {
            if (i.status() == QWebEngineLoadingInfo::LoadSucceededStatus)
                Q_EMIT principalCarregou();
            else if (i.status() == QWebEngineLoadingInfo::LoadFailedStatus && i.errorCode() != erroInterrompido)
                Q_EMIT principalFalhou(i.url(), int(i.errorDomain()), i.errorCode());
        });
    }
    // The reload is queued to the next event-loop turn and dropped if the page is gone by then.
    connect(pagina, &QWebEnginePage::renderProcessTerminated, this, [p](auto, int) {
        // A crashed renderer is answered with a reload, without a word.
        QTimer::singleShot(0, p, [p] {
            if (p)
                p->triggerAction(QWebEnginePage::Reload);
        });
    });
    connect(pagina, &QWebEnginePage::newWindowRequested, this,
            [this](QWebEngineNewWindowRequest &r) { novaJanela(r); });
    connect(pagina, &QWebEnginePage::featurePermissionRequested, this,
            [this, p](const QUrl &o, QWebEnginePage::Feature f) { permissao(p, o, f); });
    // Every full-screen request is accepted; the window only toggles when the page has one.
    connect(pagina, &QWebEnginePage::fullScreenRequested, this, [p](QWebEngineFullScreenRequest r) {
        r.accept();
        if (QWidget *j = PaginaWeb::janelaDe(p)) {
            if (r.toggleOn())
                VistaSemCromo::entrarEmTelaCheia(j);
            else
                VistaSemCromo::sairDaTelaCheia(j);
        }
    });
    // A script's window.close() on a popup: the window is taken off the list and loses its filter
    // before close(), so eventFilter does not handle it a second time.
    if (!principal) {
        connect(pagina, &QWebEnginePage::windowCloseRequested, this, [this, p] {
            QWidget *j = PaginaWeb::janelaDe(p);
            if (!j)
                return;
            // A window not in janelasExtras_ is left alone.
            for (int i = 0; i < janelasExtras_.size(); ++i) {
                if (janelasExtras_[i] == j) {
                    janelasExtras_.removeAt(i);
                    j->removeEventFilter(this);
                    if (j->isVisible())
                        j->close();
                    j->deleteLater();
                    return;
                }
            }
        });
    }
    // Each configured page connects to its own profile. UniqueConnection keeps one connection per
    // profile, so pages sharing a profile do not handle a download twice.
    connect(pagina->profile(), &QWebEngineProfile::downloadRequested, baixador_, &Baixador::baixar,
            Qt::UniqueConnection);
}

// web_ is the main view. aoTerminar and the bench follow-ups compare pages against its page.
void Coordenador::definirWeb(QWebEngineView *web)
{
    web_ = web;
    // Safe to repeat: the tracking connects only once.
    acompanharAcessibilidade();
}

// Names not listed here are ignored. A varkeloArquivo body that is not an object goes to the diary
// path like varkelo.
void Coordenador::mensagem(const QString &nome, const QJsonValue &corpo, QWebEnginePage *pagina, int quadro)
{
    if (nome == QLatin1String("varkelo") || nome == QLatin1String("varkeloDiario")) {
        receber(corpo);
    } else if (nome == QLatin1String("varkeloImprimir")) {
        imprimir(pagina, quadro);
    } else if (nome == QLatin1String("varkeloArquivo")) {
        if (corpo.isObject())
            arquivo(corpo.toObject(), pagina, quadro);
        else
            receber(corpo);
    }
}

// Objects go into the state as maps and strings become diary lines; other JSON values and a null
// state do nothing.
void Coordenador::receber(const QJsonValue &corpo)
{
    if (!estado_)
        return;
    if (corpo.isObject())
        estado_->receber(corpo.toObject().toVariantMap());
    else if (corpo.isString())
        estado_->anotar(linhaDoDiario(corpo.toString()));
}

// Caps the text after the tag at 1200 characters. For "ERRO " plus 2000 characters, espaco=4 and
// inicio=5, so 1205 are kept. With no space at positions 1 to 16, inicio=0 and the whole text is
// capped at 1200.
QString Coordenador::linhaDoDiario(const QString &texto)
{
    // The diary script's shape: a tag ("ERRO", "PROMESSA"...), one space,
    // then at most 1200 characters.
    const int espaco = texto.indexOf(QLatin1Char(' '));
    const int inicio = espaco >= 1 && espaco <= 16 ? espaco + 1 : 0;
    return texto.size() > inicio + 1200 ? texto.left(inicio + 1200) : texto;
}

// Only varkeloArquivo gets the Base64 bound plus the message bound; every other name gets
// maxJsonDaMensagem alone.
qint64 Coordenador::maxJson(const QString &nome)
{
    // The file request's JSON: the Base64 text plus room for the name.
    return nome == QLatin1String("varkeloArquivo") ? PonteDeArquivo::maxBase64DaCopia + maxJsonDaMensagem
                                                   : maxJsonDaMensagem;
}

// The trust rule compares the page's address as the engine knows it with the origin the document
// reported. A null page is refused.
bool Coordenador::podeUsarAsPontes(QWebEnginePage *pagina, const QString &origem) const
{
    return pagina && casa().podeUsarAsPontes(pagina->url(), origem);
}

// A refusal is noted at most once per load, through recusaAnotada, but mensagemRecusada is emitted
// for every refused message.
void Coordenador::recusar(QWebEnginePage *pagina, const QString &origem)
{
    auto *p = qobject_cast<PaginaWeb *>(pagina);
    if (p && !p->recusaAnotada && estado_) {
        p->recusaAnotada = true;
        // Origins only: a page's path or query may carry anything.
        const QUrl u = pagina->url();
        QString onde = u.host().isEmpty()
            ? u.scheme() + QLatin1Char(':')
            : u.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo).toString();
        // The reported origin is capped at 200 characters and added only when it differs from the
        // page's origin.
        const QString o = origem.left(200);
        if (!o.isEmpty() && o != onde)
            onde += QStringLiteral(" (documento de ") + o + QLatin1Char(')');
        estado_->anotar(QStringLiteral("RECUSADA mensagem de página de fora: ") + onde);
    }
    Q_EMIT mensagemRecusada();
}

// A file request still gets a failed answer so the page is not left waiting. Only the "copiar"
// action is named; other actions are answered as "?".
void Coordenador::grandeDemais(const QString &nome, const QString &json, QWebEnginePage *pagina, int quadro)
{
    if (nome == QLatin1String("varkeloArquivo")) {
        // Only the start is looked at: the page's own request reads
        // {"acao":"copiar",... as JSON.stringify writes it.
        const bool copia = json.startsWith(QLatin1String(R"({"acao":"copiar")"));
        anotarGrandeDemais(nome, json.size());
        responderArquivo(copia ? QStringLiteral("copiar") : QString(), false, pagina, quadro);
        return;
    }
    anotarGrandeDemais(nome, json.size());
}

// The MiB figure is integer division of maxBytesDaCopia, and the handler name is cut to 32
// characters.
void Coordenador::anotarGrandeDemais(const QString &nome, qint64 tamanho)
{
    if (!estado_)
        return;
    if (nome == QLatin1String("varkeloArquivo"))
        estado_->anotar(QStringLiteral("RECUSADA cópia de %1 caracteres em Base64: passa de %2 MiB")
                            .arg(tamanho)
                            .arg(PonteDeArquivo::maxBytesDaCopia / (1024 * 1024)));
    else
        estado_->anotar(QStringLiteral("RECUSADA mensagem de %1 caracteres em %2: passa de %3 KiB")
                            .arg(tamanho)
                            .arg(nome.left(32))
                            .arg(maxJsonDaMensagem / 1024));
}

// --- navigation ------------------------------------------------------------

void Coordenador::abrirFora(const QUrl &url) { QDesktopServices::openUrl(url); }

// The signal is emitted only after a successful load.
void Coordenador::aoTerminar(QWebEnginePage *pagina, bool ok)
{
    if (!ok)
        return; // a failed load leaves things as they are
    // Only the main page clears the loading flag; popup loads do not.
    if (estado_ && web_ && pagina == web_->page())
        estado_->setCarregando(false);
    // The page learns whether its window is in full screen.
    if (QWidget *j = PaginaWeb::janelaDe(pagina))
        pagina->runJavaScript(Roteiros::classeDeTelaCheia(j->isFullScreen()));
    // The bench follow-ups run for the main page in bench mode only.
    if (estado_ && estado_->bancada() && web_ && pagina == web_->page())
        seguimentosDaBancada();
    Q_EMIT navegacaoTerminou(ok);
}

// The delay comes from VARKELO_BANCADA_ESPERA in seconds and defaults to 5 when missing,
// non-numeric or negative. With "2.5", the script runs at 2500 ms and the picture is taken at 6500
// ms.
void Coordenador::seguimentosDaBancada()
{
    bool numero = false;
    double espera = qEnvironmentVariable("VARKELO_BANCADA_ESPERA").toDouble(&numero);
    if (!numero || espera < 0)
        espera = 5;
    // The timers are children of this object, and the weak pointer also guards the script's
    // asynchronous result.
    QPointer<Coordenador> eu(this);
    if (qEnvironmentVariableIsSet("VARKELO_BANCADA_JS")) {
        const QString js = qEnvironmentVariable("VARKELO_BANCADA_JS");
        QTimer::singleShot(int(espera * 1000), this, [eu, js] {
            if (!eu || !eu->web_)
                return;
            // The result is noted as "JS " plus its text and a trailing space.
            eu->web_->page()->runJavaScript(js, [eu](const QVariant &r) {
                if (eu && eu->estado_)
                    eu->estado_->anotar(QStringLiteral("JS ") + textoDoResultado(r) + QStringLiteral(" "));
            });
        });
    }
    if (qEnvironmentVariableIsSet("VARKELO_BANCADA_FOTO")) {
        const QString caminho = qEnvironmentVariable("VARKELO_BANCADA_FOTO");
        QTimer::singleShot(int((espera + 4) * 1000), this, [eu, caminho] {
            if (!eu || !eu->web_)
                return;
            // What the person sees of the page, theme background included.
            QWidget *janela = eu->web_->window();
            // Grabs the view's rectangle from its window rather than from the view, which gives
            // the window's background behind a transparent page.
            const QImage img = janela->grab(QRect(eu->web_->mapTo(janela, QPoint(0, 0)), eu->web_->size())).toImage();
            if (img.isNull())
                return;
            // Noted only when the file was saved.
            if (img.save(caminho, "PNG") && eu->estado_)
                eu->estado_->anotar(QStringLiteral("FOTO ") + caminho);
        });
    }
}

// --- popups ----------------------------------------------------------------

std::optional<QPoint> Coordenador::posicaoDoPopup(const QRect &pedido, const QList<QRect> &telas)
{
    // Uses the first screen in list order that the request touches and pulls the request inside
    // it. A request larger than the screen is pinned to the screen's left or top. Screen
    // 0,0,1920x1080 with request 1800,50,400x300 gives x=min(1520,1800)=1520 and y=50. It returns
    // nullopt when no screen intersects.
    for (const QRect &v : telas) {
        if (!v.intersects(pedido))
            continue;
        const int x = qMin(v.x() + v.width() - qMin(v.width(), pedido.width()), qMax(pedido.x(), v.x()));
        const int y = qMin(v.y() + v.height() - qMin(v.height(), pedido.height()), qMax(pedido.y(), v.y()));
        return QPoint(x, y);
    }
    return std::nullopt;
}

void Coordenador::novaJanela(QWebEngineNewWindowRequest &pedido)
{
    const QUrl url = pedido.requestedUrl();
    // A foreign address opens in the system browser. An empty address, as from window.open() with
    // no URL, stays in the app.
    if (!url.isEmpty() && !daCasa(url)) {
        abrirFora(url);
        return;
    }
    auto *janela = new QWidget(nullptr, Qt::Window);
    // The window is not deleted on close: eventFilter and the close handler delete it after taking
    // it off the list.
    janela->setAttribute(Qt::WA_DeleteOnClose, false);
    janela->setWindowTitle(QStringLiteral("Varkelo"));
    auto *layout = new QVBoxLayout(janela);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *vista = new QWebEngineView(janela);
    layout->addWidget(vista);
    // Bench mode picks the profile, and the page belongs to the view.
    auto *pagina = new PaginaWeb(perfilVarkelo(estado_ && estado_->bancada()), casa(), vista);
    // Configured before setPage and openIn, so the channel and scripts exist before its first
    // document.
    configurar(pagina, false);
    vista->setPage(pagina);
    // The context menu sends links out through a weak pointer to this coordinator.
    new MenuDaPagina(vista, [eu = QPointer<Coordenador>(this)](const QUrl &u) {
        if (eu)
            eu->abrirFora(u);
    });

    const QRect g = pedido.requestedGeometry();
    // A missing or zero dimension falls back to 960x600.
    const QSize tamanho(g.width() > 0 ? g.width() : 960, g.height() > 0 ? g.height() : 600);
    janela->resize(tamanho);
    // Centered on the main window's screen, or on the primary screen when there is none; a named
    // position then overrides this.
    QScreen *tela = QGuiApplication::primaryScreen();
    if (web_ && web_->window() && web_->window()->screen())
        tela = web_->window()->screen();
    if (tela) {
        QRect r(QPoint(0, 0), tamanho);
        r.moveCenter(tela->availableGeometry().center());
        janela->move(r.topLeft());
    }
    // The engine gives a position of 0,0 when the page named none.
    if (!g.topLeft().isNull()) {
        QList<QRect> telas;
        for (QScreen *s : QGuiApplication::screens())
            telas << s->availableGeometry();
        if (const std::optional<QPoint> pos = posicaoDoPopup(QRect(g.topLeft(), tamanho), telas))
            janela->move(*pos);
    }
    // The filter catches the person closing the window.
    janela->installEventFilter(this);
    janelasExtras_.append(janela);
    pedido.openIn(pagina);
    janela->show();
    janela->raise();
    janela->activateWindow();
}

// A tracked window being closed is taken off the list, its page runs window.close() and the window
// is deleted later. The event is not consumed, and untracked windows pass untouched.
bool Coordenador::eventFilter(QObject *o, QEvent *e)
{
    if (e->type() == QEvent::Close) {
        auto *j = qobject_cast<QWidget *>(o);
        for (int i = 0; i < janelasExtras_.size(); ++i) {
            if (janelasExtras_[i] == j) {
                janelasExtras_.removeAt(i);
                if (QWebEngineView *v = j->findChild<QWebEngineView *>())
                    v->page()->runJavaScript(QStringLiteral("window.close()"));
                j->deleteLater();
                break;
            }
        }
    }
    return QObject::eventFilter(o, e);
}

// --- camera and microphone -------------------------------------------------

void Coordenador::permissao(QWebEnginePage *pagina, const QUrl &origem, QWebEnginePage::Feature recurso)
{
    // Only camera and microphone can be granted, and every other feature is denied. App origins
    // get media at once; others ask the person.
    if (!pagina)
        return;
    const bool midia = recurso == QWebEnginePage::MediaAudioCapture || recurso == QWebEnginePage::MediaVideoCapture
        || recurso == QWebEnginePage::MediaAudioVideoCapture;
    if (!midia) {
        pagina->setFeaturePermission(origem, recurso, QWebEnginePage::PermissionDeniedByUser);
        return;
    }
    bool conceder = daCasa(origem);
    if (!conceder) {
        // Outside the product's hosts the person decides.
        const QString o = origem.host().isEmpty() ? origem.toString() : origem.host();
        // A modal dialog over the page's window: exec blocks until it is answered.
        QMessageBox m(PaginaWeb::janelaDe(pagina));
        m.setWindowTitle(QStringLiteral("Varkelo"));
        m.setText(recurso == QWebEnginePage::MediaAudioCapture ? QStringLiteral("%1 quer usar o microfone.").arg(o)
                      : recurso == QWebEnginePage::MediaVideoCapture
                      ? QStringLiteral("%1 quer usar a câmera.").arg(o)
                      : QStringLiteral("%1 quer usar a câmera e o microfone.").arg(o));
        QAbstractButton *sim = m.addButton(QStringLiteral("Permitir"), QMessageBox::AcceptRole);
        m.addButton(QStringLiteral("Não permitir"), QMessageBox::RejectRole);
        m.exec();
        // Anything but Permitir, a dismissed dialog included, denies.
        conceder = m.clickedButton() == sim;
    }
    pagina->setFeaturePermission(
        origem, recurso, conceder ? QWebEnginePage::PermissionGrantedByUser : QWebEnginePage::PermissionDeniedByUser);
}

// --- printing --------------------------------------------------------------

void Coordenador::imprimir(QWebEnginePage *pagina, int quadro)
{
    auto *vista = pagina ? qobject_cast<QWebEngineView *>(QWebEngineView::forPage(pagina)) : nullptr;
    // Nothing is printed for a page without a visible window.
    if (!vista || !vista->window() || !vista->window()->isVisible())
        return;
    // The top document (frame id 0 or less) prints the view itself.
    if (quadro <= 0) {
        imprimirVista(vista, vista->window(), false);
        return;
    }
    // A frame: what it shows, as the top document's side reads it.
    QPointer<Coordenador> eu(this);
    QPointer<QWebEngineView> v(vista);
    // The frame's address and HTML come from the top document's helper in the isolated world. A
    // missing helper returns null, which yields an empty map and the check below gives up.
    pagina->runJavaScript(
        QStringLiteral("window.__varkeloVerQuadro ? window.__varkeloVerQuadro(%1) : null").arg(quadro),
        QWebEngineScript::ApplicationWorld, [eu, v](const QVariant &r) {
            if (!eu || !v || !v->window() || !v->window()->isVisible())
                return;
            const QVariantMap m = r.toMap();
            const QUrl endereco(m.value(QStringLiteral("endereco")).toString());
            const QVariant html = m.value(QStringLiteral("html"));
            // The HTML is used only when it is a string of at most maxHtmlDoQuadro UTF-8 bytes;
            // otherwise the address is loaded instead.
            const bool temHtml = html.typeId() == QMetaType::QString
                && html.toString().toUtf8().size() <= maxHtmlDoQuadro;
            // Only an address of the app's own may load (it came from the
            // frame, whose origin passed the trust rule).
            if (!temHtml && (endereco.isEmpty() || !eu->daCasa(endereco) || endereco.host().isEmpty()))
                return;
            // A page of its own on the same profile, so the frame's styles and
            // images load as they did; it is never shown.
            auto *copia = new QWebEngineView;
            // The hidden copy is deleted if the original view goes away first.
            copia->setAttribute(Qt::WA_DontShowOnScreen);
            auto *pagina = new QWebEnginePage(v->page()->profile(), copia);
            copia->setPage(pagina);
            connect(v, &QObject::destroyed, copia, &QObject::deleteLater);
            // The copy prints after its load whether or not the load succeeded, and only once.
            connect(pagina, &QWebEnginePage::loadFinished, copia, [eu, v, copia](bool) {
                if (eu && v && v->window())
                    eu->imprimirVista(copia, v->window(), true);
                else
                    copia->deleteLater();
            }, Qt::SingleShotConnection);
            if (temHtml) {
                // The document as it is now, without running its scripts again.
                pagina->settings()->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
                pagina->setHtml(html.toString(), endereco);
            } else {
                pagina->load(endereco);
            }
        });
}

void Coordenador::imprimirVista(QWebEngineView *vista, QWidget *janela, bool sua)
{
    // One printer, created once and never freed, keeps its settings for every later job, across
    // coordinators too.
    static QPrinter *impressora = nullptr; // shared settings for later jobs
    if (!impressora)
        impressora = new QPrinter(QPrinter::HighResolution);
    Q_EMIT impressaoPedida(vista);
    // Opened non-modal, and the dialog deletes itself on close. Printing starts only on accept,
    // and the connection dies with the view.
    auto *dialogo = new QPrintDialog(impressora, janela);
    dialogo->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<QWebEngineView> v(vista);
    connect(dialogo, &QDialog::accepted, vista, [v] {
        if (v)
            v->print(impressora);
    });
    // For a frame's hidden copy, the copy is deleted after the print or on cancel.
    if (sua) {
        // The frame's copy ends with its print job, or with the dialog.
        connect(vista, &QWebEngineView::printFinished, vista, &QObject::deleteLater);
        connect(dialogo, &QDialog::rejected, vista, &QObject::deleteLater);
    }
    dialogo->open();
}

// --- file bridge -----------------------------------------------------------

void Coordenador::arquivo(const QJsonObject &pedido, QWebEnginePage *pagina, int quadro)
{
    // An action that is not a string becomes empty and is answered as "?".
    const QString acao =
        pedido.value(QStringLiteral("acao")).isString() ? pedido.value(QStringLiteral("acao")).toString() : QString();
    // The page's side kept data past the bound and sent its size instead.
    if (pedido.contains(QStringLiteral("grandeDemais")) && !pedido.contains(QStringLiteral("dados")))
        anotarGrandeDemais(QStringLiteral("varkeloArquivo"),
                           qint64(pedido.value(QStringLiteral("grandeDemais")).toDouble()));
    // A request that carries only a size is noted first and still goes to PonteDeArquivo::atender,
    // whose result is the answer.
    responderArquivo(acao, PonteDeArquivo::atender(pedido), pagina, quadro);
}

// The action in the script is only ever "copiar" or "?", and the frame is an integer, so no page
// text enters the script. A frame is answered through the top document's isolated-world helper.
// The top document gets a varkelo-arquivo event in its main world.
void Coordenador::responderArquivo(const QString &acao, bool ok, QWebEnginePage *pagina, int quadro)
{
    if (pagina && quadro > 0) {
        // The frame that asked gets the answer, through the top document's side.
        pagina->runJavaScript(QStringLiteral("window.__varkeloResponder && window.__varkeloResponder(%1, '%2', %3)")
                                  .arg(quadro)
                                  .arg(acao == QLatin1String("copiar") ? QStringLiteral("copiar") : QStringLiteral("?"),
                                       ok ? QStringLiteral("true") : QStringLiteral("false")),
                              QWebEngineScript::ApplicationWorld);
    } else if (pagina) {
        pagina->runJavaScript(
            QStringLiteral("window.dispatchEvent(new CustomEvent('varkelo-arquivo', { detail: { acao: '")
            + (acao == QLatin1String("copiar") ? QStringLiteral("copiar") : QStringLiteral("?"))
            + QStringLiteral("', ok: ") + (ok ? QStringLiteral("true") : QStringLiteral("false"))
            + QStringLiteral(" } }))"));
    }
    // Emitted even when there is no page to answer.
    Q_EMIT respostaDeArquivo(ok);
}

// --- accessibility ---------------------------------------------------------

void Coordenador::acompanharAcessibilidade()
{
    // The stored connection handle makes later calls do nothing.
    if (observadorAcessibilidade_)
        return;
    observadorAcessibilidade_ =
        connect(Acessibilidade::instancia(), &Acessibilidade::mudou, this, &Coordenador::acessibilidadeMudou);
}

// Each live page's stored script is swapped so later loads use the new values, and the current
// document gets it now too.
void Coordenador::acessibilidadeMudou()
{
    const QString js = Roteiros::soEmCasa(roteiroDaAcessibilidade(), origem_, EstadoVarkelo::dominioDaNuvem());
    for (const QPointer<PaginaWeb> &p : std::as_const(paginas_)) {
        if (!p)
            continue;
        // Later loads get the new values too.
        QWebEngineScriptCollection &c = p->scripts();
        // Every copy with the name is removed before the insert, so scripts do not pile up.
        for (const QWebEngineScript &s : c.find(nomeDoRoteiroDeAcessibilidade))
            c.remove(s);
        c.insert(roteiro(nomeDoRoteiroDeAcessibilidade, js, true));
        rodarEmCasa(p, js);
    }
}

// Runs only on a page whose current address has a host and passes the trust rule with its own
// address as the origin.
void Coordenador::rodarEmCasa(PaginaWeb *pagina, const QString &js)
{
    // The page's own document, by its address: a document without a host
    // waits for its next load.
    if (pagina && !pagina->url().host().isEmpty() && podeUsarAsPontes(pagina, pagina->url().toString()))
        pagina->runJavaScript(js);
}
