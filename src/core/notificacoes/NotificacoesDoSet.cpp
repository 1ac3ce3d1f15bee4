#include "core/notificacoes/NotificacoesDoSet.h"

#include "core/atualizacao/AtualizadorApp.h"
#include "core/comum/Relogio.h"
#include "core/comum/Resumos.h"
#include "core/supervisao/AjustesQuilvo.h"
#include "core/supervisao/AppState.h"
#include "core/supervisao/Supervisao.h"
#include "plataforma/Notificador.h"

namespace {
constexpr NotificacoesDoSet::Tipo todosOsTipos[] = {
    NotificacoesDoSet::Tipo::religado, NotificacoesDoSet::Tipo::naoSobe, NotificacoesDoSet::Tipo::atualizacaoPronta,
    NotificacoesDoSet::Tipo::atualizacaoInstalada, NotificacoesDoSet::Tipo::servidorAtualizado};
} // namespace

NotificacoesDoSet::NotificacoesDoSet(AppState *estado, Notificador *notificador, UmaLinha umaLinha, QObject *parent)
    : QObject(parent),
      estado_(estado),
      notificador_(notificador),
      umaLinha_(std::move(umaLinha))
{
    connect(estado_->supervisao(), &Supervisao::religado, this, &NotificacoesDoSet::aoReligar);
    connect(estado_->supervisao(), &Supervisao::naoSobe, this, &NotificacoesDoSet::aoNaoSubir);
    connect(estado_->atualizadorApp(), &AtualizadorApp::mudou, this, &NotificacoesDoSet::aoMudarAtualizador);
    connect(estado_, &AppState::statusChanged, this, &NotificacoesDoSet::aoMudarStatus);
    connect(notificador_, &Notificador::fechada, this, [this](const QString &chave) {
        if (auto it = mostradas_.find(chave); it != mostradas_.end())
            it->naTela = false;
    });
    connect(notificador_, &Notificador::acaoEscolhida, this, [this](const QString &chave, const QString &) {
        for (Tipo t : todosOsTipos)
            if (chaveDe(t) == chave) {
                emit abrirSecao(secaoDe(t));
                return;
            }
    });
    if (estado_->status())
        buildVista_ = estado_->status()->build;
}

QString NotificacoesDoSet::chaveDe(Tipo t)
{
    switch (t) {
    case Tipo::religado:
        return QStringLiteral("religado");
    case Tipo::naoSobe:
        return QStringLiteral("nao-sobe");
    case Tipo::atualizacaoPronta:
        return QStringLiteral("atualizacao-pronta");
    case Tipo::atualizacaoInstalada:
        return QStringLiteral("atualizacao-instalada");
    case Tipo::servidorAtualizado:
        return QStringLiteral("servidor-atualizado");
    }
    return {};
}

SecaoPainel NotificacoesDoSet::secaoDe(Tipo t)
{
    // A restart is read in the diary (what the server said before it went
    // quiet); a server that does not start, and updates, on the overview's
    // server and version cards.
    return t == Tipo::religado ? SecaoPainel::diario : SecaoPainel::geral;
}

int NotificacoesDoSet::religadasHoje() const
{
    return diaDasReligadas_ == Relogio::agora().date() ? religadas_ : 0;
}

void NotificacoesDoSet::conferirOlhando()
{
    if (!olhando_)
        return;
    for (Tipo t : todosOsTipos) {
        auto it = mostradas_.find(chaveDe(t));
        if (it == mostradas_.end() || !it->naTela || !olhando_(secaoDe(t)))
            continue;
        it->naTela = false;
        notificador_->fechar(it.key());
    }
}

void NotificacoesDoSet::notificar(Tipo tipo, const QString &titulo, const QString &corpo)
{
    if (!estado_->mostrarNotificacoes())
        return;
    const SecaoPainel secao = secaoDe(tipo);
    if (olhando_ && olhando_(secao))
        return;
    const QString chave = chaveDe(tipo);
    static const QHash<SecaoPainel, QString> rotulos{
        {SecaoPainel::diario, QString::fromUtf8("Abrir o diário")},
        {SecaoPainel::geral, QStringLiteral("Abrir o Quilvo")},
    };
    const Notificador::Notificacao n{
        chave, titulo, corpo, {{QStringLiteral("default"), rotulos.value(secao)}, {QStringLiteral("abrir"), rotulos.value(secao)}},
        {}, -1};
    const QDateTime agora = Relogio::agora();
    auto it = mostradas_.find(chave);
    if (it != mostradas_.end() && it->em.isValid() && it->em.msecsTo(agora) < dobraMs) {
        // A repeat: the one on screen tells the news, nothing new pops up;
        // one the person already closed stays closed.
        if (it->naTela)
            notificador_->mostrar(n);
        return;
    }
    mostradas_[chave] = {agora, true};
    notificador_->mostrar(n);
}

void NotificacoesDoSet::aoReligar()
{
    const QDate hoje = Relogio::agora().date();
    if (diaDasReligadas_ != hoje) {
        diaDasReligadas_ = hoje;
        religadas_ = 0;
    }
    ++religadas_;
    notificar(Tipo::religado, QStringLiteral("O servidor local voltou"),
              QStringLiteral("Ele parou sozinho e o Quilvo o subiu de novo. Hoje: ")
                  + Resumos::plural(religadas_, QStringLiteral("1 vez."), QStringLiteral("%1 vezes.").arg(religadas_)));
}

void NotificacoesDoSet::aoNaoSubir(const QString &motivo)
{
    // The same cause is told once while it lasts: the pauses between tries
    // would otherwise bring it back every ten minutes.
    if (causaAvisada_ == motivo)
        return;
    causaAvisada_ = motivo;
    notificar(Tipo::naoSobe, QStringLiteral("Servidor local fora do ar"), umaLinha_(motivo, limiteDoCorpo));
}

void NotificacoesDoSet::aoMudarAtualizador()
{
    const Etapa &e = estado_->atualizadorApp()->etapa();
    if (e.caso != Etapa::Caso::pronta || e.texto == prontaAvisada_)
        return;
    prontaAvisada_ = e.texto;
    notificar(Tipo::atualizacaoPronta, QStringLiteral("Quilvo novo pronto"),
              QString::fromUtf8("Versão ") + umaLinha_(e.texto, limiteDoCorpo)
                  + QString::fromUtf8(" pronta — instala sozinha quando nada estiver rodando no set"));
}

void NotificacoesDoSet::aoMudarStatus()
{
    const auto &s = estado_->status();
    if (!s)
        return;
    causaAvisada_.reset();
    const QString build = s->build;
    const std::optional<QString> antes = std::exchange(buildVista_, build);
    if (!antes || *antes == build || build.isEmpty())
        return;
    QString geracao = build;
    geracao.remove(QStringLiteral("varkelo-v"));
    notificar(Tipo::servidorAtualizado, QStringLiteral("Servidor local atualizado"),
              QString::fromUtf8("Agora na geração ") + umaLinha_(geracao, limiteDoCorpo) + QStringLiteral("."));
}

void NotificacoesDoSet::conferirVersaoDoApp(qint64 versao, const QString &nome)
{
    AjustesQuilvo s;
    const qint64 vista = s.value(ChaveDeAjuste::versaoDoAppVista).toLongLong();
    if (vista != versao)
        s.setValue(ChaveDeAjuste::versaoDoAppVista, versao);
    if (vista <= 0 || versao <= vista)
        return;
    notificar(Tipo::atualizacaoInstalada, QStringLiteral("Quilvo atualizado"),
              QString::fromUtf8("Agora na versão ") + umaLinha_(nome, limiteDoCorpo) + QStringLiteral("."));
}
