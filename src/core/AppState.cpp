#include "AppState.h"
#include "InstaladorVarkelo.h"

#include "AjustesQuilvo.h"
#include "Ajustes.h"
#include "APIClient.h"
#include "AtualizadorServidor.h"
#include "ItemDeLogin.h"
#include "KeychainStore.h"
#include "Plataforma.h"
#include "Rede.h"
#include "Relogio.h"
#include "TokenStore.h"

#include <QCoreApplication>
#include <QCoroNetworkReply>
#include <QCoroTimer>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QScopeGuard>

using namespace std::chrono_literals;

namespace {

const QString urlPadrao = QStringLiteral("http://localhost:1440");
const QString temaPadrao = QStringLiteral("theme-apple-dark");
const QString nomeItemDeLogin = QStringLiteral("quilvo");

namespace chave {
const QString pastaRepo = QStringLiteral("pastaRepo");
const QString baseURL = QStringLiteral("baseURL");
const QString iniciarAuto = QStringLiteral("iniciarServidorAutomaticamente");
const QString luz = QStringLiteral("mostrarLuzAtividade");
const QString tema = QStringLiteral("tema");
const QString perfil = QStringLiteral("perfil");
const QString tokenNoKeychain = QStringLiteral("tokenNoKeychain");
const QString subirAposAtualizar = QStringLiteral("subirServidorAposAtualizar");
const QString secaoPainel = QStringLiteral("secaoPainel");
} // namespace chave

std::optional<AppState::Bancada> lerBancada()
{
    const QByteArray token = qgetenv("QUILVO_BANCADA_TOKEN");
    if (token.isEmpty())
        return std::nullopt;
    AppState::Bancada b;
    b.token = QString::fromUtf8(token);
    b.url = qEnvironmentVariableIsSet("QUILVO_BANCADA_URL") ? qEnvironmentVariable("QUILVO_BANCADA_URL")
                                                             : QStringLiteral("http://localhost:1442");
    return b;
}

std::optional<AppState::Bancada> &bancadaGuardada()
{
    static std::optional<AppState::Bancada> b = lerBancada();
    return b;
}

// A text that parses as an absolute address, or none.
std::optional<QUrl> endereco(const QString &texto)
{
    const QUrl u(texto, QUrl::StrictMode);
    if (!u.isValid() || u.scheme().isEmpty() || u.host().isEmpty())
        return std::nullopt;
    return u;
}

void gravar(const QString &k, const QVariant &v)
{
    AjustesQuilvo s;
    s.setValue(k, v);
}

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
    QNetworkRequest req(url);
    req.setTransferTimeout(1500);
    req.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    QNetworkReply *reply = Rede::gerenciador()->get(req);
    co_await reply;
    const QVariant st = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    reply->deleteLater();
    co_return st.isValid() && st.toInt() == 200;
}

} // namespace

const std::optional<AppState::Bancada> &AppState::bancada() { return bancadaGuardada(); }

void AppState::recalcularBancadaParaTestes() { bancadaGuardada() = lerBancada(); }

AppState *AppState::compartilhado()
{
    static AppState *unico = new AppState();
    return unico;
}

AppState::AppState(QObject *parent)
    : QObject(parent)
{
    // 1. plain initial values (no settings written)
    ultimaAtualizacao_ = Relogio::agora();
    processo_ = new ServerProcess(this);
    atualizadorApp_ = new AtualizadorApp(this);
    temaEscolhidoEm_ = QDateTime::fromMSecsSinceEpoch(0, Qt::UTC);

    AjustesQuilvo s;
    const auto &b = bancada();

    // 2.-4. folder, address, token
    pastaRepo_ = Ajustes::texto(s, chave::pastaRepo).value_or(Plataforma::pastaServidorGerenciada());
    baseURLTexto_ = Ajustes::texto(s, chave::baseURL).value_or(urlPadrao);
    if (b) {
        token_ = b->token;
        baseURLTexto_ = b->url;
    } else {
        token_ = TokenStore::ler();
    }

    // 5.-10.
    iniciarServidorAutomaticamente_ = b ? false : Ajustes::booleano(s, chave::iniciarAuto).value_or(true);
    abrirComSistema_ = ItemDeLogin::habilitado(nomeItemDeLogin);
    mostrarLuzAtividade_ = Ajustes::booleano(s, chave::luz).value_or(true);
    temaId_ = Ajustes::texto(s, chave::tema).value_or(temaPadrao);
    perfil_ = Secoes::perfilDeTexto(Ajustes::texto(s, chave::perfil).value_or(QString()));
    tokenProtegido_ = Ajustes::booleano(s, chave::tokenNoKeychain).value_or(false);
    // The main window opens on the last section used; an unknown name opens
    // the overview.
    secaoPainel_ = Secoes::secaoDeTexto(Ajustes::texto(s, chave::secaoPainel).value_or(QString()))
                       .value_or(SecaoPainel::geral);

    // 11. first contact: only scheduled, construction goes on at once
    if (!token_.isEmpty()) {
        QPointer<AppState> self(this);
        QTimer::singleShot(0, this, [self] {
            if (self)
                self->carregarEscopo(6);
        });
    }

    // 12. relay the self-updater's changes
    repasses_.append(connect(atualizadorApp_, &AtualizadorApp::mudou, this, &AppState::atualizadorMudou));

    // The derived values follow every input they are computed from.
    estadoIconeVisto_ = estadoIcone();
    textoAtividadeVisto_ = textoAtividade();
    for (auto sinal : {&AppState::statusChanged, &AppState::erroChanged, &AppState::atualizandoAgoraChanged,
                       &AppState::atualizadorMudou})
        connect(this, sinal, this, &AppState::reavaliarDerivados);
    connect(processo_, &ServerProcess::rodandoChanged, this, &AppState::reavaliarDerivados);

    // 13.
    if (b) {
        if (qEnvironmentVariableIsSet("QUILVO_BANCADA_TEMA"))
            temaId_ = qEnvironmentVariable("QUILVO_BANCADA_TEMA");
        iniciarPolling(10);
    } else {
        InstaladorVarkelo::sincronizar(false);
        atualizadorApp_->iniciar();
    }

    // 14. a server started by hand before a self-update comes back
    if (Ajustes::booleano(s, chave::subirAposAtualizar).value_or(false)) {
        s.remove(chave::subirAposAtualizar);
        if (!iniciarServidorAutomaticamente_ && !token_.isEmpty())
            iniciarServidor();
    }
}

AppState::~AppState() = default;

// ---- setters with their persistence rules ----

void AppState::setPastaRepo(const QString &v)
{
    if (pastaRepo_ == v)
        return;
    pastaRepo_ = v;
    if (!bancada())
        gravar(chave::pastaRepo, v);
    emit pastaRepoChanged();
}

void AppState::setBaseURLTexto(const QString &v)
{
    if (baseURLTexto_ == v)
        return;
    baseURLTexto_ = v;
    if (!bancada())
        gravar(chave::baseURL, v);
    emit baseURLTextoChanged();
}

void AppState::setToken(const QString &v)
{
    if (token_ == v)
        return;
    token_ = v;
    if (!bancada())
        TokenStore::salvar(v);
    emit tokenChanged();
}

void AppState::setIniciarServidorAutomaticamente(bool v)
{
    if (iniciarServidorAutomaticamente_ == v)
        return;
    iniciarServidorAutomaticamente_ = v;
    gravar(chave::iniciarAuto, v);
    emit iniciarServidorAutomaticamenteChanged();
}

void AppState::setAbrirComSistema(bool v)
{
    if (abrirComSistema_ == v)
        return;
    abrirComSistema_ = v;
    emit abrirComSistemaChanged();

    const bool habilitado = ItemDeLogin::habilitado(nomeItemDeLogin);
    if (v == habilitado)
        return;
    const std::optional<QString> falha =
        v ? ItemDeLogin::registrar(nomeItemDeLogin, QStringLiteral("Quilvo"), QCoreApplication::applicationFilePath())
          : ItemDeLogin::desregistrar(nomeItemDeLogin);
    if (falha)
        setErro(QStringLiteral("Não consegui mudar abertura automática: ") + *falha);
}

void AppState::setMostrarLuzAtividade(bool v)
{
    if (mostrarLuzAtividade_ == v)
        return;
    mostrarLuzAtividade_ = v;
    gravar(chave::luz, v);
    emit mostrarLuzAtividadeChanged();
}

void AppState::setTemaId(const QString &v)
{
    if (temaId_ == v)
        return;
    temaId_ = v;
    if (!bancada())
        gravar(chave::tema, v);
    emit temaIdChanged();
}

void AppState::setSecaoPainel(SecaoPainel v)
{
    if (secaoPainel_ == v)
        return;
    secaoPainel_ = v;
    if (!bancada())
        gravar(chave::secaoPainel, Secoes::textoDaSecao(v));
    emit secaoPainelChanged();
}

void AppState::setPerfil(Perfil v)
{
    if (perfil_ == v)
        return;
    perfil_ = v;
    if (!bancada())
        gravar(chave::perfil, Secoes::textoDoPerfil(v));
    emit perfilChanged();
}

void AppState::setTokenProtegido(bool v)
{
    if (bancada()) {
        // The workbench's token is pinned and never stored.
        if (tokenProtegido_ == v)
            return;
        tokenProtegido_ = v;
        emit tokenProtegidoChanged();
        return;
    }
    if (!v && esperandoChaveiro_) {
        desistirDoChaveiro();
        return;
    }
    if (tokenProtegido_ == v || esperandoChaveiro_)
        return;
    if (!v) {
        const std::optional<QString> falha = TokenStore::voltarAoArquivo(token_);
        if (!falha)
            tokenProtegido_ = false;
        setChaveiro(false, falha);
        // Also on a failure, so a switch already moved by the person goes back.
        emit tokenProtegidoChanged();
        return;
    }
    if (token_.isEmpty()) {
        // Nothing to move: no item is written and no file is left.
        TokenStore::concluirProtecao();
        tokenProtegido_ = true;
        setChaveiro(false, std::nullopt);
        emit tokenProtegidoChanged();
        return;
    }
    setChaveiro(true, std::nullopt);
    protegerNoChaveiro(++tentativaDoChaveiro_);
}

void AppState::desistirDoChaveiro()
{
    // The keyring's write cannot be called off; it ends on its own, and a
    // copy it leaves there is removed then (protegerNoChaveiro).
    if (esperandoChaveiro_)
        setChaveiro(false, QString::fromUtf8("Você desistiu de esperar o chaveiro. O token continua no arquivo."));
}

void AppState::setChaveiro(bool esperando, const std::optional<QString> &falha)
{
    if (esperandoChaveiro_ == esperando && falhaDoChaveiro_ == falha)
        return;
    esperandoChaveiro_ = esperando;
    falhaDoChaveiro_ = falha;
    emit chaveiroChanged();
}

QCoro::Task<> AppState::protegerNoChaveiro(quint64 tentativa)
{
    QPointer<AppState> self(this);
    const auto atual = [&self, tentativa] {
        return self && self->esperandoChaveiro_ && self->tentativaDoChaveiro_ == tentativa;
    };
    std::optional<QString> falha;
    // Whatever way this attempt ends, it stops waiting.
    const auto fim = qScopeGuard([&] {
        if (atual())
            self->setChaveiro(false, falha);
    });

    QString escrito = self->token_;
    for (;;) {
        auto gravacao = KeychainStore::gravar(escrito);
        falha = co_await gravacao;
        if (!atual()) {
            // Given up (or the state is gone) while the keyring asked: a copy
            // written since then does not stay there while the token lives in
            // the file. An attempt that waits now writes its own.
            if (!falha && !TokenStore::modoProtegido() && !(self && self->esperandoChaveiro_))
                KeychainStore::apagarEmSegundoPlano();
            co_return;
        }
        if (falha || self->token_ == escrito)
            break;
        // The token was switched or forgotten meanwhile: the current one moves.
        if (self->token_.isEmpty()) {
            KeychainStore::apagarEmSegundoPlano();
            break;
        }
        escrito = self->token_;
    }
    if (falha) {
        falha = *falha + QString::fromUtf8(" O token continua no arquivo.");
        co_return;
    }
    TokenStore::concluirProtecao();
    self->tokenProtegido_ = true;
    self->setChaveiro(false, std::nullopt);
    emit self->tokenProtegidoChanged();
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

void AppState::setServidorAdotado(bool v)
{
    if (servidorAdotado_ == v)
        return;
    servidorAdotado_ = v;
    emit servidorAdotadoChanged();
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

QUrl AppState::baseURL() const { return endereco(baseURLTexto_).value_or(QUrl(urlPadrao)); }

int AppState::portaDoServidor() const { return baseURL().port(1440); }

bool AppState::etapaPronta() const { return atualizadorApp_->etapa().caso == Etapa::Caso::pronta; }

bool AppState::instalacaoGerenciada() const
{
    // Asked on every poll; the answer changes only with the folder.
    if (!gerenciadaPara_ || *gerenciadaPara_ != pastaRepo_) {
        gerenciadaPara_ = pastaRepo_;
        gerenciada_ = AtualizadorServidor::ehInstalacaoGerenciada(pastaRepo_);
    }
    return gerenciada_;
}

EstadoIcone AppState::estadoIcone() const
{
    if (atualizandoAgora_)
        return EstadoIcone::atualizando;
    if (!status_)
        return processo_->rodando() ? EstadoIcone::conectando : EstadoIcone::parado;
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
    case EstadoIcone::parado:
        return erro_.value_or(QStringLiteral("Servidor local parado"));
    case EstadoIcone::conectando:
        return erro_.value_or(QStringLiteral("Conectando…"));
    case EstadoIcone::atualizando:
        return QStringLiteral("Atualizando para a geração mais nova…");
    default:
        return std::nullopt;
    }
}

// ---- the control loop ----

void AppState::iniciarPolling(double intervaloSegundos)
{
    intervaloPollingMs_ = std::max(1, int(intervaloSegundos * 1000));
    atualizarStatus();
    agendarPolling(intervaloSegundos);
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
    if (token_.isEmpty()) {
        setStatus(std::nullopt);
        return;
    }
    // A tick while a poll runs does nothing: a slow server never collects a
    // pile of waiting polls that would starve every other request.
    if (pollEmVoo_)
        return;
    pollEmVoo_ = true;
    pollar();
}

std::chrono::milliseconds AppState::prazoDoPoll() const
{
    // A little under the interval, so the tick after a poll that ran out of
    // time finds it over and asks again.
    return std::chrono::milliseconds(std::max(intervaloPollingMs_ * 9 / 10, std::min(intervaloPollingMs_, 500)));
}

QCoro::Task<> AppState::pollar()
{
    QPointer<AppState> self(this);
    // Status and presence together never outlive the interval.
    const std::chrono::milliseconds prazo = prazoDoPoll();
    QElapsedTimer decorrido;
    decorrido.start();
    APIClient api{baseURL()};
    api.prazo = prazo;
    const QString tok = token_;

    const Resultado<StatusResposta> r = co_await api.status(tok);
    // A poll that was under way when the token changed (log out, switch)
    // speaks for a token that is no longer ours.
    if (!self || self->token_ != tok)
        co_return;

    if (r.ok()) {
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

        if (s.tema && *s.tema != temaId_ && catalogoContem_ && catalogoContem_(*s.tema)
            && temaEscolhidoEm_.msecsTo(Relogio::agora()) > 5000)
            setTemaId(*s.tema);

        if (etapaPronta() && s.ocioso.value_or(false))
            atualizadorApp_->instalar(this);

        setErro(std::nullopt);
        falhasSeguidasDeStatus_ = 0;
        semRespostaDesde_.reset();
        setUltimaAtualizacao(Relogio::agora());

        // The cloud is asked beside the poll, never in its way. A folder
        // picked by hand is never touched.
        if (instalacaoGerenciada()) {
            verificarNuvemEmSegundoPlano(s);
            AtualizadorServidor::sincronizarEditorEmSegundoPlano();
        }

        // The server came up after the first contact gave up: load the
        // token's scope now.
        if (!escopo_ && !carregandoEscopo_)
            carregarEscopoDoPoll();
    } else {
        setStatus(std::nullopt);
        setErro(r.falha().descricao());
        if (!processo_->rodando() && etapaPronta())
            atualizadorApp_->instalar(this);
        const ErroAPI *api = r.falha().api();
        religarServidorSePrecisar(api && api->caso == ErroAPI::Caso::semServidor);
    }

    const std::chrono::milliseconds resta = prazo - std::chrono::milliseconds(decorrido.elapsed());
    if (resta.count() > 0) {
        api.prazo = resta;
        const Resultado<PresencaResposta> p = co_await api.presenca(tok);
        if (!self)
            co_return;
        if (p.ok())
            setSessoes(p.valor().sessoes);
    }
    pollEmVoo_ = false;
    emit pollConcluido(r.ok());
}

QCoro::Task<> AppState::carregarEscopoDoPoll()
{
    QPointer<AppState> self(this);
    carregandoEscopo_ = true;
    APIClient api{baseURL()};
    api.prazo = prazoDoPoll();
    const QString tok = token_;
    const Resultado<EscopoDisponivel> r = co_await api.escopoDisponivel(tok);
    if (!self)
        co_return;
    carregandoEscopo_ = false;
    if (r.ok() && tok == token_)
        setEscopo(r.valor());
}

void AppState::verificarNuvemEmSegundoPlano(const StatusResposta &s)
{
    const bool ocioso = s.ocioso.value_or(true);   // a server that does not say is taken as idle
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
    const Resultado<NetinfoVPS> remoto = co_await AtualizadorServidor::buscarNetinfoVPS();
    if (!self)
        co_return;
    if (!remoto) {
        ++falhasDaNuvem_;
        const qint64 pausa = std::min(pausaNuvemMaximaMs, pausaNuvemInicialMs << std::min(falhasDaNuvem_ - 1, 10));
        nuvemDeNovoEm_ = Relogio::agora().addMSecs(pausa);
        verificandoNuvem_ = false;
        co_return;
    }
    falhasDaNuvem_ = 0;
    nuvemDeNovoEm_.reset();
    if (remoto->buildEfetivo() == buildReal.value_or(*build)) {
        verificandoNuvem_ = false;
        co_return;
    }
    const std::optional<QString> msg = co_await AtualizadorServidor::verificarEAplicarAtualizacao(build, buildReal);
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
    co_await esperarFilhoEPorta(30);
    if (!self)
        co_return;
    reiniciandoParaBuildNova_ = false;
    iniciarServidor();
}

void AppState::religarServidorSePrecisar(bool semResposta)
{
    if (!iniciarServidorAutomaticamente_ || token_.isEmpty())
        return;
    const QDateTime agora = Relogio::agora();
    if (processo_->rodando()) {
        // Our child runs but does not answer. A slow start or a busy moment
        // gets about a minute; after that it counts as hung. A child that
        // answers, even with a refusal, is not hung.
        if (!semResposta) {
            semRespostaDesde_.reset();
            return;
        }
        if (!semRespostaDesde_) {
            semRespostaDesde_ = agora;
            return;
        }
        if (semRespostaDesde_->msecsTo(agora) < esperaPorFilhoTravadoMs)
            return;
    } else {
        semRespostaDesde_.reset();
        ++falhasSeguidasDeStatus_;
        if (falhasSeguidasDeStatus_ < 2)
            return;
    }
    if (religando_)
        return;
    if (ultimaSubidaAutomatica_ && ultimaSubidaAutomatica_->msecsTo(agora) < 30000)
        return;
    ultimaSubidaAutomatica_ = agora;
    falhasSeguidasDeStatus_ = 0;
    semRespostaDesde_.reset();
    setErro(QStringLiteral("O servidor local parou de responder — subindo de novo sozinho…"));
    religar();
}

QCoro::Task<> AppState::religar()
{
    QPointer<AppState> self(this);
    religando_ = true;
    if (processo_->rodando()) {
        // A hung child of ours: polite stop, forced after 3 s; then the port.
        processo_->parar();
        co_await esperarFilhoEPorta((ServerProcess::esperaAntesDeForcar + 2) * 10);
        if (!self)
            co_return;
    }
    if (instalacaoGerenciada()) {
        const bool trouxe = co_await AtualizadorServidor::resgatarSeHouverVersaoNova();
        if (!self)
            co_return;
        if (trouxe)
            setErro(QString::fromUtf8("O servidor não subia: trouxe a versão da nuvem e estou subindo de novo…"));
    }
    religando_ = false;
    iniciarServidor();
}

void AppState::iniciarServidor()
{
    if (bancada() || subindo_ || processo_->rodando())
        return;
    subindo_ = true;
    subirOuAdotar();
}

QCoro::Task<> AppState::subirOuAdotar()
{
    QPointer<AppState> self(this);
    const bool responde = co_await algumServidorResponde();
    if (!self)
        co_return;
    if (responde) {
        if (!servidorAdotado_)
            processo_->adicionarLog(QStringLiteral("— já havia um servidor no ar nesta porta: adotado, não subo outro —"));
        setServidorAdotado(true);
    } else {
        setServidorAdotado(false);
        if (instalacaoGerenciada())
            AtualizadorServidor::instalarSeNecessario();
        processo_->iniciar(pastaRepo_);
        semRespostaDesde_.reset();
    }
    subindo_ = false;
}

QCoro::Task<bool> AppState::algumServidorResponde()
{
    const QUrl url = comNetinfo(baseURL());
    const bool responde = co_await sondarNetinfo(url);
    co_return responde;
}

QCoro::Task<> AppState::esperarFilhoEPorta(int esperas)
{
    QPointer<AppState> self(this);
    for (int i = 0; i < esperas && processo_->rodando(); ++i) {
        co_await QCoro::sleepFor(100ms);
        if (!self)
            co_return;
    }
    co_await esperarPortaLivre();
}

QCoro::Task<> AppState::esperarPortaLivre()
{
    QPointer<AppState> self(this);
    const QUrl url = comNetinfo(endereco(baseURLTexto_).value_or(QUrl(urlPadrao)));
    for (int i = 0; i < 30; ++i) {
        const bool ocupada = co_await sondarNetinfo(url);
        if (!ocupada || !self)
            co_return;
        if (i < 29)
            co_await QCoro::sleepFor(200ms);
    }
}

void AppState::pararServidor()
{
    if (bancada())
        return;
    if (processo_->rodando()) {
        processo_->parar();
        return;
    }
    if (!servidorAdotado_ && !status_)
        return;
    processo_->pararPelaPorta(portaDoServidor());
    setServidorAdotado(false);
}

void AppState::carregarEscopo(int tentativasRestantes)
{
    if (token_.isEmpty())
        return;
    primeiroContato(tentativasRestantes);
}

QCoro::Task<> AppState::primeiroContato(int tentativasRestantes)
{
    QPointer<AppState> self(this);
    if (iniciarServidorAutomaticamente_ && !processo_->rodando() && !status_) {
        if (instalacaoGerenciada()) {
            AtualizadorServidor::instalarSeNecessario();
            const ResultadoVazio baixado = co_await AtualizadorServidor::garantirSistemaBaixado();
            if (!self)
                co_return;
            if (!baixado.ok()) {
                setErro(QStringLiteral("Primeira execução precisa de internet para baixar o Varkelo (")
                        + baixado.falha().descricao() + QStringLiteral(")"));
                pollarSeAindaNao();
                co_return;
            }
            const QString tok = token_;
            co_await AtualizadorServidor::semearPessoaSeNecessario(tok);
            if (!self)
                co_return;
        }
        iniciarServidor();
    }

    const APIClient api{baseURL()};
    const QString tok = token_;
    const Resultado<EscopoDisponivel> r = co_await api.escopoDisponivel(tok);
    if (!self)
        co_return;
    if (r.ok()) {
        setEscopo(r.valor());
        setErro(std::nullopt);
        iniciarPolling(10);
        co_return;
    }
    setEscopo(std::nullopt);
    if (tentativasRestantes > 0 && (processo_->rodando() || status_)) {
        setErro(QStringLiteral("Conectando ao servidor local…"));
        co_await QCoro::sleepFor(1s);
        if (!self)
            co_return;
        carregarEscopo(tentativasRestantes - 1);
        co_return;
    }
    setErro(r.falha().descricao());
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
    if (bancada() || token_.isEmpty())
        return;
    [](QUrl base, QString tok, QString tema) -> QCoro::Task<> {
        QJsonObject corpo;
        corpo.insert(QLatin1String("tema"), tema);
        const APIClient api{base};
        const QString caminho = QString::fromLatin1("/api/local/tema");
        co_await api.postar(caminho, tok, corpo);
    }(baseURL(), token_, id);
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
    iniciarPolling(10);
    co_return std::nullopt;
}

void AppState::deslogar()
{
    // Stopped first: the stop through the port needs to know that a server
    // answered, which the cleared status would no longer say.
    pararServidor();
    setToken(QString());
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
