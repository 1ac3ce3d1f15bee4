#include "core/supervisao/AppState.h"
#include "core/atualizacao/AtualizadorApp.h"
#include "core/atualizacao/InstaladorVarkelo.h"
#include "core/supervisao/ServerProcess.h"

#include "core/rede/APIClient.h"
#include "core/atualizacao/AtualizadorServidor.h"
#include "core/rede/Rede.h"
#include "core/comum/Relogio.h"

#include <QCoroNetworkReply>
#include <QCoroTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QScopeGuard>

using namespace std::chrono_literals;

namespace {

QUrl comNetinfo(QUrl base)
{
    QString caminho = base.path();
    if (!caminho.endsWith(QLatin1Char('/')))
        caminho += QLatin1Char('/');
    base.setPath(caminho + QStringLiteral("netinfo"));
    return base;
}

// One GET of "netinfo": true exactly for an HTTP 200 within the time bound.
QCoro::Task<bool> sondarNetinfo(QUrl url)
{
    QNetworkReply *reply = Rede::gerenciador()->get(Rede::pedido(url, std::chrono::milliseconds(1500)));
    co_await reply;
    const QVariant st = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    reply->deleteLater();
    co_return st.isValid() && st.toInt() == 200;
}

} // namespace

AppState *AppState::compartilhado()
{
    static AppState *unico = new AppState();
    return unico;
}

AppState::AppState(QObject *parent) : QObject(parent)
{
    // Plain initial values; construction writes no setting.
    ultimaAtualizacao_ = Relogio::agora();
    ajustes_ = new AjustesDaPessoa(this);
    atualizadorServidor_ = std::make_unique<AtualizadorServidor>();
    // The supervision asks "netinfo" through the probe below.
    supervisao_ = new Supervisao(
        ajustes_, atualizadorServidor_.get(), [](QUrl base) { return sondarNetinfo(comNetinfo(base)); }, this);
    atualizadorApp_ = new AtualizadorApp(this);
    temaEscolhidoEm_ = QDateTime::fromMSecsSinceEpoch(0, Qt::UTC);
    const auto &b = bancada();

    // The settings' changes are announced as ours.
    connect(ajustes_, &AjustesDaPessoa::pastaRepoChanged, this, &AppState::pastaRepoChanged);
    connect(ajustes_, &AjustesDaPessoa::baseURLTextoChanged, this, &AppState::baseURLTextoChanged);
    connect(ajustes_, &AjustesDaPessoa::tokenChanged, this, &AppState::tokenChanged);
    connect(ajustes_, &AjustesDaPessoa::iniciarServidorAutomaticamenteChanged, this,
            &AppState::iniciarServidorAutomaticamenteChanged);
    connect(ajustes_, &AjustesDaPessoa::abrirComSistemaChanged, this, &AppState::abrirComSistemaChanged);
    connect(ajustes_, &AjustesDaPessoa::erroItemDeLoginChanged, this, &AppState::erroItemDeLoginChanged);
    connect(ajustes_, &AjustesDaPessoa::mostrarLuzAtividadeChanged, this, &AppState::mostrarLuzAtividadeChanged);
    connect(ajustes_, &AjustesDaPessoa::mostrarNotificacoesChanged, this, &AppState::mostrarNotificacoesChanged);
    connect(ajustes_, &AjustesDaPessoa::temaIdChanged, this, &AppState::temaIdChanged);
    connect(ajustes_, &AjustesDaPessoa::secaoPainelChanged, this, &AppState::secaoPainelChanged);
    connect(ajustes_, &AjustesDaPessoa::perfilChanged, this, &AppState::perfilChanged);
    connect(ajustes_, &AjustesDaPessoa::tokenProtegidoChanged, this, &AppState::tokenProtegidoChanged);
    connect(ajustes_, &AjustesDaPessoa::chaveiroChanged, this, &AppState::chaveiroChanged);
    connect(ajustes_, &AjustesDaPessoa::paradoPelaPessoaChanged, this, &AppState::paradoPelaPessoaChanged);
    // So are the supervision's; what it has to say shows as the error.
    connect(supervisao_, &Supervisao::servidorAdotadoChanged, this, &AppState::servidorAdotadoChanged);
    connect(supervisao_, &Supervisao::aviso, this, [this](const QString &texto) { setErro(texto); });

    // The first contact is only scheduled: construction goes on at once.
    if (!token().isEmpty()) {
        QPointer<AppState> self(this);
        QTimer::singleShot(0, this, [self] {
            if (self)
                self->carregarEscopo(6);
        });
    }

    // The self-updater's changes are relayed as ours.
    repasses_.append(connect(atualizadorApp_, &AtualizadorApp::mudou, this, &AppState::atualizadorMudou));

    // The derived values follow every input they are computed from.
    estadoIconeVisto_ = estadoIcone();
    textoAtividadeVisto_ = textoAtividade();
    for (auto sinal : {&AppState::statusChanged, &AppState::erroChanged, &AppState::atualizandoAgoraChanged,
                       &AppState::atualizadorMudou, &AppState::paradoPelaPessoaChanged})
        connect(this, sinal, this, &AppState::reavaliarDerivados);
    connect(processo(), &ServerProcess::rodandoChanged, this, &AppState::reavaliarDerivados);

    // A bench run polls at once and never updates; a real run brings the
    // installed Varkelo up to date and starts the self-updater's checks.
    if (b) {
        iniciarPolling(10);
    } else {
        InstaladorVarkelo::sincronizar(false);
        atualizadorApp_->iniciar();
    }

    // A server that ran before a self-update comes back with the new app.
    if (ajustes_->retirarSubidaAposAtualizar()) {
        if (!iniciarServidorAutomaticamente() && !paradoPelaPessoa() && !token().isEmpty())
            iniciarServidor();
    }
}

AppState::~AppState() = default;

void AppState::setToken(const QString &v)
{
    if (token() == v)
        return;
    ++geracaoDoPoll_;
    ajustes_->setToken(v);
}

std::optional<qint64> AppState::statusAtrasadoHaSegundos() const
{
    if (!pollEmVoo_ || !status_ || !pollIniciadoEm_.isValid())
        return std::nullopt;
    const QDateTime agora = Relogio::agora();
    if (pollIniciadoEm_.msecsTo(agora) < 2 * qint64(intervaloPollingMs_))
        return std::nullopt;
    return std::max<qint64>(0, ultimaAtualizacao_.secsTo(agora));
}

void AppState::setErro(const std::optional<QString> &v)
{
    if (erro_ == v)
        return;
    erro_ = v;
    emit erroChanged();
}

void AppState::setStatus(const std::optional<StatusResposta> &v)
{
    if (status_ == v)
        return;
    status_ = v;
    emit statusChanged();
}

void AppState::setEscopo(const std::optional<EscopoDisponivel> &v)
{
    if (escopo_ == v)
        return;
    escopo_ = v;
    emit escopoChanged();
}

void AppState::setSessoes(const QList<SessaoPresenca> &v)
{
    if (sessoes_ == v)
        return;
    sessoes_ = v;
    emit sessoesChanged();
}

void AppState::setUltimaAtualizacao(const QDateTime &v)
{
    ultimaAtualizacao_ = v;
    emit ultimaAtualizacaoChanged();
}

void AppState::setAtualizandoAgora(bool v)
{
    if (atualizandoAgora_ == v)
        return;
    atualizandoAgora_ = v;
    emit atualizandoAgoraChanged();
}

void AppState::definirCatalogoDeTemas(std::function<bool(const QString &)> contem)
{
    catalogoContem_ = std::move(contem);
}

// ---- derived values ----

QUrl AppState::baseURL() const { return ajustes_->baseURL(); }

int AppState::portaDoServidor() const { return baseURL().port(1440); }

bool AppState::etapaPronta() const { return atualizadorApp_->etapa().caso == Etapa::Caso::pronta; }

EstadoIcone AppState::estadoIcone() const
{
    if (atualizandoAgora_)
        return EstadoIcone::atualizando;
    if (!status_)
        return processo()->rodando() && !paradoPelaPessoa() ? EstadoIcone::conectando : EstadoIcone::parado;
    const Etapa::Caso c = atualizadorApp_->etapa().caso;
    if (c == Etapa::Caso::pronta || c == Etapa::Caso::semPermissao)
        return EstadoIcone::atualizacaoPendente;
    if (c == Etapa::Caso::baixando || c == Etapa::Caso::instalando)
        return EstadoIcone::atualizando;
    if (atualizadorApp_->porVir())
        return EstadoIcone::versaoAnunciada;
    return EstadoIcone::funcionando;
}

void AppState::reavaliarDerivados()
{
    const EstadoIcone icone = estadoIcone();
    const std::optional<QString> texto = textoAtividade();
    if (icone != estadoIconeVisto_) {
        estadoIconeVisto_ = icone;
        emit estadoIconeChanged();
    }
    if (texto != textoAtividadeVisto_) {
        textoAtividadeVisto_ = texto;
        emit textoAtividadeChanged();
    }
}

std::optional<QString> AppState::textoAtividade() const
{
    switch (estadoIcone()) {
    case EstadoIcone::parado: return erro_.value_or(QStringLiteral("Servidor local parado"));
    case EstadoIcone::conectando: return erro_.value_or(QStringLiteral("Conectando…"));
    case EstadoIcone::atualizando: return QStringLiteral("Atualizando para a geração mais nova…");
    default: return std::nullopt;
    }
}

// ---- the control loop ----

void AppState::iniciarPolling(double intervaloSegundos)
{
    intervaloPollingMs_ = std::max(1, int(intervaloSegundos * 1000));
    atualizarStatus();
    agendarPolling(intervaloSegundos);
}

void AppState::retomarPolling()
{
    // The interval last asked for: 10 s, or 2 s while the tray panel is on
    // screen (opening the main window reloads the scope under it).
    iniciarPolling(intervaloPollingMs_ / 1000.0);
}

void AppState::agendarPolling(double intervaloSegundos)
{
    intervaloPollingMs_ = std::max(1, int(intervaloSegundos * 1000));
    if (timerStatus_) {
        timerStatus_->stop();
        timerStatus_->deleteLater();
    }
    auto *t = new QTimer(this);
    t->setInterval(intervaloPollingMs_);
    QPointer<AppState> self(this);
    connect(t, &QTimer::timeout, this, [self] {
        if (self)
            self->atualizarStatus();
    });
    t->start();
    timerStatus_ = t;
}

void AppState::atualizarStatus()
{
    if (token().isEmpty()) {
        setStatus(std::nullopt);
        return;
    }
    // A tick while a poll runs starts no second one: a slow server never
    // collects a pile of waiting polls that would starve every other
    // request. The answer is overdue, though: a cheap probe tells a slow
    // server from a silent one, and the views learn how old their status is.
    if (pollEmVoo_) {
        sondarVida();
        supervisao_->verificarFilhoTravado();
        emit statusAtrasadoChanged();
        return;
    }
    pollEmVoo_ = true;
    pollIniciadoEm_ = Relogio::agora();
    pollar(geracaoDoPoll_);
}

QCoro::Task<> AppState::sondarVida()
{
    if (sondandoVida_)
        co_return;
    QPointer<AppState> self(this);
    sondandoVida_ = true;
    auto fim = qScopeGuard([self] {
        if (self)
            self->sondandoVida_ = false;
    });
    // Any HTTP answer to "netinfo" is a sign of life, whatever its status.
    Rede::Resposta resposta(
        Rede::gerenciador()->get(Rede::pedido(comNetinfo(baseURL()), std::chrono::milliseconds(1500))));
    QNetworkReply *reply = resposta.get();
    reply->setReadBufferSize(16 * 1024);
    QObject ouvinte;
    // Nothing of the body is kept: the headers are all a probe needs.
    QObject::connect(reply, &QNetworkReply::metaDataChanged, &ouvinte, [reply] { reply->abort(); });
    co_await reply;
    if (!self)
        co_return;
    if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid())
        supervisao_->sinalDeVida();
}

std::optional<QString> AppState::descreverFalha(const Falha &f) const
{
    const ErroAPI *e = f.api();
    const bool semResposta = e && e->caso == ErroAPI::Caso::semServidor;
    if (semResposta && !processo()->rodando() && !supervisao_->subindo() && !supervisao_->religando()) {
        // What keeps the server from running says more than "no answer".
        if (supervisao_->motivoSemServidor())
            return supervisao_->motivoSemServidor();
        // The person stopped it: it is simply stopped, nothing went wrong.
        if (paradoPelaPessoa())
            return std::nullopt;
    }
    // The status request ran out of time while the server answered other
    // requests: slow, not gone.
    const std::optional<QDateTime> &vida = supervisao_->ultimoSinalDeVida();
    if (semResposta && vida && pollIniciadoEm_.isValid() && *vida >= pollIniciadoEm_)
        return QStringLiteral("O servidor local está demorando para responder.");
    return f.descricao();
}

QCoro::Task<> AppState::pollar(quint64 geracao)
{
    QPointer<AppState> self(this);
    const QString tok = token();
    bool ok = false;
    // Every way out of this poll ends it. A poll made stale by a new token
    // hands over at once to one with the token now in force.
    auto fim = qScopeGuard([self, tok, &ok] {
        if (!self)
            return;
        self->pollEmVoo_ = false;
        emit self->statusAtrasadoChanged();
        if (self->token() != tok) {
            if (!self->token().isEmpty())
                QTimer::singleShot(0, self.data(), [self] {
                    if (self)
                        self->atualizarStatus();
                });
            return;
        }
        emit self->pollConcluido(ok);
    });

    // The status request keeps the API's own deadline: a server that takes
    // a few seconds to answer is slow, not silent.
    APIClient api{baseURL()};
    api.prazo = prazoDoStatus_;
    const Resultado<StatusResposta> r = co_await api.status(tok);
    if (!self || self->geracaoDoPoll_ != geracao)
        co_return;
    const ErroAPI *falhaApi = r.ok() ? nullptr : r.falha().api();
    const bool semResposta = falhaApi && falhaApi->caso == ErroAPI::Caso::semServidor;
    if (!semResposta)
        supervisao_->sinalDeVida();

    if (r.ok()) {
        // The person stopped the server: a late answer of the one going down
        // does not bring its status back.
        if (paradoPelaPessoa() && processo()->rodando())
            co_return;
        ok = true;
        const StatusResposta s = r.valor();
        if (buildAnterior_ && *buildAnterior_ != s.build) {
            setAtualizandoAgora(true);
            QTimer::singleShot(4000, this, [self] {
                if (self)
                    self->setAtualizandoAgora(false);
            });
        }
        buildAnterior_ = s.build;
        setStatus(s);

        if (s.tema && *s.tema != temaId() && catalogoContem_ && catalogoContem_(*s.tema)
            && temaEscolhidoEm_.msecsTo(Relogio::agora()) > 5000)
            setTemaId(*s.tema);

        if (etapaPronta() && s.ocioso.value_or(false))
            instalarAtualizacaoDoApp();

        supervisao_->servidorRespondeu();
        setErro(std::nullopt);
        setUltimaAtualizacao(Relogio::agora());

        // The cloud is asked beside the poll, never in its way. A folder
        // picked by hand is never touched.
        if (supervisao_->instalacaoGerenciada()) {
            verificarNuvemEmSegundoPlano(s);
            atualizadorServidor_->sincronizarEditorEmSegundoPlano();
        }

        // The server came up after the first contact gave up: load the
        // token's scope now.
        if (!escopo_ && !carregandoEscopo_)
            carregarEscopoDoPoll();
    } else {
        setStatus(std::nullopt);
        setErro(descreverFalha(r.falha()));
        if (!processo()->rodando() && etapaPronta())
            instalarAtualizacaoDoApp();
        supervisao_->religarServidorSePrecisar(semResposta);
    }

    APIClient presencas{baseURL()};
    presencas.prazo = std::chrono::milliseconds(std::max(intervaloPollingMs_, 1000));
    const Resultado<PresencaResposta> p = co_await presencas.presenca(tok);
    if (!self || self->geracaoDoPoll_ != geracao)
        co_return;
    if (p.ok() || (p.falha().api() && p.falha().api()->caso != ErroAPI::Caso::semServidor))
        supervisao_->sinalDeVida();
    if (p.ok())
        setSessoes(p.valor().sessoes);
}

QCoro::Task<> AppState::carregarEscopoDoPoll()
{
    QPointer<AppState> self(this);
    carregandoEscopo_ = true;
    APIClient api{baseURL()};
    const QString tok = token();
    const Resultado<EscopoDisponivel> r = co_await api.escopoDisponivel(tok);
    if (!self)
        co_return;
    carregandoEscopo_ = false;
    if (r.ok() && tok == token())
        setEscopo(r.valor());
}

void AppState::verificarNuvemEmSegundoPlano(const StatusResposta &s)
{
    const bool ocioso = s.ocioso.value_or(true); // a server that does not say is taken as idle
    // A build already on disk is started once the set is idle.
    if (buildNovaEsperando_) {
        if (ocioso && !reiniciandoParaBuildNova_) {
            const QString mensagem = *buildNovaEsperando_;
            buildNovaEsperando_.reset();
            reiniciarComBuildNova(mensagem);
        }
        return;
    }
    // Server builds, like app updates, go in only while nothing runs on the set.
    if (!ocioso || verificandoNuvem_ || reiniciandoParaBuildNova_)
        return;
    if (nuvemDeNovoEm_ && Relogio::agora() < *nuvemDeNovoEm_)
        return;
    verificandoNuvem_ = true;
    verificarNuvem(s.build, s.buildReal);
}

QCoro::Task<> AppState::verificarNuvem(std::optional<QString> build, std::optional<QString> buildReal)
{
    QPointer<AppState> self(this);
    if (!build) {
        verificandoNuvem_ = false;
        co_return;
    }
    // One look at the cloud's build first: when the cloud fails, the next
    // poll does not ask it again at once.
    const Resultado<NetinfoVPS> remoto = co_await ClienteDaNuvem::buscarNetinfoVPS();
    if (!self)
        co_return;
    if (!remoto) {
        ++falhasDaNuvem_;
        nuvemDeNovoEm_ = Relogio::agora().addMSecs(Supervisao::pausaAposFalhas(falhasDaNuvem_));
        verificandoNuvem_ = false;
        co_return;
    }
    falhasDaNuvem_ = 0;
    nuvemDeNovoEm_.reset();
    if (remoto->buildEfetivo() == buildReal.value_or(*build)) {
        verificandoNuvem_ = false;
        co_return;
    }
    const std::optional<QString> msg = co_await atualizadorServidor_->verificarEAplicarAtualizacao(build, buildReal);
    if (!self)
        co_return;
    verificandoNuvem_ = false;
    if (!msg)
        co_return;
    // The set may have gone on air while the package came down.
    if (status_ && !status_->ocioso.value_or(true)) {
        buildNovaEsperando_ = *msg;
        co_return;
    }
    co_await reiniciarComBuildNova(*msg);
}

QCoro::Task<> AppState::reiniciarComBuildNova(QString mensagem)
{
    QPointer<AppState> self(this);
    reiniciandoParaBuildNova_ = true;
    setErro(mensagem);
    pararServidor();
    co_await supervisao_->esperarFilhoEPorta(30);
    if (!self)
        co_return;
    reiniciandoParaBuildNova_ = false;
    iniciarServidor();
}

void AppState::pararServidorAPedido()
{
    if (bancada())
        return;
    ajustes_->setParadoPelaPessoa(true);
    // A poll in flight speaks for the server that is going away.
    ++geracaoDoPoll_;
    supervisao_->esquecerMotivoSemServidor();
    pararServidor();
    setStatus(std::nullopt);
    setSessoes({});
    setErro(std::nullopt);
}

void AppState::instalarAtualizacaoDoApp()
{
    QPointer<AppState> self(this);
    atualizadorApp_->instalar({[self] { return self && self->processo()->rodando(); },
                               [self] {
                                   if (self)
                                       self->pararServidor();
                               }});
}

void AppState::carregarEscopo(int tentativasRestantes)
{
    if (token().isEmpty())
        return;
    primeiroContato(tentativasRestantes);
}

QCoro::Task<> AppState::primeiroContato(int tentativasRestantes)
{
    QPointer<AppState> self(this);
    if (iniciarServidorAutomaticamente() && !paradoPelaPessoa() && !processo()->rodando() && !status_) {
        if (supervisao_->instalacaoGerenciada()) {
            atualizadorServidor_->instalarSeNecessario();
            const ResultadoVazio baixado = co_await atualizadorServidor_->garantirSistemaBaixado();
            if (!self)
                co_return;
            if (!baixado.ok()) {
                // The reason stays until the situation changes: polls keep
                // it, and the download is tried again after a pause.
                supervisao_->registrarFalhaDeSubida(textoPrimeiraExecucao(baixado.falha().descricao()));
                pollarSeAindaNao();
                co_return;
            }
            const QString tok = token();
            co_await AtualizadorServidor::semearPessoaSeNecessario(tok);
            if (!self)
                co_return;
        }
        iniciarServidor();
    }

    const APIClient api{baseURL()};
    const QString tok = token();
    const Resultado<EscopoDisponivel> r = co_await api.escopoDisponivel(tok);
    if (!self)
        co_return;
    if (r.ok()) {
        setEscopo(r.valor());
        setErro(std::nullopt);
        retomarPolling();
        co_return;
    }
    setEscopo(std::nullopt);
    if (tentativasRestantes > 0 && (processo()->rodando() || status_)) {
        setErro(QStringLiteral("Conectando ao servidor local…"));
        co_await QCoro::sleepFor(1s);
        if (!self)
            co_return;
        carregarEscopo(tentativasRestantes - 1);
        co_return;
    }
    setErro(descreverFalha(r.falha()));
    // Polling runs whatever the first contact gave: a server that comes up
    // later is polled (and its scope loaded), one that vanished restarted.
    pollarSeAindaNao();
}

void AppState::pollarSeAindaNao()
{
    // No poll at once: the failure just shown stays until the first tick.
    if (!timerStatus_)
        agendarPolling(10);
}

void AppState::escolherTema(const QString &id)
{
    temaEscolhidoEm_ = Relogio::agora();
    setTemaId(id);
    if (bancada() || token().isEmpty())
        return;
    [](QUrl base, QString tok, QString tema) -> QCoro::Task<> {
        QJsonObject corpo;
        corpo.insert(QLatin1String("tema"), tema);
        const APIClient api{base};
        const QString caminho = QString::fromLatin1("/api/local/tema");
        co_await api.postar(caminho, tok, corpo);
    }(baseURL(), token(), id);
}

QCoro::Task<std::optional<Falha>> AppState::tentarNovoToken(QString novo)
{
    QPointer<AppState> self(this);
    const APIClient api{baseURL()};
    const Resultado<EscopoDisponivel> r = co_await api.escopoDisponivel(novo);
    if (!r.ok())
        co_return r.falha();
    if (!self)
        co_return std::nullopt;
    setToken(novo);
    setEscopo(r.valor());
    setErro(std::nullopt);
    retomarPolling();
    co_return std::nullopt;
}

void AppState::deslogar()
{
    // Stopped first: the stop through the port needs to know that a server
    // answered, which the cleared status would no longer say.
    pararServidor();
    setToken(QString());
    supervisao_->esquecerMotivoSemServidor();
    setEscopo(std::nullopt);
    setStatus(std::nullopt);
    setSessoes({});
    setErro(std::nullopt);
}

void AppState::abrirVarkelo()
{
    // The installed Varkelo (installed or refreshed first from the copy we
    // carry); without one, the local web app in the browser.
    InstaladorVarkelo::abrir(baseURL());
}
