/*
 * Keeps the network section's copy of the status's Quilvo list, measures each Quilvo's latency and
 * asks the server to pin or release the meeting point. The constructor takes a first snapshot and
 * follows AppState::statusChanged. aoMudarStatus emits redeChanged only on a real difference and,
 * while acompanhar(true) is on, starts medir when the node ids change. medir launches one medirUm
 * per Quilvo and waits on medindoChanged; each child stores its answer in pings_, and the last
 * one, counted down through pendentes_, clears medindo_.
 */
#include "core/admin/AcoesDaRede.h"

#include "core/rede/APIClient.h"
#include "core/supervisao/AppState.h"
#include "core/atualizacao/ClienteDaNuvem.h"

#include <QCoroSignal>

AcoesDaRede::AcoesDaRede(AppState *estado, double prazo, QObject *pai) : QObject(pai), estado_(estado), prazo_(prazo)
{
    // Seeding vista_ here means the first statusChanged emits redeChanged only if the list really
    // differs from the one at construction.
    vista_ = rede();
    connect(estado, &AppState::statusChanged, this, &AcoesDaRede::aoMudarStatus);
}

QList<QuilvoInfo> AcoesDaRede::rede() const
{
    if (!estado_ || !estado_->status() || !estado_->status()->quilvos)
        return {};
    return *estado_->status()->quilvos;
}

bool AcoesDaRede::podeEscolher() const
{
    return estado_ && estado_->status() && estado_->status()->podeEscolherQuilvo.value_or(false);
}

std::optional<QString> AcoesDaRede::euSou() const
{
    if (!estado_ || !estado_->status())
        return std::nullopt;
    return estado_->status()->euSou;
}

void AcoesDaRede::aoMudarStatus()
{
    const QList<QuilvoInfo> agora = rede();
    QStringList nos;
    for (const QuilvoInfo &q : agora)
        nos << q.nodeId;
    // Each poll replaces the status; only a real change redraws.
    const bool mudouLista = agora != vista_;
    vista_ = agora;
    if (mudouLista)
        emit redeChanged();
    // Compared by node ids alone: a change to a Quilvo's flags redraws but does not remeasure,
    // while going from [a, b] to [a, b, c] does remeasure.
    if (nos != nosVistos_) {
        nosVistos_ = nos;
        if (acompanhando_)
            medir();
    }
}

void AcoesDaRede::acompanhar(bool sim)
{
    acompanhando_ = sim;
    if (sim) {
        // Rebuilt from the current list so that a following status with the same nodes does not
        // start a second measurement right after this one.
        nosVistos_.clear();
        for (const QuilvoInfo &q : rede())
            nosVistos_ << q.nodeId;
        medir();
    }
}

QCoro::Task<> AcoesDaRede::medirUm(QString nodeId, QString url)
{
    QPointer<AcoesDaRede> self(this);
    const std::optional<qint64> ms = co_await APIClient::medirPing(url, prazo_);
    // The object may have been destroyed during the await; in that case no member may be touched.
    if (!self)
        co_return;
    // A missing answer is stored as a present key with no number, which textoPing shows as "não
    // respondeu daqui".
    pings_.insert(nodeId, ms);
    emit pingsChanged();
    // With three Quilvos, pendentes_ goes 3, 2, 1, 0, and only the last child to answer clears
    // medindo_ and emits.
    if (--pendentes_ == 0) {
        medindo_ = false;
        emit medindoChanged();
    }
}

QCoro::Task<> AcoesDaRede::medir()
{
    const QList<QuilvoInfo> lista = rede();
    if (medindo_ || lista.isEmpty())
        co_return;
    QPointer<AcoesDaRede> self(this);
    medindo_ = true;
    pendentes_ = int(lista.size());
    emit medindoChanged();
    // One child task per Quilvo, all in flight together; each stores its
    // own answer as it arrives.
    for (const QuilvoInfo &q : lista)
        medirUm(q.nodeId, q.url);
    // Ends when the last child clears medindo_ or the object is destroyed, so whoever awaits medir
    // resumes only after every Quilvo has answered.
    while (self && medindo_)
        co_await qCoro(self.data(), &AcoesDaRede::medindoChanged);
}

void AcoesDaRede::setErro(const std::optional<QString> &v)
{
    if (erro_ == v)
        return;
    erro_ = v;
    emit erroChanged();
}

QCoro::Task<> AcoesDaRede::escolher(std::optional<QString> nodeId)
{
    QPointer<AcoesDaRede> self(this);
    if (!estado_)
        co_return;
    setErro(std::nullopt);
    const APIClient api{estado_->baseURL()};
    const QString token = estado_->token();
    const ResultadoVazio r = co_await api.escolherQuilvo(token, nodeId);
    if (!self || !estado_)
        co_return;
    // On success the status is polled again so the new meeting point shows up; on failure its
    // description becomes erro.
    if (r.ok())
        estado_->atualizarStatus();
    else
        setErro(r.falha().descricao());
}

QString AcoesDaRede::textoPing(const QuilvoInfo &q) const
{
    const auto it = pings_.constFind(q.nodeId);
    if (it == pings_.cend())
        return QString::fromUtf8("medindo…");
    if (!it.value())
        return QString::fromUtf8("não respondeu daqui");
    return QString::number(*it.value()) + QStringLiteral(" ms");
}

std::optional<QUrl> AcoesDaRede::linkDoCertificado(const QUrl &base, const QString &certUrl)
{
    // A relative base or one without a host has no server to compare against, so it yields no
    // link.
    if (certUrl.isEmpty() || !base.isValid() || base.isRelative() || base.host().isEmpty())
        return std::nullopt;
    // `certUrl` comes from other machines. Pasted after the base as text, an
    // "@outro.example/x" would have turned the base's host into a user name
    // and ".outro.example/x" lengthened the host: it is resolved as a
    // reference below the base's path instead, and a result on any other
    // server is no link.
    const QUrl referencia(certUrl.startsWith(QLatin1Char('/')) ? certUrl.mid(1) : certUrl, QUrl::StrictMode);
    if (!referencia.isValid())
        return std::nullopt;
    QUrl pasta = base.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment);
    // Without the trailing slash, resolving against /app would replace "app" instead of going
    // below it.
    if (!pasta.path().endsWith(QLatin1Char('/')))
        pasta.setPath(pasta.path() + QLatin1Char('/'));
    const QUrl u = pasta.resolved(referencia);
    const auto porta = [](const QUrl &x) { return x.port(x.scheme() == QLatin1String("https") ? 443 : 80); };
    if (!u.isValid() || u.scheme() != base.scheme() || u.host() != base.host() || porta(u) != porta(base)
        || u.userInfo() != base.userInfo())
        return std::nullopt;
    return u;
}

std::optional<QUrl> AcoesDaRede::linkDoCertificado(const QuilvoInfo &q)
{
    // Without the flag there is no link, even when certUrl is set.
    if (!q.temCertificado)
        return std::nullopt;
    return linkDoCertificado(ClienteDaNuvem::endereco(), q.certUrl);
}
