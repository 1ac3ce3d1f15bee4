#include "core/supervisao/Supervisao.h"

#include "core/atualizacao/AtualizadorServidor.h"
#include "core/comum/Relogio.h"
#include "core/supervisao/AjustesDaPessoa.h"
#include "core/supervisao/ServerProcess.h"
#include "plataforma/Plataforma.h"

#include <QCoroTimer>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QScopeGuard>

using namespace std::chrono_literals;

qint64 Supervisao::pausaAposFalhas(int falhas)
{
    return std::min(pausaMaximaMs, pausaInicialMs << std::min(falhas - 1, 10));
}

QString Supervisao::textoPrimeiraExecucao(const QString &motivo)
{
    return QStringLiteral("Primeira execução precisa de internet para baixar o Varkelo (") + motivo
        + QStringLiteral(")");
}

Supervisao::Supervisao(AjustesDaPessoa *ajustes, AtualizadorServidor *atualizador, Sonda algumServidorResponde,
                       QObject *parent)
    : QObject(parent),
      ajustes_(ajustes),
      atualizador_(atualizador),
      algumServidorResponde_(std::move(algumServidorResponde))
{
    processo_ = new ServerProcess(this);
}

bool Supervisao::instalacaoGerenciada() const
{
    const QString pasta = ajustes_->pastaRepo();
    if (!gerenciadaPara_ || *gerenciadaPara_ != pasta) {
        gerenciadaPara_ = pasta;
        gerenciada_ = AtualizadorServidor::ehInstalacaoGerenciada(pasta);
    }
    return gerenciada_;
}

bool Supervisao::temServerJs() const
{
    return QFileInfo::exists(
        QDir(Plataforma::expandirTil(ajustes_->pastaRepo())).filePath(QStringLiteral("server.js")));
}

void Supervisao::setServidorAdotado(bool v)
{
    if (servidorAdotado_ == v)
        return;
    servidorAdotado_ = v;
    emit servidorAdotadoChanged();
}

void Supervisao::definirMotivoSemServidor(const QString &v)
{
    motivoSemServidor_ = v;
    emit aviso(v);
}

void Supervisao::registrarFalhaDeSubida(const QString &motivo)
{
    ++falhasDeSubida_;
    subidaDeNovoEm_ = Relogio::agora().addMSecs(pausaAposFalhas(falhasDeSubida_));
    definirMotivoSemServidor(motivo);
    emit naoSobe(motivo);
}

void Supervisao::servidorRespondeu()
{
    motivoSemServidor_.reset();
    falhasDeSubida_ = 0;
    subidaDeNovoEm_.reset();
    falhasSeguidasDeStatus_ = 0;
}

// ---- sign of life and the restart rule ----

void Supervisao::sinalDeVida() { ultimoSinalDeVida_ = Relogio::agora(); }

void Supervisao::verificarFilhoTravado()
{
    if (!processo_->rodando() || !ajustes_->iniciarServidorAutomaticamente() || ajustes_->token().isEmpty()
        || ajustes_->paradoPelaPessoa() || religando_ || subindo_)
        return;
    const QDateTime agora = Relogio::agora();
    if (!ultimoSinalDeVida_) {
        ultimoSinalDeVida_ = agora;
        return;
    }
    // A slow answer, an error status, a probe's answer: all keep the child.
    // Only a full minute of nothing at all counts as hung.
    if (ultimoSinalDeVida_->msecsTo(agora) < esperaPorFilhoTravadoMs)
        return;
    if (ultimaSubidaAutomatica_ && ultimaSubidaAutomatica_->msecsTo(agora) < 30000)
        return;
    ultimaSubidaAutomatica_ = agora;
    falhasSeguidasDeStatus_ = 0;
    religar();
}

void Supervisao::religarServidorSePrecisar(bool semResposta)
{
    if (!ajustes_->iniciarServidorAutomaticamente() || ajustes_->token().isEmpty() || ajustes_->paradoPelaPessoa())
        return;
    if (processo_->rodando()) {
        // Our child runs: only a minute of complete silence restarts it.
        verificarFilhoTravado();
        return;
    }
    ++falhasSeguidasDeStatus_;
    if (falhasSeguidasDeStatus_ < 2)
        return;
    if (religando_ || subindo_)
        return;
    const QDateTime agora = Relogio::agora();
    if (ultimaSubidaAutomatica_ && ultimaSubidaAutomatica_->msecsTo(agora) < 30000)
        return;
    // A start that could not happen waits for its pause.
    if (subidaDeNovoEm_ && agora < *subidaDeNovoEm_)
        return;
    ultimaSubidaAutomatica_ = agora;
    falhasSeguidasDeStatus_ = 0;
    religar();
}

QCoro::Task<> Supervisao::religar()
{
    QPointer<Supervisao> self(this);
    religando_ = true;
    auto fim = qScopeGuard([self] {
        if (self)
            self->religando_ = false;
    });
    const QString religando = QStringLiteral("O servidor local parou de responder — subindo de novo sozinho…");
    if (processo_->rodando()) {
        // A hung child of ours: polite stop, forced after 3 s; then the port.
        emit aviso(religando);
        processo_->parar();
        co_await esperarFilhoEPorta((ServerProcess::esperaAntesDeForcar + 2) * 10);
        if (!self)
            co_return;
    }
    std::optional<QString> aoSubir = religando;
    if (instalacaoGerenciada() && temServerJs()) {
        const bool trouxe = co_await atualizador_->resgatarSeHouverVersaoNova();
        if (!self)
            co_return;
        if (trouxe)
            aoSubir = QString::fromUtf8("O servidor não subia: trouxe a versão da nuvem e estou subindo de novo…");
    }
    if (subindo_ || processo_->rodando() || AjustesDaPessoa::bancada())
        co_return;
    subindo_ = true;
    fim.dismiss();
    religando_ = false;
    co_await subirOuAdotar(aoSubir);
}

// ---- start, adoption and stop ----

void Supervisao::iniciarServidor()
{
    if (AjustesDaPessoa::bancada() || subindo_ || processo_->rodando())
        return;
    subindo_ = true;
    subirOuAdotar(std::nullopt);
}

void Supervisao::iniciarServidorAPedido()
{
    ajustes_->setParadoPelaPessoa(false);
    // The person asks now: no pause left over from failed starts.
    falhasDeSubida_ = 0;
    subidaDeNovoEm_.reset();
    falhasSeguidasDeStatus_ = 0;
    iniciarServidor();
}

QCoro::Task<> Supervisao::subirOuAdotar(std::optional<QString> aoSubir)
{
    QPointer<Supervisao> self(this);
    auto fim = qScopeGuard([self] {
        if (self)
            self->subindo_ = false;
    });
    const bool responde = co_await algumServidorResponde_(ajustes_->baseURL());
    if (!self)
        co_return;
    if (responde) {
        if (!servidorAdotado_)
            processo_->adicionarLog(
                QStringLiteral("— já havia um servidor no ar nesta porta: adotado, não subo outro —"));
        setServidorAdotado(true);
        motivoSemServidor_.reset();
        sinalDeVida();
        co_return;
    }
    setServidorAdotado(false);
    if (instalacaoGerenciada()) {
        atualizador_->instalarSeNecessario();
        // A managed folder without its server (the first download failed):
        // fetch it before starting anything.
        if (!temServerJs()) {
            const ResultadoVazio baixado = co_await atualizador_->garantirSistemaBaixado();
            if (!self)
                co_return;
            if (!baixado.ok()) {
                registrarFalhaDeSubida(textoPrimeiraExecucao(baixado.falha().descricao()));
                co_return;
            }
            const QString tok = ajustes_->token();
            co_await AtualizadorServidor::semearPessoaSeNecessario(tok);
            if (!self)
                co_return;
        }
    }
    if (processo_->rodando())
        co_return;
    const std::optional<QString> falha = processo_->iniciar(ajustes_->pastaRepo());
    if (falha) {
        registrarFalhaDeSubida(QStringLiteral("O servidor local não sobe: ") + *falha + QStringLiteral("."));
        co_return;
    }
    falhasDeSubida_ = 0;
    subidaDeNovoEm_.reset();
    motivoSemServidor_.reset();
    // A fresh child gets its full minute before it can count as hung.
    sinalDeVida();
    if (aoSubir) {
        emit aviso(*aoSubir);
        emit religado();
    }
}

void Supervisao::pararServidor(bool algumRespondeu)
{
    if (AjustesDaPessoa::bancada())
        return;
    if (processo_->rodando()) {
        processo_->parar();
        return;
    }
    if (!servidorAdotado_ && !algumRespondeu)
        return;
    processo_->pararPelaPorta(ajustes_->baseURL().port(1440));
    setServidorAdotado(false);
}

QCoro::Task<> Supervisao::esperarFilhoEPorta(int esperas)
{
    QPointer<Supervisao> self(this);
    for (int i = 0; i < esperas && processo_->rodando(); ++i) {
        co_await QCoro::sleepFor(100ms);
        if (!self)
            co_return;
    }
    co_await esperarPortaLivre();
}

QCoro::Task<> Supervisao::esperarPortaLivre()
{
    QPointer<Supervisao> self(this);
    const QUrl base = ajustes_->baseURL();
    for (int i = 0; i < 30; ++i) {
        const bool ocupada = co_await algumServidorResponde_(base);
        if (!ocupada || !self)
            co_return;
        if (i < 29)
            co_await QCoro::sleepFor(200ms);
    }
}
