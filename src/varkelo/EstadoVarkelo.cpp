/*
 * Holds the shell's state on the main thread. The constructor reads the chosen source and theme
 * from the settings store, and `decidirOrigem` probes the candidate addresses over HTTP and
 * publishes the first that answers through `publicar` and `origemMudou`. In workbench mode (a
 * `Bancada` read from the environment) probing is skipped, theme changes are not written to
 * settings, and diary lines go to stderr instead of the file. Page messages come in through
 * `receber`, which may close the app, hand a window action to the window layer, change the theme
 * or update the on-air flags that `fecharComCuidado` checks. The window layer supplies
 * `pedidoDeJanela`, `confirmarFechar` and `sair`; the constructor gives `sair` a default that
 * quits the application.
 */
#include "varkelo/EstadoVarkelo.h"

#include "plataforma/Ajustes.h"
#include "plataforma/EsteComputador.h"
#include "plataforma/Plataforma.h"
#include "core/rede/Rede.h"
#include "core/comum/Relogio.h"
#include "ondrel/TemasCatalogo.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSettings>
#include <QTimer>
#include <QCoro/QCoroNetworkReply>
#include <cstdio>

namespace {

// Theme used when the settings store has no "tema" value yet.
const QString temaPadrao = QStringLiteral("theme-apple-dark");

// "netinfo" (or another path) appended to a base address.
QUrl comCaminho(const QUrl &base, const QString &caminho)
{
    QUrl u = base;
    QString p = u.path();
    // The slash is added so the new segment is appended rather than replacing the last one: base
    // path "/app" with "netinfo" becomes "/app/netinfo", and "/" becomes "/netinfo".
    if (!p.endsWith(QLatin1Char('/')))
        p += QLatin1Char('/');
    u.setPath(p + caminho);
    return u;
}

} // namespace

// ---------------------------------------------------------------------------

namespace Fontes {

// `deValorBruto` searches in this order, and each raw value appears once, so a stored string maps
// back to at most one source.
QList<FonteEscolhida> todas() { return {FonteEscolhida::automatica, FonteEscolhida::nuvem, FonteEscolhida::dev}; }

// The string stored under "fonte" in settings: `escolherFonte` writes it and the constructor reads
// it back. The final return is reached only by a value outside the enum.
QString valorBruto(FonteEscolhida f)
{
    switch (f) {
    case FonteEscolhida::automatica: return QStringLiteral("automatica");
    case FonteEscolhida::nuvem: return QStringLiteral("nuvem");
    case FonteEscolhida::dev: return QStringLiteral("dev");
    }
    return {};
}

// An unknown or empty string gives nullopt, which the constructor turns into `automatica`.
std::optional<FonteEscolhida> deValorBruto(const QString &v)
{
    for (FonteEscolhida f : todas())
        if (valorBruto(f) == v)
            return f;
    return std::nullopt;
}

QString rotulo(FonteEscolhida f)
{
    switch (f) {
    case FonteEscolhida::automatica: return QStringLiteral("Automática (Quilvo ou nuvem)");
    case FonteEscolhida::nuvem: return QStringLiteral("Nuvem");
    case FonteEscolhida::dev: return QStringLiteral("Desenvolvimento (porta 1442)");
    }
    return {};
}

} // namespace Fontes

// ---------------------------------------------------------------------------

QUrl EstadoVarkelo::nuvemPadrao()
{
    // The environment value must parse in strict mode and carry a host. Otherwise it is ignored
    // whole, so a typo silently falls back to the built-in address.
    const QString env = qEnvironmentVariable("VARKELO_NUVEM_URL");
    QUrl u(env, QUrl::StrictMode);
    if (env.isEmpty() || !u.isValid() || u.host().isEmpty())
        u = QUrl(QStringLiteral("https://app.varkelo.com.br/"));
    if (!u.path().endsWith(QLatin1Char('/')))
        u.setPath(u.path() + QLatin1Char('/'));
    return u;
}

QString EstadoVarkelo::dominioDaNuvem()
{
    // The web app lives on a host of the product's domain: the last two
    // labels of the cloud host, or three for a ".com.br"-style suffix.
    const QString host = nuvemPadrao().host();
    // An address is a host of its own, not a domain.
    if (!QHostAddress(host).isNull())
        return host;
    // Worked cases: "app.example.com.br" splits into four labels, the last "br" has 2 letters and
    // "com" has 3, so n = 3 gives "example.com.br". "app.example.com" ends in a 3-letter label, so
    // n = 2 gives "example.com". A host with fewer than n labels, such as "localhost", is kept
    // whole by the qMax.
    const QStringList partes = host.split(QLatin1Char('.'));
    int n = 2;
    if (partes.size() >= 3 && partes.last().size() == 2 && partes[partes.size() - 2].size() <= 3)
        n = 3;
    return partes.mid(qMax(0, int(partes.size()) - n)).join(QLatin1Char('.'));
}

// Workbench mode needs all three: the URL variable set, a value that parses strictly and has a
// scheme, and a non-empty token. Any failure gives nullopt and normal mode.
std::optional<Bancada> EstadoVarkelo::lerBancada(const QString &url, bool temUrl, const QString &token)
{
    if (!temUrl)
        return std::nullopt;
    const QUrl u(url, QUrl::StrictMode);
    if (url.isEmpty() || !u.isValid() || u.scheme().isEmpty())
        return std::nullopt;
    if (token.isEmpty())
        return std::nullopt;
    return Bancada{u, token};
}

const std::optional<Bancada> &EstadoVarkelo::bancadaDoProcesso()
{
    // Function-local static: the environment is read on the first call only, and later changes to
    // these variables are not seen by this process.
    static const std::optional<Bancada> b =
        lerBancada(qEnvironmentVariable("VARKELO_BANCADA_URL"), qEnvironmentVariableIsSet("VARKELO_BANCADA_URL"),
                   qEnvironmentVariable("VARKELO_BANCADA_TOKEN"));
    return b;
}

// Each call builds a fresh QSettings on the same organisation and application names, so every
// reader and writer shares one store.
QSettings EstadoVarkelo::ajustes() { return QSettings(QStringLiteral("Varkelo"), QStringLiteral("Varkelo")); }

QString EstadoVarkelo::arquivoDoDiario()
{
    // Computed once per process. XDG_STATE_HOME counts only when it is absolute; otherwise
    // "~/.local/state" is used. If mkpath fails, later opens in `gravarNoDiario` fail and records
    // are dropped.
    static const QString caminho = [] {
        QString estado = qEnvironmentVariable("XDG_STATE_HOME");
        if (estado.isEmpty() || !QDir::isAbsolutePath(estado))
            estado = QDir(Plataforma::pastaHome()).filePath(QStringLiteral(".local/state"));
        const QString pasta = QDir(estado).filePath(QStringLiteral("Varkelo"));
        QDir().mkpath(pasta);
        return QDir(pasta).filePath(QStringLiteral("pagina.log"));
    }();
    return caminho;
}

// ---------------------------------------------------------------------------

EstadoVarkelo::EstadoVarkelo(QObject *parent) : EstadoVarkelo(Enderecos{}, bancadaDoProcesso(), parent) {}

// No probe starts here: `origem_` stays empty until `decidirOrigem` runs, and `carregando_` starts
// true.
EstadoVarkelo::EstadoVarkelo(Enderecos enderecos, std::optional<Bancada> bancada, QObject *parent)
    : QObject(parent),
      enderecos_(std::move(enderecos)),
      bancada_(std::move(bancada))
{
    const QSettings s = ajustes();
    fonte_ = Fontes::deValorBruto(Ajustes::texto(s, QStringLiteral("fonte")).value_or(QString()))
                 .value_or(FonteEscolhida::automatica);
    temaId_ = Ajustes::texto(s, QStringLiteral("tema")).value_or(temaPadrao);
    nomeLocal_ = LinkDiretoNome::nome();
    sair = [] { QCoreApplication::quit(); };
}

// The setting is written before the equality check, so repeating the current id still persists it.
// Only a real change emits `temaIdMudou`.
void EstadoVarkelo::setTemaId(const QString &id)
{
    if (!bancada_) {
        QSettings s = ajustes();
        s.setValue(QStringLiteral("tema"), id);
    }
    if (id == temaId_)
        return;
    temaId_ = id;
    Q_EMIT temaIdMudou();
}

void EstadoVarkelo::setCarregando(bool v)
{
    if (v == carregando_)
        return;
    carregando_ = v;
    Q_EMIT carregandoMudou();
}

void EstadoVarkelo::pedirRecarga()
{
    // A counter rather than a flag, so each request is a new value and observers see a change
    // every time.
    ++recarregar_;
    Q_EMIT recarregarMudou();
}

// --- origin ----------------------------------------------------------------

void EstadoVarkelo::publicar(bool via, TipoOrigem tipo, const QUrl &url)
{
    // Observers of the origin must see the matching kind: origin last.
    viaQuilvo_ = via;
    tipoOrigem_ = tipo;
    origem_ = url;
    Q_EMIT origemMudou();
}

// True only when GET base+"netinfo" finishes with no network error and status 200. The transfer
// timeout (1200 ms) limits idle time; the 1300 ms wait limits the whole probe. The QPointer lets
// the coroutine notice a reply deleted while it was suspended and return false without touching
// it.
QCoro::Task<bool> EstadoVarkelo::responde(QUrl base)
{
    QNetworkRequest req(comCaminho(base, QStringLiteral("netinfo")));
    req.setTransferTimeout(1200);
    // A redirect is not an answer: the status itself must be 200.
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply *r = Rede::gerenciador()->get(req);
    QPointer<QNetworkReply> guarda(r);
    // The transfer timeout only counts idle time; bound the whole probe too.
    // Bound to a local: GCC 12 destroys a temporary whose member coroutine
    // is awaited twice.
    auto espera = qCoro(r);
    co_await espera.waitForFinished(std::chrono::milliseconds(1300));
    if (!guarda)
        co_return false;
    const bool ok = r->isFinished() && r->error() == QNetworkReply::NoError
        && r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 200;
    // A probe still running after the wait is aborted so it does not hold a connection, then
    // released on the event loop.
    if (!r->isFinished())
        r->abort();
    r->deleteLater();
    co_return ok;
}

// Order of choice: workbench URL with no probe; for `dev`, probe dev and fall through on failure;
// for anything but `nuvem`, probe the local Quilvo; the cloud is the last resort. Example: source
// `dev`, dev server down, Quilvo up: the local address is published as Quilvo.
QCoro::Task<void> EstadoVarkelo::decidirOrigem()
{
    // Weak handle: after each await, if the object was destroyed while suspended, the task stops
    // without touching members.
    QPointer<EstadoVarkelo> eu(this);
    if (bancada_) {
        publicar(true, TipoOrigem::quilvo, bancada_->url);
        co_return;
    }
    // A copy of the addresses, so the values used across suspensions are fixed at the start.
    const Enderecos end = enderecos_;
    if (fonte_ == FonteEscolhida::dev) {
        const bool ok = co_await responde(end.dev);
        if (!eu)
            co_return;
        if (ok) {
            publicar(false, TipoOrigem::dev, end.dev);
            co_return;
        }
    }
    if (fonte_ != FonteEscolhida::nuvem) {
        const bool ok = co_await responde(end.local);
        if (!eu)
            co_return;
        if (ok) {
            publicar(true, TipoOrigem::quilvo, end.local);
            // The person's theme is fetched only on the local Quilvo path, after the origin is
            // already published.
            co_await buscarTemaDaPessoa();
            co_return;
        }
    }
    publicar(false, TipoOrigem::nuvem, end.nuvem);
}

// Picking the same source returns early only when an origin is already set, so picking it again
// while still searching restarts the decision. The origin is cleared and announced, so observers
// such as the opening screen show the searching state until a new one is published.
void EstadoVarkelo::escolherFonte(FonteEscolhida nova)
{
    if (nova == fonte_ && origem_)
        return;
    fonte_ = nova;
    {
        // Scoped so the QSettings object is destroyed, and its change written, before the signals
        // run.
        QSettings s = ajustes();
        s.setValue(QStringLiteral("fonte"), Fontes::valorBruto(nova));
    }
    Q_EMIT fonteMudou();
    setCarregando(true);
    origem_.reset();
    Q_EMIT origemMudou();
    // A new task on the main loop; the call returns at once and the task
    // holds us weakly.
    QTimer::singleShot(0, this, [eu = QPointer<EstadoVarkelo>(this)] {
        if (eu)
            eu->decidirOrigem();
    });
}

// Needs a token. It asks the local server's admin status with the token percent-encoded, so
// characters like '&' or '=' stay inside the one query value. The reply's "tema" is applied only
// when it is a string the catalogue knows; errors, non-object JSON or a destroyed owner leave the
// theme as it is.
QCoro::Task<void> EstadoVarkelo::buscarTemaDaPessoa()
{
    QPointer<EstadoVarkelo> eu(this);
    const std::optional<QString> token = tokenDoQuilvo();
    if (!token)
        co_return;
    QUrl url = comCaminho(enderecos_.local, QStringLiteral("api/admin/status"));
    url.setQuery(QStringLiteral("token=") + QString::fromLatin1(QUrl::toPercentEncoding(*token)), QUrl::StrictMode);
    if (!url.isValid())
        co_return;
    QNetworkRequest req(url);
    req.setTransferTimeout(60000);
    QNetworkReply *r = Rede::gerenciador()->get(req);
    auto espera = qCoro(r);
    co_await espera.waitForFinished();
    r->deleteLater();
    if (!eu || r->error() != QNetworkReply::NoError)
        co_return;
    const QJsonDocument doc = QJsonDocument::fromJson(r->readAll());
    if (!doc.isObject())
        co_return;
    const QJsonValue tema = doc.object().value(QStringLiteral("tema"));
    if (tema.isString() && TemasCatalogo::contem(tema.toString()))
        setTemaId(tema.toString());
}

// --- token -----------------------------------------------------------------

std::optional<QString> EstadoVarkelo::tokenDoQuilvo() const
{
    // The workbench token takes precedence over the file.
    if (bancada_)
        return bancada_->token;
    // The same bound as Quilvo's own reading: a small regular file only.
    const std::optional<QByteArray> bytes = Plataforma::lerArquivoPequeno(Plataforma::arquivoToken(), 64 * 1024);
    // A missing, unreadable or over-64-KiB file gives nullopt; so does a file holding only
    // whitespace, once trimmed.
    if (!bytes)
        return std::nullopt;
    const QString t = QString::fromUtf8(*bytes).trimmed();
    if (t.isEmpty())
        return std::nullopt;
    return t;
}

// --- diary -----------------------------------------------------------------

void EstadoVarkelo::anotar(const QString &linha)
{
    diario_.append(linha);
    // Keeps only the newest `maxLinhasDoDiario` lines: at 301 lines the first one is erased.
    if (diario_.size() > maxLinhasDoDiario)
        diario_.erase(diario_.begin(), diario_.begin() + (diario_.size() - maxLinhasDoDiario));
    Q_EMIT diarioMudou();
    // Observers are notified before the line is written out. In workbench mode each line goes to
    // stderr as "PAGINA <line>" and is flushed at once, and the file is not touched.
    if (bancada_) {
        const QByteArray b = "PAGINA " + linha.toUtf8() + '\n';
        std::fwrite(b.constData(), 1, size_t(b.size()), stderr);
        std::fflush(stderr);
    } else {
        gravarNoDiario(linha);
    }
}

void EstadoVarkelo::gravarNoDiario(const QString &linha)
{
    const QString caminho = arquivoDoDiario();
    // One record: the current UTC time in ISO format, a space, the line and a newline.
    const QByteArray registro = Relogio::agora().toUTC().toString(Qt::ISODate).toUtf8() + ' ' + linha.toUtf8() + '\n';
    const QFileInfo info(caminho);
    // Past the size limit the file is deleted, so the next append starts a new file with this
    // record. The file is opened and closed for each record; an open failure drops the record
    // silently.
    if (info.exists() && info.size() > maxBytesDoDiario)
        QFile::remove(caminho);
    QFile f(caminho);
    if (f.open(QIODevice::WriteOnly | QIODevice::Append))
        f.write(registro);
}

// --- page messages ---------------------------------------------------------

void EstadoVarkelo::receber(const QVariantMap &m)
{
    // Only a real boolean true counts; the string "true" or the number 1 does not.
    const auto verdadeiro = [&m](const char *chave) {
        const QVariant v = m.value(QLatin1String(chave));
        return v.typeId() == QMetaType::Bool && v.toBool();
    };
    // "fechar" is handled first and ends processing, so other keys in the same message are
    // ignored.
    if (verdadeiro("fechar")) {
        fecharComCuidado();
        return;
    }
    const QVariant janela = m.value(QStringLiteral("janela"));
    // A window action ends processing only when the callback exists and reports that it acted.
    // Otherwise the theme and flags in the message are still applied.
    if (janela.typeId() == QMetaType::QString) {
        if (pedidoDeJanela && pedidoDeJanela(janela.toString()))
            return;
    }
    const QVariant tema = m.value(QStringLiteral("tema"));
    if (tema.typeId() == QMetaType::QString) {
        const QString id = tema.toString();
        if (id != temaId_ && TemasCatalogo::contem(id))
            setTemaId(id);
    }
    // Each message restates all four flags, and a missing key counts as false, so a message
    // without flags clears them. The signal fires only on a change.
    const NoAr novo{verdadeiro("rec"), verdadeiro("cronometro"), verdadeiro("cr"), verdadeiro("ensaio")};
    if (!(novo == noAr_)) {
        noAr_ = novo;
        Q_EMIT noArMudou();
    }
}

// Priority when several flags are set: rec, then ensaio, then cronometro, then cr. With none set
// the label is empty; `fecharComCuidado` only asks for a title when some flag is on.
QString EstadoVarkelo::tituloDoAlerta(const NoAr &n)
{
    QString rotulo;
    if (n.rec)
        rotulo = QStringLiteral("Gravando");
    else if (n.ensaio)
        rotulo = QStringLiteral("Ensaio");
    else if (n.cronometro)
        rotulo = QStringLiteral("Tempo correndo");
    else if (n.cr)
        rotulo = QStringLiteral("Cronômetro");
    return rotulo + QStringLiteral(" no ar");
}

QString EstadoVarkelo::textoDoAlerta()
{
    return QStringLiteral("Fechar o Varkelo não para nada no set — o servidor continua. Só esta tela sai. "
                          "Fechar mesmo assim?");
}

void EstadoVarkelo::fecharComCuidado()
{
    // With nothing on air the app quits with no prompt.
    if (!noAr_.algum()) {
        if (sair)
            sair();
        return;
    }
    // While something is on air, quitting needs both a `confirmarFechar` that returns true and a
    // `sair`. Without `confirmarFechar` the request does nothing.
    if (confirmarFechar && confirmarFechar(tituloDoAlerta(noAr_), textoDoAlerta()) && sair)
        sair();
}

QString EstadoVarkelo::linhaAgora() const
{
    // Dev is checked first. The cloud line names the configured cloud host, not `origem_`.
    if (tipoOrigem_ == TipoOrigem::dev)
        return QStringLiteral("Agora: Desenvolvimento · localhost:1442");
    if (viaQuilvo_)
        return QStringLiteral("Agora: Quilvo · ") + EsteComputador::nomeOuEste(nomeLocal_);
    return QStringLiteral("Agora: Nuvem · ") + enderecos_.nuvem.host();
}
