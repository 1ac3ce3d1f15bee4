#include "core/painel/PainelRemoto.h"

#include "core/rede/Busca.h"
#include "core/rede/LeitorJson.h"
#include "core/rede/Rede.h"
#include "core/comum/Relogio.h"
#include "plataforma/EsteComputador.h"

#include <QCoroNetworkReply>
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <algorithm>
#include <climits>

namespace {

using namespace std::chrono_literals;

constexpr auto prazoDeLeitura = 15s;
constexpr auto prazoDeMudanca = 60s;
// A JSON answer larger than this is refused as it arrives.
constexpr qsizetype maximoDeJson = 8 * 1024 * 1024;

using Rede::Recebido;
using Rede::Resposta;
using RegistrosDoPainel::ler;

QCoro::Task<Recebido> requisitar(QNetworkRequest pedido, QByteArray verbo, QByteArray corpo)
{
    co_return co_await Rede::buscar(std::move(pedido), maximoDeJson, std::move(verbo), std::move(corpo));
}

// GET of a JSON value; nothing on a failure, a status other than 200 or a
// body that is not JSON.
QCoro::Task<std::optional<QJsonValue>> lerJson(QUrl url)
{
    if (!url.isValid())
        co_return std::nullopt;
    const Recebido r = co_await requisitar(Rede::pedido(url, prazoDeLeitura), "GET", {});
    if (r.status != 200)
        co_return std::nullopt;
    QJsonParseError erro{};
    const QJsonDocument doc = QJsonDocument::fromJson(r.corpo, &erro);
    if (erro.error != QJsonParseError::NoError)
        co_return std::nullopt;
    co_return doc.isObject() ? QJsonValue(doc.object()) : QJsonValue(doc.array());
}

QCoro::Task<Recebido> enviarJson(QUrl url, QJsonObject corpo)
{
    co_return co_await requisitar(Rede::pedido(url, prazoDeMudanca, "application/json"), "POST",
                                  QJsonDocument(corpo).toJson(QJsonDocument::Compact));
}

bool comeca(const QByteArray &linha, const char *prefixo, qsizetype &resto)
{
    const qsizetype n = qsizetype(qstrlen(prefixo));
    if (!linha.startsWith(prefixo))
        return false;
    resto = n;
    return true;
}

} // namespace

// ------------------------------------------------------------------ set-up

PainelRemoto::PainelRemoto(QUrl endereco, Ritmo ritmo, QObject *pai)
    : QObject(pai),
      m_endereco(std::move(endereco)),
      m_ritmo(ritmo)
{
    m_apagarAgora.setSingleShot(true);
    connect(&m_apagarAgora, &QTimer::timeout, this, &PainelRemoto::recalcularAgora);
}

PainelRemoto::~PainelRemoto() { pararTarefas(); }

PainelRemoto *PainelRemoto::compartilhado()
{
    static QPointer<PainelRemoto> unico;
    if (!unico)
        unico = new PainelRemoto(enderecoPadrao(), QCoreApplication::instance());
    return unico;
}

QUrl PainelRemoto::enderecoDe(const QByteArray &variavel)
{
    if (!variavel.isEmpty()) {
        const QUrl u(QString::fromUtf8(variavel), QUrl::StrictMode);
        if (u.isValid() && !u.scheme().isEmpty() && !u.host().isEmpty())
            return u;
    }
    return enderecoEmbutido();
}

QUrl PainelRemoto::enderecoPadrao()
{
    static const QUrl u = enderecoDe(qgetenv("QUILVO_PAINEL_URL"));
    return u;
}

QUrl PainelRemoto::urlDeLeitura(const QString &caminho) const
{
    const QUrl relativa(caminho, QUrl::StrictMode);
    if (!relativa.isValid())
        return {};
    return m_endereco.resolved(relativa);
}

QUrl PainelRemoto::urlAnexada(const QString &caminho) const
{
    QUrl u = m_endereco;
    QString p = u.path();
    if (!p.endsWith(QLatin1Char('/')))
        p += QLatin1Char('/');
    u.setPath(p + caminho);
    return u;
}

QList<QNetworkCookie> PainelRemoto::cookies() const
{
    return Rede::gerenciador()->cookieJar()->cookiesForUrl(m_endereco);
}

// ------------------------------------------------------------------ fields

void PainelRemoto::setSituacao(const Situacao &s)
{
    if (s == m_situacao && s.texto == m_situacao.texto)
        return;
    m_situacao = s;
    emit situacaoMudou();
}

void PainelRemoto::setRespondendo(bool r)
{
    if (r == m_respondendo)
        return;
    m_respondendo = r;
    emit respondendoMudou();
}

void PainelRemoto::setEnviando(bool e)
{
    if (e == m_enviando)
        return;
    m_enviando = e;
    emit enviandoMudou();
}

void PainelRemoto::setRecado(const QString &r)
{
    if (r == m_recadoDoChat)
        return;
    m_recadoDoChat = r;
    emit recadoMudou();
}

void PainelRemoto::setFalas(QList<FalaDaConversa> f)
{
    if (f == m_falas)
        return;
    m_falas = std::move(f);
    emit conversaMudou();
}

// ------------------------------------------------------------------ entering

QCoro::Task<> PainelRemoto::entrar(QString token)
{
    if (m_situacao.caso == Situacao::Caso::entrando)
        co_return;
    QPointer<PainelRemoto> eu(this);
    const quint64 geracao = m_geracao;
    const auto valendo = [&] { return eu && eu->m_geracao == geracao; };
    setSituacao({Situacao::Caso::entrando, {}});

    const bool jaDentro = co_await conferirEu();
    if (!valendo())
        co_return;
    if (jaDentro) {
        setSituacao({Situacao::Caso::dentro, {}});
        comecar();
        co_return;
    }
    if (token.isEmpty()) {
        setSituacao(Situacao::erroCom(QString::fromUtf8("Este Quilvo ainda não tem token.")));
        co_return;
    }

    const QByteArray corpo = "token=" + QUrl::toPercentEncoding(token);
    const Recebido r = co_await requisitar(
        Rede::pedido(urlAnexada(QStringLiteral("entrar")), prazoDeMudanca, "application/x-www-form-urlencoded"), "POST",
        corpo);
    if (!valendo())
        co_return;
    if (r.status == 0) {
        setSituacao(Situacao::erroCom(QString::fromUtf8("Sem conexão com o Painel: ") + r.falha.value_or(QString())));
        co_return;
    }
    if (r.status == 429) {
        setSituacao(Situacao::erroCom(QStringLiteral("Muitas tentativas. Espere um minuto.")));
        co_return;
    }
    if (r.status == 401) {
        setSituacao(Situacao::erroCom(QString::fromUtf8("O token deste Quilvo não abre o Painel.")));
        co_return;
    }
    const bool confirmado = co_await conferirEu();
    if (!valendo())
        co_return;
    if (confirmado) {
        setSituacao({Situacao::Caso::dentro, {}});
        comecar();
    } else {
        setSituacao(Situacao::erroCom(QString::fromUtf8("O Painel não reconheceu a entrada.")));
    }
}

QCoro::Task<bool> PainelRemoto::conferirEu()
{
    QPointer<PainelRemoto> eu(this);
    const std::optional<QJsonValue> v = co_await lerJson(urlDeLeitura(QStringLiteral("/api/eu")));
    if (!eu || !v || !v->isObject())
        co_return false;
    const QJsonObject o = v->toObject();
    const QString nome = ler(o).texto("nome");
    const bool mac = ler(o).logico("mac");
    if (nome.isEmpty() && !mac)
        co_return false;
    const QString novoNome = EsteComputador::nomeOuEste(nome);
    const QString novoPapel = ler(o).texto("papel", QStringLiteral("admin"));
    if (novoNome != m_nome || novoPapel != m_papel) {
        m_nome = novoNome;
        m_papel = novoPapel;
        emit quemMudou();
    }
    co_return true;
}

void PainelRemoto::pararTarefas()
{
    for (auto *t : {&m_laco, &m_fio, &m_fioDoPainel}) {
        if (*t)
            (*t)->cancelar();
        t->reset();
    }
}

void PainelRemoto::comecar()
{
    if (m_laco)
        m_laco->cancelar();
    m_laco = std::make_shared<TarefaCancelavel>();
    laco(this, m_laco);
    if (admin()) {
        ouvirTerminal();
        ouvirOPainel();
        carregarConversa(std::nullopt);
    }
}

void PainelRemoto::sair()
{
    ++m_geracao;
    pararTarefas();
    // Fire and forget: the service's answer changes nothing here.
    [](QUrl url) -> QCoro::Task<> {
        co_await requisitar(Rede::pedido(url, prazoDeMudanca), "POST", {});
    }(urlAnexada(QStringLiteral("sair")));

    setSituacao({Situacao::Caso::fora, {}});
    if (!m_nome.isEmpty() || !m_papel.isEmpty()) {
        m_nome.clear();
        m_papel.clear();
        emit quemMudou();
    }
    if (!m_pendencias.isEmpty() || !m_andando.isEmpty()) {
        m_pendencias.clear();
        m_andando.clear();
        emit pendenciasMudaram();
    }
    if (!m_linhas.isEmpty()) {
        m_descartadas += m_linhas.size();
        m_linhas.clear();
        m_ids.clear();
        emit linhasZeradas();
        recalcularAgora();
    }
    const bool mudou = !m_falas.isEmpty() || m_conversaId;
    m_falas.clear();
    m_conversaId.reset();
    if (mudou)
        emit conversaMudou();
}

// ------------------------------------------------------------------ refresh

QCoro::Task<> PainelRemoto::laco(QPointer<PainelRemoto> eu, std::shared_ptr<TarefaCancelavel> t)
{
    while (!t->cancelada()) {
        if (!eu)
            co_return;
        const int pausa = eu->m_ritmo.atualizarMs;
        co_await eu->atualizar();
        co_await TarefaCancelavel::dormir(t, pausa);
    }
}

QCoro::Task<> PainelRemoto::atualizar()
{
    QPointer<PainelRemoto> eu(this);
    const std::optional<QJsonValue> estado = co_await lerJson(urlDeLeitura(QStringLiteral("/api/estado")));
    if (!eu)
        co_return;
    if (estado && estado->isObject()) {
        const QJsonObject o = estado->toObject();
        QList<PontaDoPainel> pontas = RegistrosDoPainel::pontasDe(o);
        const std::optional<QString> codigo = RegistrosDoPainel::codigoDe(o);
        if (codigo != m_codigo || pontas != m_pontas) {
            m_codigo = codigo;
            m_pontas = std::move(pontas);
            emit estadoMudou();
        }
    }
    if (admin()) {
        const std::optional<QJsonValue> p = co_await lerJson(urlDeLeitura(QStringLiteral("/api/pendencias")));
        if (!eu)
            co_return;
        if (p && p->isObject()) {
            auto [minhas, outras] = RegistrosDoPainel::pendenciasDe(p->toObject());
            if (minhas != m_pendencias || outras != m_andando) {
                m_pendencias = std::move(minhas);
                m_andando = std::move(outras);
                emit pendenciasMudaram();
            }
        }
    }
    m_conferidoEm = Relogio::agora();
    emit conferidoEmMudou();
}

// ------------------------------------------------------------------ terminal

void PainelRemoto::acrescentar(const QList<LinhaDoTerminal> &novas)
{
    // One pass over the batch against the set of ids known before it: lines
    // repeated inside one batch are not compared with each other.
    const qsizetype antes = m_linhas.size();
    for (const LinhaDoTerminal &l : novas)
        if (!m_ids.contains(l.id))
            m_linhas.append(l);
    const int acrescentadas = int(m_linhas.size() - antes);
    if (acrescentadas == 0)
        return;
    bool repetidas = false;
    for (qsizetype i = antes; i < m_linhas.size(); ++i)
        if (!m_ids.contains(m_linhas.at(i).id))
            m_ids.insert(m_linhas.at(i).id);
        else
            repetidas = true;
    int removidas = 0;
    if (m_linhas.size() > maximoDeLinhas) {
        removidas = int(m_linhas.size() - maximoDeLinhas);
        for (int i = 0; i < removidas; ++i)
            m_ids.remove(m_linhas.at(i).id);
        m_linhas.remove(0, removidas);
        m_descartadas += removidas;
        if (repetidas) // a removed id may still be among the kept lines
            for (const LinhaDoTerminal &l : std::as_const(m_linhas))
                m_ids.insert(l.id);
    }
    emit linhasMudaram(removidas, acrescentadas);
    recalcularAgora();
}

void PainelRemoto::recalcularAgora()
{
    const QDateTime momento = Relogio::agora();
    std::optional<Agora> novo = RegistrosDoPainel::agoraDe(m_linhas, momento, m_ritmo.vivoMs);
    m_apagarAgora.stop();
    if (novo && novo->vivo) {
        // Find the line again for its time: grey the text once it is old.
        for (auto it = m_linhas.crbegin(); it != m_linhas.crend(); ++it) {
            if (it->tipo == QLatin1String("cmd") || it->tipo == QLatin1String("edita")
                || it->tipo == QLatin1String("ia") || it->tipo == QLatin1String("le")
                || it->tipo == QLatin1String("voce")) {
                const qint64 falta = m_ritmo.vivoMs - it->em.msecsTo(momento);
                m_apagarAgora.start(int(std::clamp<qint64>(falta + 50, 50, INT_MAX)));
                break;
            }
        }
    }
    if (novo == m_agora)
        return;
    m_agora = std::move(novo);
    emit agoraMudou();
}

void PainelRemoto::ouvirTerminal()
{
    if (m_fio)
        m_fio->cancelar();
    m_fio = std::make_shared<TarefaCancelavel>();
    fioDoTerminal(this, m_fio);
}

void PainelRemoto::ouvirOPainel()
{
    if (m_fioDoPainel)
        m_fioDoPainel->cancelar();
    m_fioDoPainel = std::make_shared<TarefaCancelavel>();
    fioDoPainel(this, m_fioDoPainel);
}

QCoro::Task<> PainelRemoto::fioDoTerminal(QPointer<PainelRemoto> eu, std::shared_ptr<TarefaCancelavel> t)
{
    {
        const QUrl url = eu->urlDeLeitura(QStringLiteral("/api/terminal"));
        const std::optional<QJsonValue> v = co_await lerJson(url);
        if (!eu || t->cancelada())
            co_return;
        if (v && v->isObject()) {
            QList<LinhaDoTerminal> lote;
            for (const QJsonValue &l : v->toObject().value(QLatin1String("linhas")).toArray())
                if (auto x = RegistrosDoPainel::linha(l))
                    lote.append(std::move(*x));
            eu->acrescentar(lote);
        }
    }
    while (eu && !t->cancelada()) {
        const int pausa = eu->m_ritmo.religarMs;
        Resposta r = co_await LeitorDeLinhas::abrir(eu->urlAnexada(QStringLiteral("api/terminal/ao-vivo")), t);
        if (r) {
            LeitorDeLinhas leitor(r.get());
            for (;;) {
                const std::optional<QByteArray> l = co_await leitor.proxima(t);
                if (!l || !eu || t->cancelada())
                    break;
                qsizetype resto = 0;
                if (!comeca(*l, "data: ", resto))
                    continue;
                QJsonParseError erro{};
                const QJsonDocument doc = QJsonDocument::fromJson(l->mid(resto), &erro);
                if (erro.error != QJsonParseError::NoError || !doc.isArray())
                    continue;
                QList<LinhaDoTerminal> lote;
                const QJsonArray a = doc.array();
                lote.reserve(a.size());
                for (const QJsonValue &v : a)
                    if (auto x = RegistrosDoPainel::linha(v))
                        lote.append(std::move(*x));
                eu->acrescentar(lote);
            }
            if (!r->isFinished())
                r->abort();
        }
        if (!eu || t->cancelada())
            break;
        co_await TarefaCancelavel::dormir(t, pausa);
    }
}

QCoro::Task<> PainelRemoto::fioDoPainel(QPointer<PainelRemoto> eu, std::shared_ptr<TarefaCancelavel> t)
{
    while (eu && !t->cancelada()) {
        const int pausa = eu->m_ritmo.religarMs;
        Resposta r = co_await LeitorDeLinhas::abrir(eu->urlAnexada(QStringLiteral("api/ao-vivo")), t);
        if (r) {
            LeitorDeLinhas leitor(r.get());
            QByteArray evento;
            for (;;) {
                const std::optional<QByteArray> l = co_await leitor.proxima(t);
                if (!l || !eu || t->cancelada())
                    break;
                qsizetype resto = 0;
                if (comeca(*l, "event: ", resto)) {
                    evento = l->mid(7);
                    continue;
                }
                if (!comeca(*l, "data: ", resto))
                    continue;
                const QByteArray nome = std::exchange(evento, QByteArray());
                if (nome != "conversa")
                    continue;
                const QJsonObject o = QJsonDocument::fromJson(l->mid(resto)).object();
                eu->setRespondendo(o.value(QLatin1String("respondendo")).isString());
                const QJsonValue id = o.value(QLatin1String("id"));
                if (id.isString() && (!eu->m_conversaId || *eu->m_conversaId != id.toString()))
                    continue;
                co_await eu->carregarConversa(eu->m_conversaId);
            }
            if (!r->isFinished())
                r->abort();
        }
        if (!eu || t->cancelada())
            break;
        co_await TarefaCancelavel::dormir(t, pausa);
    }
}

// ------------------------------------------------------------------ conversation

QCoro::Task<> PainelRemoto::carregarConversa(std::optional<QString> id)
{
    QPointer<PainelRemoto> eu(this);
    if (!id)
        id = m_conversaId;
    if (!id) {
        const std::optional<QJsonValue> v = co_await lerJson(urlDeLeitura(QStringLiteral("/api/conversas")));
        if (!eu || !v || !v->isObject())
            co_return;
        const QJsonObject o = v->toObject();
        setRespondendo(o.value(QLatin1String("respondendo")).isString());
        const QJsonArray itens = o.value(QLatin1String("itens")).toArray();
        if (itens.isEmpty())
            co_return;
        id = ler(itens.first().toObject()).textoOpcional("id");
        if (!id)
            co_return;
    }
    // The identifier goes in as it is: one that is not valid in an address
    // makes the read fail.
    const std::optional<QJsonValue> v = co_await lerJson(urlDeLeitura(QStringLiteral("/api/conversa?id=") + *id));
    if (!eu || !v || !v->isObject())
        co_return;
    const QJsonObject o = v->toObject();
    const std::optional<QString> novoId = ler(o).textoOpcional("id");
    const QString titulo = ler(o).texto("titulo");
    const QJsonValue resp = o.value(QLatin1String("respondendo"));
    if (resp.isBool())
        setRespondendo(resp.toBool());
    QList<FalaDaConversa> novas = RegistrosDoPainel::falasDe(o);
    for (FalaDaConversa &f : novas)
        if (f.id < m_falas.size())
            f.guardada = m_falas.at(f.id).guardada;
    const bool mudou = novoId != m_conversaId || titulo != m_conversaTitulo || novas != m_falas;
    m_conversaId = novoId;
    m_conversaTitulo = titulo;
    m_falas = std::move(novas);
    if (mudou)
        emit conversaMudou();
}

QCoro::Task<> PainelRemoto::perguntar(QString pergunta)
{
    const QString t = pergunta.trimmed();
    if (t.isEmpty() || m_enviando || m_respondendo)
        co_return;
    QPointer<PainelRemoto> eu(this);
    setEnviando(true);
    setRecado({});
    QJsonObject corpo{{QStringLiteral("texto"), t}};
    if (m_conversaId)
        corpo.insert(QStringLiteral("id"), *m_conversaId);
    const Recebido r = co_await enviarJson(urlAnexada(QStringLiteral("api/conversa")), corpo);
    if (!eu)
        co_return;
    if (r.status == 0) {
        setRecado(QString::fromUtf8("Sem conexão com o Painel: ") + r.falha.value_or(QString()));
        setEnviando(false);
        co_return;
    }
    const QJsonObject o = QJsonDocument::fromJson(r.corpo).object();
    if (r.status == 202) {
        if (const auto id = ler(o).textoOpcional("id"); id && id != m_conversaId) {
            m_conversaId = id;
            emit conversaMudou();
        }
        setRespondendo(true);
        co_await carregarConversa(m_conversaId);
        if (!eu)
            co_return;
        setEnviando(false);
        co_return;
    }
    setRecado(ler(o).texto("erro", QString::fromUtf8("O Painel não aceitou a pergunta.")));
    setEnviando(false);
}

void PainelRemoto::conversaNova()
{
    const bool mudou = m_conversaId || !m_conversaTitulo.isEmpty() || !m_falas.isEmpty();
    m_conversaId.reset();
    m_conversaTitulo.clear();
    m_falas.clear();
    if (mudou)
        emit conversaMudou();
    setRecado({});
}

void PainelRemoto::pararDeResponder() { enviarJson(urlAnexada(QStringLiteral("api/conversa/parar")), QJsonObject{}); }

QCoro::Task<> PainelRemoto::guardar(FalaDaConversa fala)
{
    if (!fala.proposta)
        co_return;
    QPointer<PainelRemoto> eu(this);
    const PropostaDaIA &p = *fala.proposta;
    QJsonObject corpo{{QStringLiteral("tipo"), p.tipo},
                      {QStringLiteral("texto"), p.texto},
                      {QStringLiteral("estado"), QStringLiteral("aberta")}};
    if (p.sigla)
        corpo.insert(QStringLiteral("alvo"),
                     QJsonObject{{QStringLiteral("tipo"), QStringLiteral("elemento")},
                                 {QStringLiteral("ref"), *p.sigla},
                                 {QStringLiteral("rotulo"), *p.sigla}});
    const Recebido r = co_await enviarJson(urlAnexada(QStringLiteral("api/anotacoes")), corpo);
    if (!eu)
        co_return;
    const std::optional<QString> nota =
        r.status == 201 ? ler(QJsonDocument::fromJson(r.corpo).object()).textoOpcional("id") : std::nullopt;
    if (!nota) {
        setRecado(QString::fromUtf8("Não deu para guardar a nota."));
        co_return;
    }
    for (FalaDaConversa &f : m_falas) {
        if (f.id == fala.id) {
            f.guardada = nota;
            emit conversaMudou();
            break;
        }
    }
}
